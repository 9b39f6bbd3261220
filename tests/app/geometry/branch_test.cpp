/*
 * Branches a construction in a small notebook and checks that the copy shares no identity with the
 * original yet gives the same function values. The fixture builds the notebook and hands its
 * snapshot to branch::branch, with branch_group as the callback that supplies the copied algebra
 * group. The result is a set of new records, not a changed notebook, so the tests merge it into
 * the snapshot before they evaluate or follow references. The second test feeds the same entry
 * point inputs that it must refuse, one condition at a time.
 */
#include "app/foundation/geometry/branch.hpp"

#include <gtest/gtest.h>

#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/versions.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

// A connected-algebra group branch as its edit promises it: a new group (new
// scope id and version) whose context keeps the old symbols' names, whose
// members copy the old ones in the same positions, and a new document version.
app::Result<Prepared> branch_group(std::string_view action, const json::Value& request, Snapshot snapshot) {
  // These checks use EXPECT because gtest's ASSERT macros return without a value, which a function
  // returning a Result cannot do.
  EXPECT_EQ(action, "branch_algebra_scope");
  const json::Value& payload = request.at("payload");
  EXPECT_EQ(payload.at("baseDocumentId"), json::Value(snapshot.document->id));
  const ScopeRef old_ref = *json::from_value<ScopeRef>(payload.at("scope"));
  const connected::Scope* old = LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", payload.at("scope")}}));
  const Context* old_context = LUMARO_TRY(connected::context_for_scope(snapshot, *old));
  Prepared made;
  connected::Scope fresh = *old;
  fresh.id = id();
  fresh.scope_id = id();
  fresh.parent_id.reset();
  fresh.title = payload.at("title").get<std::string>();
  fresh.branch_of = old_ref;
  Context context = *old_context;
  context.id = id();
  context.scope_id = fresh.scope_id;
  // Old symbol id to new one. With a new scope id G, "g:a" becomes "G:a" and "g:sq" becomes
  // "G:sq". The given values, the meanings and the bindings below are all rewritten through this
  // map, so it has to be complete before any of them is touched.
  std::map<std::string, std::string> names;
  for (scalar::Symbol& symbol : context.symbols) {
    const std::string renamed = fresh.scope_id + ":" + symbol.name;
    names[symbol.id] = renamed;
    symbol.id = renamed;
  }
  for (json::Value& given : context.given_values) given["symbolId"] = names.at(given.at("symbolId").get<std::string>());
  fresh.context_version_id = context.id;
  fresh.members.clear();
  // Members are copied in their old order, since the bindings below pair old and new members by
  // position.
  for (const ItemRef& member : old->members) {
    const Item* item = LUMARO_TRY(connected::member(snapshot, *old, member));
    Item copy = *item;
    copy.id = id();
    copy.item_id = id();
    copy.scope_id = fresh.scope_id;
    copy.context_version_id = context.id;
    // The meaning refers to symbols by id, so it must be remapped, or the copy would still point
    // into the old group. An item whose meaning cannot be read as a connected one keeps its copied
    // meaning as it is.
    if (auto meaning = connected::meaning(*item)) copy.meaning = connected::envelope(meaning->remap(names));
    fresh.members.push_back(copy.reference());
    made.items.push_back(std::move(copy));
  }
  fresh.bindings.clear();
  for (std::size_t i = 0; i < old->bindings.size(); ++i) {
    const connected::Binding& binding = old->bindings[i];
    // A provider that is not a member of the old group keeps its old item id.
    std::string provider = binding.provider_item_id;
    for (std::size_t m = 0; m < old->members.size(); ++m)
      if (old->members[m].item_id == provider) provider = fresh.members[m].item_id;
    fresh.bindings.push_back(connected::Binding{names.at(binding.symbol_id), provider});
  }
  Document document = *snapshot.document;
  document.id = id();
  document.parent_id = snapshot.document->id;
  // The references go into the document before the scope and the contexts are moved into the
  // result, because a moved-from scope could no longer give its reference.
  document.algebra_scopes.push_back(fresh.reference());
  for (const Item& item : made.items) document.items.push_back(item.reference());
  made.document = std::move(document);
  made.contexts.push_back(std::move(context));
  made.connected.scopes.push_back(std::move(fresh));
  return made;
}

struct Branching : ::testing::Test {
  Notebook book;
  algebra::Budget budget = testing::budget();
  std::string t;

