#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::settling {
namespace {

using namespace testing;
using review::propagate;
using review::propagate_bounded;

// A clock that never moves, so that no deadline ends a long run.
struct FrozenClock : core::MonotonicClock {
  Monotonic at = std::chrono::steady_clock::now();
  Monotonic monotonic() const override { return at; }
};

std::string failure(const app::Status& status) {
  return status ? std::string("ok") : status.error().code + " " + status.error().message;
}

// The one staged version of `item_id` (a failure when there is none or more).
const Item& staged(const Prepared& prepared, const std::string& item_id) {
  const Item* found = nullptr;
  for (const Item& item : prepared.items) {
    if (item.item_id != item_id) continue;
    EXPECT_EQ(found, nullptr) << "two versions of " << item_id;
    found = &item;
  }
  if (found == nullptr) throw std::logic_error("nothing staged for " + item_id);
  return *found;
}

const Construction& staged_construction(const Prepared& prepared, const std::string& construction_id) {
  const Construction* found = nullptr;
  for (const Construction& c : prepared.geometry.constructions) {
    if (c.construction_id != construction_id) continue;
    EXPECT_EQ(found, nullptr) << "two versions of " << construction_id;
    found = &c;
  }
  if (found == nullptr) throw std::logic_error("nothing staged for " + construction_id);
  return *found;
}

const ItemRef& listed(const Document& document, const std::string& item_id) {
  for (const ItemRef& reference : document.items)
    if (reference.item_id == item_id) return reference;
  throw std::logic_error("not listed: " + item_id);
}

Measurement measured(const Item& item) { return **geometry::measurement(item); }
ItemRef function_ref(const Item& item) { return *json::from_value<ItemRef>(payload_of(item)["functionRef"]); }
ScopeRef scope_ref(const Item& item) { return *function_scope(item); }

// The notebook "d": the construction "k" with a free point "p" and a point
// "q" on the function "f", and the function "m" measuring the distance from p
// to q; everything already in line with the group's context "c".
struct Settle : ::testing::Test {
  Notebook book;

  void SetUp() override {
    book.construction("k");
    const std::string t = book.parameter("k", "t", n(1));
    book.function("f", "f", free_x());
    book.object("k", "p", point(n(0), n(0)));
    book.object("k", "q", Constructor::PointOnFunction{"f", s(t)}, ItemRef{"f", "fv"});
    book.function("m", "m", free_x(), Measurement{{"k", "kv"}, {"p", "pv"}, "distance", t, ItemRef{"q", "qv"}});
    in_context(book);
  }

  static void in_context(Notebook& notebook) {
    for (Item& item : notebook.snapshot.items.edit()) item.context_version_id = "c";
  }

  // The edit's change before settling: a new document version.
  Prepared edit() const {
    Prepared prepared;
    prepared.document = *book.snapshot.document;
    prepared.document->parent_id = "d";
    prepared.document->id = "d2";
    return prepared;
  }

  // The edit gives "f" a new body as the version "f2".
  static void new_function(Notebook& notebook, Prepared& prepared, const std::string& item_id) {
    Item changed = notebook.item(item_id);
    changed.parent_version_id = changed.id;
    changed.id = item_id + "2";
    (*changed.meaning)["payload"]["body"] = json::to_value(n(7));
    for (ItemRef& reference : prepared.document->items)
      if (reference.item_id == item_id) reference = changed.reference();
    prepared.items.push_back(std::move(changed));
  }
};

TEST_F(Settle, WithoutADocumentNothingHappens) {
  Prepared prepared = edit();
  new_function(book, prepared, "f");
  prepared.document.reset();
  const std::vector<Item> before = prepared.items;
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  EXPECT_EQ(prepared.items, before);
  EXPECT_FALSE(prepared.document);
  EXPECT_TRUE(prepared.geometry.constructions.empty());
  EXPECT_EQ(budget.work, 0u);
}

TEST_F(Settle, AChangeThatTouchesNothingSettlesInOnePass) {
  book.listed_line("l", connected::testing::define("a", connected::testing::num(2)));
  Prepared prepared = edit();
  prepared.document->working_step_ids.push_back("s");
  const Document before = *prepared.document;
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  EXPECT_EQ(*prepared.document, before);
  EXPECT_TRUE(prepared.items.empty());
  EXPECT_TRUE(prepared.geometry.constructions.empty());
  EXPECT_EQ(budget.work, before.items.size());  // one pass, one unit per listed item
  EXPECT_EQ(failure(propagate(book.snapshot, prepared)), "ok");
}

TEST_F(Settle, ANewGroupVersionMovesItsConstructionsObjectsAndFunctions) {
  Prepared prepared = edit();
  connected::Scope group = book.scope();
  group.parent_id = group.id;
  group.id = "gv2";
  group.context_version_id = "c2";
  Context context = book.context();
  context.parent_id = context.id;
  context.id = "c2";
  prepared.connected.scopes.push_back(group);
  prepared.contexts.push_back(context);
  prepared.document->algebra_scopes = {group.reference()};

  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  const Document& document = *prepared.document;

  const Construction& k = staged_construction(prepared, "k");
  EXPECT_EQ(k.parent_version_id, "kv");
  EXPECT_EQ(k.scope_ref, group.reference());
  EXPECT_EQ(document.constructions, std::vector<ConstructionRef>{k.reference()});
  ASSERT_EQ(prepared.items.size(), 4u);  // p, q, f, m: one version each
  for (const std::string item : {"p", "q", "f", "m"}) {
    const Item& version = staged(prepared, item);
    EXPECT_EQ(version.parent_version_id, item + "v") << item;
    EXPECT_NE(version.id, item + "v") << item;
    EXPECT_EQ(version.context_version_id, "c2") << item;
    EXPECT_EQ(listed(document, item), version.reference()) << item;
  }
  EXPECT_EQ(k.members, (std::vector<ItemRef>{staged(prepared, "p").reference(), staged(prepared, "q").reference()}));
  EXPECT_EQ(function_ref(staged(prepared, "q")), staged(prepared, "f").reference());
  EXPECT_EQ(scope_ref(staged(prepared, "f")), group.reference());
  EXPECT_EQ(scope_ref(staged(prepared, "m")), group.reference());
  const Measurement m = measured(staged(prepared, "m"));
  EXPECT_EQ(m.construction_ref, k.reference());
  EXPECT_EQ(m.object_ref, staged(prepared, "p").reference());
  EXPECT_EQ(m.second_object_ref, staged(prepared, "q").reference());
  // The first pass moved everything but q's function; the second moved it in
  // q's new version, which no reference sees, and so found nothing to follow.
  EXPECT_EQ(budget.work, 2 * document.items.size());
}

TEST_F(Settle, AFollowedFunctionMovesItsObjectTheConstructionAndTheMeasurementInOnePass) {
  Prepared prepared = edit();
  new_function(book, prepared, "f");
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  const Document& document = *prepared.document;

  const Item& f = staged(prepared, "f");
  EXPECT_EQ(f.id, "f2");  // the edit's own version stays as it was
  EXPECT_EQ(f.parent_version_id, "fv");
  const Item& q = staged(prepared, "q");
  EXPECT_EQ(q.parent_version_id, "qv");
  EXPECT_EQ(function_ref(q), f.reference());
  const Construction& k = staged_construction(prepared, "k");
  EXPECT_EQ(k.members, (std::vector<ItemRef>{{"p", "pv"}, q.reference()}));
  const Item& m = staged(prepared, "m");
  EXPECT_EQ(measured(m).construction_ref, k.reference());
  EXPECT_EQ(measured(m).object_ref, (ItemRef{"p", "pv"}));
  EXPECT_EQ(measured(m).second_object_ref, q.reference());
  EXPECT_EQ(prepared.items.size(), 3u);  // p is unchanged
  EXPECT_EQ(listed(document, "m"), m.reference());
  EXPECT_EQ(listed(document, "q"), q.reference());
  EXPECT_EQ(budget.work, 2 * document.items.size());  // the second pass changed nothing
}

TEST_F(Settle, AMemberThatLeftTheDocumentIsDropped) {
  Prepared prepared = edit();
  std::erase_if(prepared.document->items, [](const ItemRef& r) { return r.item_id == "p"; });
  ASSERT_EQ(failure(propagate(book.snapshot, prepared)), "ok");
  const Construction& k = staged_construction(prepared, "k");
  EXPECT_EQ(k.parent_version_id, "kv");
  EXPECT_EQ(k.members, (std::vector<ItemRef>{{"q", "qv"}}));
  EXPECT_EQ(prepared.document->constructions, std::vector<ConstructionRef>{k.reference()});
  EXPECT_EQ(measured(staged(prepared, "m")).construction_ref, k.reference());
}

TEST_F(Settle, AConstructionChangedAgainInALaterPassKeepsItsNewVersion) {
  // "k2" holds a point on f and a point on m, which measures "k": an edit of
  // f moves k2 in the first pass and, through k and m, again in the second.
  book.construction("k2");
  const std::string t = book.parameter("k2", "t", n(1));
  book.object("k2", "a", Constructor::PointOnFunction{"f", s(t)}, ItemRef{"f", "fv"});
  book.object("k2", "b", Constructor::PointOnFunction{"m", s(t)}, ItemRef{"m", "mv"});
  in_context(book);
  Prepared prepared = edit();
  new_function(book, prepared, "f");
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");

  const Construction& k2 = staged_construction(prepared, "k2");
  EXPECT_EQ(k2.parent_version_id, "k2v");  // not the version made in the first pass
  EXPECT_EQ(k2.members, (std::vector<ItemRef>{staged(prepared, "a").reference(), staged(prepared, "b").reference()}));
  EXPECT_EQ(function_ref(staged(prepared, "b")), staged(prepared, "m").reference());
  EXPECT_EQ(staged(prepared, "b").parent_version_id, "bv");
  EXPECT_EQ(prepared.geometry.constructions.size(), 2u);
  EXPECT_EQ(prepared.document->constructions,
            (std::vector<ConstructionRef>{staged_construction(prepared, "k").reference(), k2.reference()}));
  EXPECT_EQ(budget.work, 3 * prepared.document->items.size());
}

TEST_F(Settle, LookupsThatFailEndTheRun) {
  struct Case {
    std::string name;
    std::function<void(Prepared&)> damage;
    std::string expected;
  } cases[] = {
      {"an unknown construction version", [](Prepared& p) { p.document->constructions[0].version_id = "x"; },
       "invalid_request Choose a recorded construction version."},
      {"an unknown group version", [](Prepared& p) { p.document->algebra_scopes[0].version_id = "x"; },
       "invalid_request This algebra group version is unavailable."},
      {"an unknown item version", [](Prepared& p) { p.document->items[0].version_id = "x"; },
       "stale_item This item version is absent from the selected document."},
  };
  for (const Case& c : cases) {
    Prepared prepared = edit();
    c.damage(prepared);
    EXPECT_EQ(failure(propagate(book.snapshot, prepared)), c.expected) << c.name;
  }
}

TEST_F(Settle, ACancelledBudgetEndsTheRun) {
  Prepared prepared = edit();
  algebra::Budget budget = testing::budget();
  budget.cancel->store(true);
  EXPECT_EQ(propagate_bounded(book.snapshot, prepared, budget).error().code, "canceled");
}

// A chain of `links` constructions: the object of construction i stands on
// function i - 1, and function i measures construction i, so that a new
// version of function 0 reaches one more construction per pass.
Notebook chain(std::size_t links) {
  Notebook book;
  book.function("f0", "f0", free_x());
  for (std::size_t i = 1; i <= links; ++i) {
    const std::string index = std::to_string(i);
    const std::string previous = "f" + std::to_string(i - 1);
    book.construction("k" + index);
    const std::string t = book.parameter("k" + index, "t", n(1));
    book.object("k" + index, "o" + index, Constructor::PointOnFunction{previous, s(t)},
                ItemRef{previous, previous + "v"});
    if (i < links)
      book.function("f" + index, "f" + index, free_x(),
                    Measurement{{"k" + index, "k" + index + "v"}, {"o" + index, "o" + index + "v"}, "x", t, {}});
  }
  Settle::in_context(book);
  return book;
}

TEST(SettlePasses, TheHundredAndFirstPassMustChangeNothing) {
  for (const std::size_t links : {std::size_t{100}, std::size_t{101}}) {
    Notebook book = chain(links);
    Prepared prepared;
    prepared.document = book.document();
    Settle::new_function(book, prepared, "f0");

    // The work bound would end these runs first: the probe, asked before each
    // charge counts, clears the count.
    algebra::Budget budget = algebra::Budget::default_(std::make_shared<FrozenClock>());
    std::uint64_t charged = 0;
    budget.probe = [&] {
      charged += budget.work;
      budget.work = 0;
      return false;
    };
    const app::Status status = propagate_bounded(book.snapshot, prepared, budget);
    charged += budget.work;
    EXPECT_EQ(charged, review::kMaxSettlePasses * prepared.document->items.size()) << links;
    if (links == 100) {
      ASSERT_EQ(failure(status), "ok");
      EXPECT_EQ(function_ref(staged(prepared, "o100")), staged(prepared, "f99").reference());
      EXPECT_EQ(prepared.geometry.constructions.size(), 100u);
    } else {
      EXPECT_EQ(failure(status),
                "definition_cycle The dependency closure could not settle. Review its connections.");
    }
  }
}

TEST(SettlePasses, ADocumentListingOneFunctionTwiceNeverSettles) {
  // Only the first entry of an item is ever moved, so the second one is found
  // behind its group again on every pass.
  Notebook book;
  book.function("f", "f", free_x());
  Item older = book.item("f");
  older.id = "fu";
  book.snapshot.items.push_back(older);
  book.document().items.push_back(older.reference());
  Settle::in_context(book);

  Prepared prepared;
  prepared.document = book.document();
  connected::Scope group = book.scope();
  group.id = "gv2";
  prepared.connected.scopes.push_back(group);
  prepared.document->algebra_scopes = {group.reference()};
  algebra::Budget budget = testing::budget();
  EXPECT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)),
            "definition_cycle The dependency closure could not settle. Review its connections.");
  EXPECT_EQ(budget.work, review::kMaxSettlePasses * 2);
}