  // The order matters: the symbols exist before values and bindings name them, and the parameter's
  // id is kept in t because P and the measurement of f both use it. With a = 3, P lies at (t, 3)
  // and Q at the origin.
  void SetUp() override {
    book.context().symbols = {scalar::Symbol{"g:a", "a", "scalar"}, scalar::Symbol{"g:sq", "sq", "function"}};
    book.give("a", ct::rational(3));
    book.listed_line("lsq", ct::function("lsq", "sq", ct::power(ct::bound("lsq", "x"), 2)));
    book.bind("sq", "lsq");
    book.construction("k");
    t = book.parameter("k", "t", n(2));
    book.object("k", "P", point(s(t), s("g:a")));  // (t, a)
    book.object("k", "Q", point(n(0), n(0)));
    book.object("k", "S", Constructor::Segment{"P", "Q"});
    book.function("f", "f", n(0), Measurement{book.find("k").reference(), ItemRef{"P", "Pv"}, "distance", t, ItemRef{"Q", "Qv"}});
    book.function("h", "h", fcall("g:sq", s("h:argument:x")));  // of the group, used by no object
  }
  // Nothing of the result is written back to the book, so one test can branch repeatedly from the
  // same state.
  app::Result<Prepared> branched(json::Value payload) {
    return branch::branch(book.snapshot, payload, budget, branch_group);
  }
  json::Value reference() const {
    return json::Value{{"constructionRef", {{"constructionId", "k"}, {"versionId", "kv"}}}, {"baseDocumentId", "d"}};
  }
};

// A failure comes back as its message, so a failed comparison prints the reason. Each call takes a
// budget of its own, which keeps earlier evaluations from using up the work of later ones.
std::string value_of(const Snapshot& snapshot, const Item& item, std::int64_t at) {
  auto budget = testing::budget();
  auto resolved = resolved_function(snapshot, item, budget);
  if (!resolved) return resolved.error().message;
  auto value = resolved->specification.value(n(at), resolved->environment, budget);
  return value ? json::to_text(*value) : value.error().message;
}

TEST_F(Branching, FreshCopiesWithEqualValues) {
  const Snapshot before = book.snapshot;
  json::Value payload = reference();
  payload["title"] = "Try";
  auto prepared = branched(payload);
  ASSERT_TRUE(prepared) << prepared.error().message;
  // The original is untouched, compared whole.
  EXPECT_EQ(book.snapshot.items, before.items);
  EXPECT_EQ(book.snapshot.contexts, before.contexts);
  EXPECT_EQ(book.snapshot.connected.scopes, before.connected.scopes);
  EXPECT_EQ(book.snapshot.geometry.constructions, before.geometry.constructions);
  EXPECT_EQ(book.snapshot.document, before.document);

  ASSERT_EQ(prepared->geometry.constructions.size(), 1u);
  const Construction& copy = prepared->geometry.constructions[0];
  EXPECT_NE(copy.construction_id, "k");
  EXPECT_EQ(copy.title, "Try");
  EXPECT_EQ(copy.branch_of, (ConstructionRef{"k", "kv"}));
  EXPECT_FALSE(copy.parent_version_id);
  ASSERT_EQ(copy.parameters.size(), 1u);
  // Parameter ids contain the construction's id, so the copy needs new ones, and its current
  // values must be stored under the new key: t = 2 stays, its old key goes.
  EXPECT_EQ(copy.parameters[0].id, copy.construction_id + ":parameter:t");
  EXPECT_EQ(copy.current_values.at(copy.parameters[0].id), n(2));
  EXPECT_FALSE(copy.current_values.contains(t));
  ASSERT_EQ(copy.members.size(), 3u);
  // The selection moves to the copy's first object, the copy of P.
  EXPECT_EQ(*prepared->geometry.selection,
            (json::Value{{"constructionId", copy.construction_id}, {"objectId", copy.members[0].item_id}}));
  EXPECT_EQ(prepared->base_document_id, "d");
  EXPECT_EQ(prepared->document->parent_id, "d");
  EXPECT_NE(prepared->document->id, "d");
  EXPECT_EQ(prepared->document->constructions.back(), copy.reference());

  // Every copy has fresh ids, and refers only to copies.
  const Snapshot merged = merge(book.snapshot, *prepared);
  for (const ItemRef& member : copy.members) {
    for (const Item& old : before.items) EXPECT_NE(old.item_id, member.item_id);
  }
  auto objects = geometry::objects(merged, copy);
  ASSERT_TRUE(objects) << objects.error().message;
  // Objects come in member order, so index 2 is the segment S; its end "P" must now be the copy's
  // first member.
  EXPECT_EQ(std::get<Constructor::Segment>((*objects)[2].constructor).first, copy.members[0].item_id);
  const auto& moved = std::get<Constructor::FreePoint>((*objects)[0].constructor);
  EXPECT_EQ(moved.x, s(copy.parameters[0].id));
  EXPECT_EQ(moved.y, s(copy.scope_ref.scope_id + ":a"));

  // The copied functions: fresh item ids and arguments, the same values.
  std::vector<const Item*> functions;
  for (const Item& item : prepared->items)
    if (is_function(item)) functions.push_back(&item);
  // These are f and h. The function h is copied although no object uses it, because it belongs to
  // the group.
  ASSERT_EQ(functions.size(), 2u);
  for (const Item* copied : functions) {
    const auto spec = *specification(*copied);
    EXPECT_EQ(spec.argument, copied->item_id + ":argument:x");
    // The copy records its source, so the pairs are matched without relying on their order.
    const json::Value& branch_of = payload_of(*copied).at("branchOf");
    const Item& source = book.item(branch_of.at("itemId").get<std::string>());
    for (std::int64_t at : {0, 1, 5}) EXPECT_EQ(value_of(merged, *copied, at), value_of(book.snapshot, source, at));
    EXPECT_EQ(copied->scope_id, copy.scope_ref.scope_id);
  }
  // The order does count from here on: f, which carries the measurement, is expected before h.
  const auto measured = *measurement(*functions[0]);
  ASSERT_TRUE(measured);
  EXPECT_EQ(measured->construction_ref, copy.reference());
  EXPECT_EQ(measured->parameter_id, copy.parameters[0].id);
  EXPECT_EQ(measured->object_ref, copy.members[0]);
  // The call of the group's function follows the group's new symbol.
  const auto h = *specification(*functions[1]);
  EXPECT_EQ(std::get<FExpr::FunctionCall>(h.body).function, copy.scope_ref.scope_id + ":sq");
}