// Documents without constructions: the scalar lines "l1" and "l2" of the
// group and the function "f" in it, and an edit that gives the group a new
// version. Only a function line follows the group; a pass that finds no
// function line to follow changes nothing and still counts its lines.
struct SettleWithoutConstructions : ::testing::Test {
  Notebook book;
  connected::Scope group;

  void SetUp() override {
    book.listed_line("l1", connected::testing::define("a", connected::testing::num(2)));
    book.listed_line("l2", connected::testing::define("b", connected::testing::num(3)));
    Settle::in_context(book);
    group = book.scope();
    group.parent_id = group.id;
    group.id = "gv2";
    group.context_version_id = "c2";
  }

  Prepared regrouped() {
    Prepared prepared;
    prepared.document = *book.snapshot.document;
    prepared.document->id = "d2";
    prepared.connected.scopes.push_back(group);
    Context context = book.context();
    context.parent_id = context.id;
    context.id = "c2";
    prepared.contexts.push_back(context);
    prepared.document->algebra_scopes = {group.reference()};
    return prepared;
  }
};

TEST_F(SettleWithoutConstructions, ScalarLinesAloneStayAsTheyAre) {
  Prepared prepared = regrouped();
  const Document before = *prepared.document;
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  EXPECT_EQ(*prepared.document, before);
  EXPECT_TRUE(prepared.items.empty());
  EXPECT_EQ(budget.work, before.items.size());

  // A line the snapshot does not hold is still refused.
  prepared = regrouped();
  prepared.document->items[1].version_id = "x";
  EXPECT_EQ(failure(propagate(book.snapshot, prepared)),
            "stale_item This item version is absent from the selected document.");
}