TEST_F(Branching, Refusals) {
  const auto refused = [&](const json::Value& payload) {
    auto r = branched(payload);
    return r ? std::string("branched") : r.error().code + " " + r.error().message;
  };
  // The construction is present and only the document is missing, so nothing else can cause the
  // refusal.
  Notebook empty;
  empty.construction("k");
  empty.snapshot.document.reset();
  auto no_budget = testing::budget();
  auto none = branch::branch(empty.snapshot, reference(), no_budget, branch_group);
  EXPECT_EQ(none.error().message, "Open a document.");
  // The reference stands at the top of the payload here, not under "constructionRef" as in
  // reference().
  EXPECT_EQ(refused(json::Value{{"constructionId", "k"}, {"versionId", "nope"}}),
            "invalid_request Choose a recorded construction version.");
  // The same construction under another version id: it is recorded in the snapshot but not listed
  // in the document, so it is found and then refused as not current.
  Construction old = book.find("k");
  old.id = "older";
  book.snapshot.geometry.constructions.push_back(old);
  EXPECT_EQ(refused(json::Value{{"constructionId", "k"}, {"versionId", "older"}}),
            "invalid_request Branch the current construction.");

  // Seven current constructions and a closure of one fits; eight do not.
  for (int i = 0; i < 6; ++i) book.document().constructions.push_back(ConstructionRef{"x" + std::to_string(i), "v"});
  EXPECT_EQ(refused(reference()), "branched");
  book.document().constructions.push_back(ConstructionRef{"x6", "v"});
  EXPECT_EQ(refused(reference()), "invalid_request The branch must fit within eight constructions and eight groups.");
  // Only "k" stays listed, so the limit cannot hide the refusals tested below.
  book.document().constructions.resize(1);

  // A point standing on a line that is no function: it cannot be redirected.
  Notebook other = book;
  other.function("far", "far", n(1));
  // The item keeps its reference but now holds the definition z = 1, so the functionRef of R leads
  // to something that cannot be copied as a function.
  other.item("far").meaning = connected::envelope(ct::define("z", ct::num(1)));
  other.object("k", "R", Constructor::PointOnFunction{"far", n(1)}, ItemRef{"far", "farv"});
  auto outside = branch::branch(other.snapshot, reference(), budget, branch_group);
  EXPECT_EQ(outside.error().message, "The defining function must belong to this branch closure.");

  // A group branch that yields no group.
  auto nothing = branch::branch(book.snapshot, reference(), budget,
                                [](std::string_view, const json::Value&, Snapshot) -> app::Result<Prepared> {
                                  // The callback succeeds with an empty result, so the refusal
                                  // must come from looking for the group in it, not from an error
                                  // passed on.
                                  return Prepared{};
                                });
  EXPECT_EQ(nothing.error().message, "The branch group is unavailable.");
  // An empty title stays empty; a number gives the default.
  json::Value payload = reference();
  payload["title"] = "";
  EXPECT_EQ(branched(payload)->geometry.constructions[0].title, "");
  payload["title"] = 4;
  EXPECT_EQ(branched(payload)->geometry.constructions[0].title, "Construction branch");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