TEST_F(SettleWithoutConstructions, AFunctionLineFollowsTheGroup) {
  book.function("f", "f", free_x());
  Settle::in_context(book);
  Prepared prepared = regrouped();
  algebra::Budget budget = testing::budget();
  ASSERT_EQ(failure(propagate_bounded(book.snapshot, prepared, budget)), "ok");
  ASSERT_EQ(prepared.items.size(), 1u);
  const Item& f = staged(prepared, "f");
  EXPECT_EQ(f.parent_version_id, "fv");
  EXPECT_EQ(f.context_version_id, "c2");
  EXPECT_EQ(scope_ref(f), group.reference());
  EXPECT_EQ(listed(*prepared.document, "f"), f.reference());
  EXPECT_EQ(budget.work, 2 * prepared.document->items.size());
}

TEST_F(SettleWithoutConstructions, TheEditsOwnFunctionVersionIsTheOneFollowed) {
  // The edit replaces f's stored version by one with the same id: the
  // replacement is what the group moves, updated in place.
  book.function("f", "f", free_x());
  Settle::in_context(book);
  Prepared prepared = regrouped();
  Item replaced = book.item("f");
  (*replaced.meaning)["payload"]["body"] = json::to_value(n(7));
  prepared.items.push_back(replaced);
  ASSERT_EQ(failure(propagate(book.snapshot, prepared)), "ok");
  ASSERT_EQ(prepared.items.size(), 1u);
  EXPECT_EQ(prepared.items[0].id, "fv");
  EXPECT_EQ(prepared.items[0].context_version_id, "c2");
  EXPECT_EQ(payload_of(prepared.items[0])["body"], json::to_value(n(7)));

  // A replacement that is no longer a function has nothing to follow.
  prepared = regrouped();
  replaced = book.item("f");
  replaced.meaning = json::Value{{"family", geometry_family()}, {"payload", json::Value::object()}};
  prepared.items.push_back(replaced);
  const std::vector<Item> staged_before = prepared.items;
  ASSERT_EQ(failure(propagate(book.snapshot, prepared)), "ok");
  EXPECT_EQ(prepared.items, staged_before);
}

TEST(SettleStage, ANewVersionOrTheOneAlreadyStaged) {
  Notebook book;
  book.function("f", "f", free_x());
  book.function("h", "h", free_x());
  Prepared prepared;
  std::vector<ItemRef> items = book.document().items;

  Item copy = book.item("f");
  copy.authored_text = "changed";
  copy.created_at = "then";
  review::stage_item(items, prepared, book.item("f"), copy);
  ASSERT_EQ(prepared.items.size(), 1u);
  const Item first = prepared.items[0];
  EXPECT_NE(first.id, "fv");
  EXPECT_EQ(first.parent_version_id, "fv");
  EXPECT_EQ(first.authored_text, "changed");
  EXPECT_TRUE(first.created_at.empty());
  EXPECT_EQ(items, (std::vector<ItemRef>{first.reference(), {"h", "hv"}}));

  review::stage_item(items, prepared, book.item("h"), book.item("h"));
  Item again = first;
  again.authored_text = "again";
  review::stage_item(items, prepared, first, again);
  ASSERT_EQ(prepared.items.size(), 2u);
  EXPECT_EQ(prepared.items[0].item_id, "h");
  EXPECT_EQ(prepared.items[1].id, first.id);  // updated in place, moved to the end
  EXPECT_EQ(prepared.items[1].parent_version_id, "fv");
  EXPECT_EQ(prepared.items[1].authored_text, "again");
  EXPECT_EQ(items, (std::vector<ItemRef>{first.reference(), prepared.items[0].reference()}));
}

}  // namespace
}  // namespace lumaro::foundation::geometry::settling
