/*
 * Checks the edits of a shared algebra group: branching it, changing its context, forming systems,
 * accepting lines into it and appending working steps. A fixture builds a snapshot in memory, the
 * test alters a detail, and then calls either one stage directly, such as branch, context_givens,
 * make_system or prepare_scope, or prepare, which picks the stage by action name and adds checks
 * on the document. Stages return new versions in a Prepared value and leave the snapshot as it
 * was, so one fixture can serve several calls in a row. Refusals are compared by exact code and
 * message; where an input breaks two rules, the expected message also fixes which rule is checked
 * first.
 */
#include "app/foundation/connected/review/branch.hpp"

#include <functional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/connected/review/scope.hpp"
#include "app/foundation/connected/review/system.hpp"
#include "core/interpret/statement.hpp"
#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected::review {
namespace {

using namespace connected::testing;

// A notebook whose document lists the group "g" (version "gv"): a := 2 (bound),
// f(t) := t^2 (bound), x + y = 3, x - y = a, a current system over the last two
// and an older one the document no longer lists.
struct Notebook {
  // Holds the snapshot the tests pass on, together with the group and its context, which they
  // reach through group.scope() and group.context().
  Group group;
  // The four members in the order they are added. A branch keeps that order, so members[0] to
  // members[3] of the copy stand for a, f, sum and difference.
  ItemRef a, f, sum, difference;

  // Parses a line in the namespace "g", with bound names under the item's own prefix, so the t of
  // item "f" becomes "f:bound:t". A bad fixture text throws, because a fatal gtest assertion works
  // only in functions that return void.
  static M read(const std::string& item, const std::string& text) {
    core::Result<M> meaning = algebra::parse(text, "g", item + ":bound", false);
    if (!meaning) throw std::runtime_error(meaning.error().message);
    return *meaning;
  }
  // Makes the line a member of the group and lists it in the document as well. The snapshot must
  // already hold a document, since the reference is appended through the optional.
  ItemRef line_of(const std::string& item, const std::string& text) {
    const ItemRef made = group.line(item, read(item, text));
    group.snapshot.document->items.push_back(made);
    return made;
  }

  Notebook() {
    group.snapshot.notebook_id = "n";
    Document document;
    document.id = "d1";
    document.notebook_id = "n";
    document.algebra_scopes = {ScopeRef{"g", "gv"}};
    // The document has to be in place before the first line_of call, which writes into it.
    group.snapshot.document = document;
    // The ids carry the group's prefix and the names do not. The argument t of f is missing on
    // purpose: it is bound inside the definition and is no shared symbol, which the refusal of a
    // condition on it depends on.
    group.context().symbols = {{"g:a", "a", "scalar"}, {"g:f", "f", "function"}, {"g:x", "x", "scalar"},
                               {"g:y", "y", "scalar"}};
    a = line_of("a", "a := 2");
    // Binds the symbol a to the item that defines it. A branch has to carry these bindings over to
    // its copies.
    group.bind("a", "a");
    f = line_of("f", "f(t) := t^2");
    group.bind("f", "f");
    sum = line_of("s1", "x + y = 3");
    difference = line_of("s2", "x - y = a");
    group.give("y", rational(1));
    // The notebook starts without given values; a test that needs one calls give itself.
    group.context().given_values.clear();
    add_system("sys", "sysv", {sum, difference}, true);
    // This system is stored in the snapshot but not listed by the document, so a branch must leave
    // it behind.
    add_system("old", "oldv", {sum}, false);
  }

  // Storing a system and listing it are separate steps. The document's list is what makes a
  // version current, and listed decides whether the reference goes in there.
  void add_system(const std::string& system_id, const std::string& id, std::vector<ItemRef> equations, bool listed) {
    System system;
    system.id = id;
    system.system_id = system_id;
    system.notebook_id = "n";
    system.scope = ScopeRef{"g", "gv"};
    system.equations = std::move(equations);
    system.unknowns = {"g:x", "g:y"};
    group.snapshot.connected.systems.push_back(system);
    if (listed) group.snapshot.document->algebra_systems.push_back(system.reference());
  }

  // Adds the origin, group "g" at version "gv", to whatever the case supplies. The argument is
  // taken by value, so the caller's JSON stays unchanged.
  json::Value payload(json::Value extra = json::Value::object()) const {
    extra["scope"] = json::Value{{"scopeId", "g"}, {"versionId", "gv"}};
    return extra;
  }

  // The two outputs of branch side by side: the new records, and the document that lists them.
  struct Branched {
    Prepared prepared;
    Document document;
  };
  // Works on a copy of the document, so the notebook stays unchanged and can be branched again. A
  // refusal by branch comes back as the error of the returned result.
  app::Result<Branched> branch_with(const json::Value& payload) const {
    Branched out;
    out.document = *group.snapshot.document;
    LUMARO_CHECK(branch(group.snapshot, payload, out.prepared, out.document));
    return out;
  }
};

// Builds a condition in the form a payload carries it, with both sides as serialized expressions
// rather than as text.
json::Value condition(const std::string& op, const Expr& left, const Expr& right) {
  return json::Value{{"operator", op}, {"left", left.json_value()}, {"right", right.json_value()}};
}

// The fatal assertion leaves only this helper, which keeps error() from being called on a success;
// the calling test goes on with its next check.
void expect_error(const app::Status& status, std::string_view code, std::string_view message) {
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, code);
  EXPECT_EQ(status.error().message, message);
}

template <class T>
void expect_error(const app::Result<T>& result, std::string_view code, std::string_view message) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

TEST(ConnectedBranch, CopiesTheOriginUnderNewIdentities) {
  Notebook book;
  book.group.give("y", rational(1));
  // The assumption is the third member, so the copied context must point at members[2] of the
  // branch and not at the origin's line.
  book.group.context().assumptions = {book.sum};
  auto made = book.branch_with(book.payload());
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = made->prepared;

  ASSERT_EQ(p.connected.scopes.size(), 1u);
  const Scope& b = p.connected.scopes.front();
  // A branch is a group of its own and not a further version of the origin: both ids are new,
  // parent_id stays empty and the link back is kept in branch_of.
  EXPECT_NE(b.scope_id, "g");
  EXPECT_NE(b.id, "gv");
  EXPECT_FALSE(b.parent_id.has_value());
  EXPECT_EQ(b.branch_of, (ScopeRef{"g", "gv"}));
  EXPECT_EQ(b.title, "A new branch");
  ASSERT_EQ(b.members.size(), 4u);
  ASSERT_EQ(p.items.size(), 4u);

  // Every shared symbol moves into the branch's namespace.
  const std::string s = b.scope_id + ":";
  ASSERT_EQ(p.contexts.size(), 1u);
  const Context& c = p.contexts.front();
  EXPECT_EQ(c.id, b.context_version_id);
  EXPECT_EQ(c.scope_id, b.scope_id);
  EXPECT_FALSE(c.parent_id.has_value());
  ASSERT_EQ(c.symbols.size(), 4u);
  // Only the prefix changes: "g:a" becomes the new scope id followed by ":a", and the order of the
  // symbols stays the same.
  EXPECT_EQ(c.symbols[0].id, s + "a");
  EXPECT_EQ(c.symbols[1].role, "function");
  ASSERT_EQ(c.given_values.size(), 1u);
  // Given values name symbols by id, so they need the same rewriting. A value left on "g:y" would
  // belong to no symbol of the branch.
  EXPECT_EQ(c.given_values[0]["symbolId"], s + "y");
  ASSERT_EQ(c.assumptions.size(), 1u);
  EXPECT_EQ(c.assumptions[0], b.members[2]);
  // Both halves of a binding move: the symbol id takes the new prefix and the item id becomes that
  // of the copy.
  EXPECT_EQ(b.bindings, (std::vector<Binding>{{s + "a", b.members[0].item_id}, {s + "f", b.members[1].item_id}}));

  // Member copies: new identities, meanings rewritten, the function's
  // argument bound to its copy.
  for (std::size_t i = 0; i < 4; ++i) {
    // Items and members run in parallel: entry i of both describes the copy of the origin's member
    // i. The authored text is kept as it was written; the ids and the meaning are what change.
    EXPECT_EQ(p.items[i].reference(), b.members[i]);
    EXPECT_EQ(p.items[i].scope_id, b.scope_id);
    EXPECT_FALSE(p.items[i].parent_version_id.has_value());
    EXPECT_NE(p.items[i].item_id, book.group.snapshot.items[i].item_id);
    EXPECT_EQ(p.items[i].authored_text, book.group.snapshot.items[i].authored_text);
  }
  const M copied_f = *meaning(p.items[1]);
  const auto& definition = std::get<M::FunctionDefinition>(copied_f);
  EXPECT_EQ(definition.function, s + "f");
  // The bound argument takes its prefix from the copied item and not from the scope, so it needs a
  // rewriting of its own beside that of the shared symbols.
  EXPECT_EQ(definition.argument, p.items[1].item_id + ":bound:t");
  EXPECT_EQ(std::get<M::Relation>(*meaning(p.items[3])).right, Expr::Symbol{s + "a"});

  // Only the current system is carried, under a new identity.
  ASSERT_EQ(p.connected.systems.size(), 1u);
  const System& sys = p.connected.systems.front();
  EXPECT_NE(sys.system_id, "sys");
  EXPECT_FALSE(sys.parent_id.has_value());
  EXPECT_EQ(sys.scope, b.reference());
  // The equations refer to the copies of s1 and s2, which are the third and fourth members.
  EXPECT_EQ(sys.equations, (std::vector<ItemRef>{b.members[2], b.members[3]}));
  EXPECT_EQ(sys.unknowns, (std::vector<std::string>{s + "x", s + "y"}));

  // The origin stays listed beside the branch.
  const Document& d = made->document;
  // The branch is appended after its origin, and the lists of groups and of systems both keep what
  // they had.
  EXPECT_EQ(d.algebra_scopes, (std::vector<ScopeRef>{{"g", "gv"}, b.reference()}));
  EXPECT_EQ(d.algebra_systems, (std::vector<SystemRef>{{"sys", "sysv"}, sys.reference()}));
  // Four original lines plus four copies.
  EXPECT_EQ(d.items.size(), 8u);
  EXPECT_EQ(p.selected_item_id, b.members[0].item_id);
  // The selection points at the first copied line. Its systemId is null although a system was
  // copied too.
  EXPECT_EQ(*p.connected.selection,
            (json::Value{{"itemId", b.members[0].item_id}, {"scopeId", b.scope_id}, {"systemId", nullptr}}));
}

// Space at both ends is removed first, so "  x  " is stored as "x" and a title of spaces counts as
// empty. A title that is not text, such as 7, is not refused: it falls back to the default.
TEST(ConnectedBranch, Titles) {
  const std::string long_title(120, 'x');
  // The limit counts characters and not bytes. In UTF-8 these 120 letters take 240 bytes and are
  // accepted, while 121 plain letters are refused.
  std::string multibyte;
  for (int i = 0; i < 120; ++i) multibyte += "é";
  const struct {
    json::Value title;
    std::string stored;  // empty: refused
  } cases[] = {
      {"  x  ", "x"},
      {json::Value(long_title), long_title},
      {json::Value(long_title + "x"), ""},
      {json::Value(multibyte), multibyte},
      {"   ", ""},
      {7, "A new branch"},
  };
  for (const auto& c : cases) {
    Notebook book;
    auto made = book.branch_with(book.payload(json::Value{{"title", c.title}}));
    if (c.stored.empty()) {
      expect_error(made, "invalid_request", "Give the branch a title of 1–120 characters.");
    } else {
      ASSERT_TRUE(made.has_value()) << c.title.dump();
      EXPECT_EQ(made->prepared.connected.scopes.front().title, c.stored);
    }
  }
}

// Each condition gives three linked records: a draft with its text, a line in the group that names
// the draft as its source, and an assumption that refers to the line. Two conditions therefore
// turn four members into six.
TEST(ConnectedBranch, ConditionsBecomeAssumptionLines) {
  Notebook book;
  const json::Value conditions = json::Value::array(
      {condition("ne", sym("x"), num(0)), condition("gt", sym("y"), num(1))});
  auto made = book.branch_with(book.payload(json::Value{{"conditions", conditions}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = made->prepared;
  const Scope& b = p.connected.scopes.front();
  ASSERT_EQ(b.members.size(), 6u);
  ASSERT_EQ(p.items.size(), 6u);
  ASSERT_EQ(p.drafts.size(), 2u);
  // Condition lines follow the copied members in the order they were given, at positions 4 and 5,
  // and both become assumptions.
  EXPECT_EQ(p.contexts.front().assumptions, (std::vector<ItemRef>{b.members[4], b.members[5]}));
  const Item& line = p.items[4];
  EXPECT_EQ(line.authored_text, p.drafts[0].text);
  EXPECT_EQ(line.sources, (std::vector<json::Value>{{{"kind", "typed"}, {"draftVersionId", p.drafts[0].id}}}));
  EXPECT_FALSE(line.context_version_id.has_value());
  const auto relation = std::get<M::Relation>(*meaning(line));
  EXPECT_EQ(relation.operator_, "ne");
  // The condition was written with the origin's x; the stored line must use the branch's.
  EXPECT_EQ(relation.left, Expr::Symbol{b.scope_id + ":x"});
  // The document's list of items ends with the last condition line as well.
  EXPECT_EQ(made->document.items.back(), b.members[5]);
}

TEST(ConnectedBranch, Refusals) {
  const json::Value one = json::Value::array({condition("ne", sym("x"), num(0))});
  const json::Value two = json::Value::array({condition("ne", sym("x"), num(0)), condition("ne", sym("y"), num(0))});
  // Each row alters the notebook through change, adds to the payload through extra, or does both.
  // The refusal must then match in code and in wording.
  const struct {
    const char* name;
    std::function<void(Notebook&)> change;
    json::Value extra;
    std::string code, message;
  } cases[] = {
      {"an older version of the group", [](Notebook& b) { b.group.snapshot.document->algebra_scopes = {{"g", "gv0"}}; },
       json::Value::object(), "stale_scope", "The group changed. Review its current version."},
      {"no context", [](Notebook& b) { b.group.scope().context_version_id = "gone"; }, json::Value::object(),
       "invalid_request", "The group context is unavailable."},
      {"a symbol of another group", [](Notebook&) {},
       json::Value{{"conditions", json::Value::array({condition("ne", Expr::Symbol{"other:x"}, num(0))})}},
       "invalid_request", "A case refers to a symbol outside the group."},
      {"a function's argument", [](Notebook&) {},
       json::Value{{"conditions", json::Value::array({condition("ne", bound("f", "t"), num(0))})}},
       "invalid_request", "A case refers to a symbol outside the group."},
      {"a side that is no expression", [](Notebook&) {},
       json::Value{{"conditions", json::Value::array({json::Value{{"operator", "ne"}, {"left", "x"}, {"right", 0}}})}},
       "invalid_data", "The notebook command or stored record is invalid."},
      {"an unknown operator", [](Notebook&) {},
       json::Value{{"conditions",
                    json::Value::array({json::Value{{"operator", "approx"}, {"left", sym("x").json_value()},
                                                    {"right", num(0).json_value()}}})}},
       "invalid_request", "Choose a scalar relation."},
      {"15 assumptions and 2 conditions",
       [](Notebook& b) {
         // The same line is pushed fifteen times: the limit counts entries, not different lines.
         // With the two conditions the context would hold 17, one above the limit.
         for (int i = 0; i < 15; ++i) b.group.context().assumptions.push_back(b.sum);
       },
       json::Value{{"conditions", two}}, "invalid_request", "This branch exceeds sixteen assumptions."},
      {"an order condition in the complex domain", [](Notebook& b) { b.group.context().domain = Domain::Complex; },
       json::Value{{"conditions", json::Value::array({condition("lt", sym("x"), num(0))})}}, "invalid_request",
       "Order relations require the real domain."},
      {"an assumption outside the members", [](Notebook& b) { b.group.context().assumptions = {{"z", "zv"}}; },
       json::Value::object(), "invalid_request", "The branch assumption is unavailable."},
      {"a system over a line outside the group",
       [](Notebook& b) { b.group.snapshot.connected.systems.front().equations.push_back({"z", "zv"}); },
       json::Value::object(), "invalid_request", "Review the incomplete system before branching."},
      {"given values naming no symbol", [](Notebook&) {},
       json::Value{{"givenValues", json::Value::array({json::Value{{"symbolId", "w"}, {"value", rational(1)}}})}},
       "invalid_request", "Choose a symbol in the shared group."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh notebook for each row, because change modifies it and the damage must not reach the
    // next row.
    Notebook book;
    c.change(book);
    expect_error(book.branch_with(book.payload(c.extra)), c.code, c.message);
  }
  // 14 assumptions and two conditions fit; in the complex domain "ne" is allowed.
  Notebook full;
  // The other side of the limit: 14 entries plus two conditions make exactly 16.
  for (int i = 0; i < 14; ++i) full.group.context().assumptions.push_back(full.sum);
  auto fits = full.branch_with(full.payload(json::Value{{"conditions", two}}));
  ASSERT_TRUE(fits.has_value()) << fits.error().message;
  EXPECT_EQ(fits->prepared.contexts.front().assumptions.size(), 16u);
  Notebook complex;
  // The relation "ne" needs no ordering of the numbers, so it stays usable where "lt" was refused.
  complex.group.context().domain = Domain::Complex;
  EXPECT_TRUE(complex.branch_with(complex.payload(json::Value{{"conditions", one}})).has_value());
}

// A list of given values in the payload replaces the origin's list instead of adding to it: y = 1
// is gone and only x = 5 remains. The plain name "x" is resolved to the branch's symbol, and
// missing sources are stored as an empty list.
TEST(ConnectedBranch, GivenValuesOfTheCase) {
  Notebook book;
  book.group.give("y", rational(1));
  auto made = book.branch_with(
      book.payload(json::Value{{"givenValues", json::Value::array({json::Value{{"symbolId", "x"}, {"value", rational(5)}}})}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Context& c = made->prepared.contexts.front();
  const std::string s = made->prepared.connected.scopes.front().scope_id;
  EXPECT_EQ(c.given_values, (std::vector<json::Value>{json::Value{
                                {"symbolId", s + ":x"}, {"value", rational(5)}, {"sources", json::Value::array()}}}));
}

// Adopting an operation result: run again on the origin; its conditions join
// the branch, its meaning becomes a line (or replaces the publisher's).
struct Adopting : Notebook {
  // The fifth and sixth members, after the four of the base fixture. The first simplifies under a
  // condition, the second gives a solution split into cases.
  ItemRef quotient, linear;
  // The base constructor has already run here, so line_of finds the document and the context it
  // needs.
  Adopting() {
    group.context().symbols.push_back({"g:c", "c", "scalar"});
    quotient = line_of("q", "1/x");
    // back() is the line that was just added, so this has to stand between the two line_of calls.
    // The source gets a recognizable draft id that the adoption test looks for later.
    group.snapshot.items.edit().back().sources = {json::Value{{"kind", "typed"}, {"draftVersionId", "dq"}}};
    linear = line_of("lin", "c*x + 1 = 0");
  }
  // Names the operation to run again together with its version, the line it starts from and its
  // arguments. The result itself is not part of the payload.
  json::Value adopt(const std::string& operation, const ItemRef& item, json::Value arguments = json::Value::object()) {
    return json::Value{{"operation", {{"id", operation}, {"version", 1}}},
                       {"item", json::to_value(item)},
                       {"arguments", std::move(arguments)}};
  }
};

TEST(ConnectedBranch, AdoptsAnExpressionWithItsConditions) {
  Adopting book;
  auto made = book.branch_with(book.payload(json::Value{{"adoptResult", book.adopt("simplify", book.quotient)}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = made->prepared;
  const Scope& b = p.connected.scopes.front();
  // Six copies, the condition x ≠ 0 and then the adopted line.
  ASSERT_EQ(b.members.size(), 8u);
  // The condition line comes before the adopted one, so it is member 6 and the adopted line is
  // member 7.
  EXPECT_EQ(p.contexts.front().assumptions, (std::vector<ItemRef>{b.members[6]}));
  const Item& adopted = p.items.back();
  EXPECT_EQ(adopted.reference(), b.members[7]);
  // After an adoption that adds a line, the selection is that line and not the first copy.
  EXPECT_EQ(p.selected_item_id, adopted.item_id);
  ASSERT_EQ(p.drafts.size(), 2u);
  // The adopted line names its own draft first, then carries over the source of the line it was
  // derived from. Its draft is the second one, because the condition's draft was made before it.
  EXPECT_EQ(adopted.sources, (std::vector<json::Value>{{{"kind", "typed"}, {"draftVersionId", p.drafts[1].id}},
                                                       {{"kind", "typed"}, {"draftVersionId", "dq"}}}));
  // Collects the symbol ids the adopted meaning uses. Finding the branch's x alone shows that no
  // "g:x" of the origin was left behind.
  std::set<std::string> used;
  for (const auto& [id, role] : meaning(adopted)->roles()) used.insert(id);
  EXPECT_EQ(used, (std::set<std::string>{b.scope_id + ":x"}));
}

TEST(ConnectedBranch, AdoptsOneCase) {
  Adopting book;
  // The operation runs on the origin, so the target is given by the origin's id "g:x".
  json::Value adopt = book.adopt("solve_symbolic_linear", book.linear, json::Value{{"targetSymbolId", "g:x"}});
  // Solving c*x + 1 = 0 for x needs a division by c, so the result splits on whether c is zero.
  // Index 0 picks the case where it is not.
  adopt["caseIndex"] = 0;
  auto made = book.branch_with(book.payload(json::Value{{"adoptResult", adopt}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = made->prepared;
  const Scope& b = p.connected.scopes.front();
  // The case c ≠ 0 becomes the branch's one assumption; no meaning to adopt.
  ASSERT_EQ(p.contexts.front().assumptions.size(), 1u);
  // The assumption is the last item, which confirms that no adopted line was added after it; for
  // the same reason the selection stays on the first copy.
  const M assumed = *meaning(p.items.back());
  EXPECT_EQ(std::get<M::Relation>(assumed).operator_, "ne");
  EXPECT_EQ(p.selected_item_id, b.members.front().item_id);

  // An integer beyond the list of cases is an error, unlike the malformed indexes that follow.
  adopt["caseIndex"] = 5;
  expect_error(book.branch_with(book.payload(json::Value{{"adoptResult", adopt}})), "invalid_request",
               "Choose a case from this result.");
  // A case index that is no non-negative integer is ignored.
  for (const json::Value& ignored : {json::Value(-1), json::Value(1.5), json::Value("0")}) {
    // With the index ignored the result is taken as a whole, so no case condition enters the
    // context.
    adopt["caseIndex"] = ignored;
    auto whole = book.branch_with(book.payload(json::Value{{"adoptResult", adopt}}));
    ASSERT_TRUE(whole.has_value()) << whole.error().message;
    EXPECT_TRUE(whole->prepared.contexts.front().assumptions.empty());
  }
}

TEST(ConnectedBranch, AdoptionRefusals) {
  Adopting book;
  // A refuted identity is no result to continue from, and the adoption runs
  // before the title is read.
  json::Value refuted = book.adopt("check_identity", book.quotient, json::Value{{"conclusion", "2/x"}});
  // Both parts of this payload are bad, since 1/x is not 2/x and the title is blank. The expected
  // message shows that the adoption is judged first.
  expect_error(book.branch_with(book.payload(json::Value{{"adoptResult", refuted}, {"title", " "}})), "invalid_request",
               "Recalculate an established result before adopting it.");
  json::Value established = book.adopt("simplify", book.quotient);
  // The same blank title with a result that holds: now the title check is reached and refuses.
  expect_error(book.branch_with(book.payload(json::Value{{"adoptResult", established}, {"title", " "}})),
               "invalid_request", "Give the branch a title of 1–120 characters.");
}

// The line a := 2 already defines a. Adding the result as a new line would define the symbol
// twice, so it takes the place of that line's copy: still six members, with the selection on the
// first.
TEST(ConnectedBranch, AdoptedDefinitionReplacesItsPublisher) {
  Adopting book;
  auto made = book.branch_with(book.payload(json::Value{{"adoptResult", book.adopt("simplify", book.a)}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Prepared& p = made->prepared;
  const Scope& b = p.connected.scopes.front();
  EXPECT_EQ(b.members.size(), 6u);
  EXPECT_EQ(p.selected_item_id, b.members[0].item_id);
  // The replaced copy shows the text of the adoption's draft and not the text of the original
  // line.
  EXPECT_EQ(p.items[0].authored_text, p.drafts.back().text);
}

TEST(ConnectedPrepare, CommonChecks) {
  Notebook book;
  const json::Value scope{{"scopeId", "g"}, {"versionId", "gv"}};
  // Wraps the payload the way prepare expects it. The notebook is captured by reference, so
  // changes made further down are seen by later calls.
  const auto run = [&](std::string_view action, json::Value payload) {
    return prepare(action, json::Value{{"payload", std::move(payload)}}, book.group.snapshot);
  };
  // Leaving out the base document counts as stale, just like naming the wrong one, when the
  // notebook has a document.
  expect_error(run("branch_algebra_scope", json::Value{{"scope", scope}}), "stale_document",
               "The document changed. Reopen this review.");
  expect_error(run("branch_algebra_scope", json::Value{{"scope", scope}, {"baseDocumentId", "d0"}}), "stale_document",
               "The document changed. Reopen this review.");
  // Action names must match exactly: a capital letter, a trailing blank or a missing prefix makes
  // them unknown. The payload names the current document, so the refusal comes from the name and
  // not from staleness.
  for (const char* action : {"Branch_algebra_scope", "branch_algebra_scope ", "algebra_scope"})
    expect_error(run(action, json::Value{{"baseDocumentId", "d1"}}), "invalid_request",
                 "Unknown connected algebra edit.");

  auto made = run("branch_algebra_scope", json::Value{{"scope", scope}, {"baseDocumentId", "d1"}});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_EQ(made->base_document_id, "d1");
  ASSERT_TRUE(made->document.has_value());
  // The edit yields a new document version that points back to the one it was based on. It lists
  // two groups, the origin and the branch.
  EXPECT_EQ(made->document->parent_id, "d1");
  EXPECT_NE(made->document->id, "d1");
  EXPECT_EQ(made->document->algebra_scopes.size(), 2u);

  // A ninth group is refused.
  for (int i = 0; i < 7; ++i) book.group.snapshot.document->algebra_scopes.push_back({"h" + std::to_string(i), "hv"});
  // The document now lists eight groups, the origin and seven more, which is the most allowed; the
  // branch would be the ninth.
  expect_error(run("branch_algebra_scope", json::Value{{"scope", scope}, {"baseDocumentId", "d1"}}), "document_limit",
               "Use at most 100 items, 100 steps, eight groups and eight systems.");
}

TEST(ConnectedPrepare, WithoutADocument) {
  Notebook book;
  book.group.snapshot.document.reset();
  // A discarded JSON value serves as a marker here: it leaves the key out of the payload, whereas
  // a null is sent as null.
  const auto run = [&](json::Value base) {
    json::Value payload = json::Value{{"system", {{"systemId", "sys"}, {"versionId", "sysv"}}}};
    if (!base.is_discarded()) payload["baseDocumentId"] = std::move(base);
    return prepare("remove_algebra_system", json::Value{{"payload", payload}}, book.group.snapshot);
  };
  // Null and absent pass the staleness check (the system is then not listed);
  // any text fails it.
  expect_error(run(nullptr), "invalid_request", "Choose a current system.");
  expect_error(run(json::Value(json::Value::value_t::discarded)), "invalid_request", "Choose a current system.");
  expect_error(run("d1"), "stale_document", "The document changed. Reopen this review.");
}

// ---- the rest of the edit preparation ----

const json::Value kScope{{"scopeId", "g"}, {"versionId", "gv"}};

// A document with two free lines (x + y = 3, x - y = 1) and the group "g":
// a := 2, x + y = a, x - y = 0, x <= 3, x*y.
struct Book {
  Group group;
  // The members the tests refer to by name. The definition of a comes before them in the group,
  // and no reference to it is kept.
  ItemRef sum, difference, order, product;

  static M read(const std::string& item, const std::string& text) {
    core::Result<M> meaning = algebra::parse(text, "g", item + ":bound", false);
    if (!meaning) throw std::runtime_error(meaning.error().message);
    return *meaning;
  }
  // Adds a line to the group and to the document. A line made by free_line goes into the document
  // and the snapshot only.
  ItemRef member(const std::string& item, const std::string& text) {
    const ItemRef made = group.line(item, read(item, text));
    group.snapshot.document->items.push_back(made);
    return made;
  }
  // Builds the item by hand so that it stays outside the group: it has a scope of its own,
  // "loose-l1" for item "l1", and the version id "l1v". The caller supplies the source, and no
  // meaning is attached, so accepting the line has to start from its text.
  ItemRef free_line(const std::string& item, const std::string& text, json::Value source) {
    Item line;
    line.id = item + "v";
    line.notebook_id = "n";
    line.item_id = item;
    line.scope_id = "loose-" + item;
    line.authored_text = text;
    line.sources = {std::move(source)};
    group.snapshot.items.push_back(line);
    group.snapshot.document->items.push_back(line.reference());
    return line.reference();
  }

  // As in Notebook, the document must be set before the first member is added.
  Book() {
    group.snapshot.notebook_id = "n";
    Document document;
    document.id = "d1";
    document.notebook_id = "n";
    document.algebra_scopes = {ScopeRef{"g", "gv"}};
    group.snapshot.document = document;
    group.context().symbols = {{"g:a", "a", "scalar"}, {"g:x", "x", "scalar"}, {"g:y", "y", "scalar"}};
    member("a", "a := 2");
    group.bind("a", "a");
    sum = member("s1", "x + y = a");
    difference = member("s2", "x - y = 0");
    // This order relation is the reason why a change to the complex domain is refused in later
    // tests, even when no assumption uses it.
    order = member("le", "x <= 3");
    product = member("p", "x*y");
  }
};

// ---- context rules ----

TEST(ConnectedRules, ActiveScope) {
  Book book;
  EXPECT_TRUE(active_scope(book.group.snapshot, json::Value{{"scope", kScope}}).has_value());
  // The group has moved on to another version while the payload still names "gv".
  book.group.snapshot.document->algebra_scopes = {ScopeRef{"g", "gv2"}};
  expect_error(active_scope(book.group.snapshot, json::Value{{"scope", kScope}}), "stale_scope",
               "The group changed. Review its current version.");
  // Without a document no group is current, so the refusal is the same as for an outdated version.
  book.group.snapshot.document.reset();
  expect_error(active_scope(book.group.snapshot, json::Value{{"scope", kScope}}), "stale_scope",
               "The group changed. Review its current version.");
}

TEST(ConnectedRules, ContextGivens) {
  // Symbol and value are taken as JSON, so that rows can also pass malformed values.
  const auto given = [](json::Value symbol, json::Value value) {
    return json::Value{{"symbolId", std::move(symbol)}, {"value", std::move(value)}};
  };
  json::Value sixteen = json::Value::array();
  // These entries all name x. With a seventeenth added, the refusal speaks of the number of values
  // and not of the repeated symbol, so the count is checked first.
  for (int i = 0; i < 16; ++i) sixteen.push_back(given("x", rational(i)));
  json::Value seventeen = sixteen;
  seventeen.push_back(given("x", rational(1)));
  // A name and an id for the same symbol, "x" and "g:x", count as supplying it twice. A function
  // is refused with the same message, because it can hold no scalar value.
  const struct {
    const char* name;
    json::Value payload;
    std::string code, message;
  } refusals[] = {
      {"a domain", {{"domain", "quaternion"}}, "invalid_data", "The notebook command or stored record is invalid."},
      {"no list", {{"givenValues", nullptr}}, "invalid_request", "Supply a list of exact given values."},
      {"17 values", {{"givenValues", seventeen}}, "invalid_request", "Use at most sixteen given values."},
      {"no symbolId", {{"givenValues", {json::Value{{"value", rational(1)}}}}}, "invalid_request", "Missing symbolId."},
      {"unknown symbol", {{"givenValues", {given("w", rational(1))}}}, "invalid_request",
       "Choose a symbol in the shared group."},
      {"by name and id", {{"givenValues", {given("x", rational(1)), given("g:x", rational(2))}}}, "invalid_request",
       "Supply each scalar value once."},
      {"a function", {{"givenValues", {given("f", rational(1))}}}, "invalid_request", "Supply each scalar value once."},
      {"not exact", {{"givenValues", {given("x", "two")}}}, "invalid_data",
       "The notebook command or stored record is invalid."},
      {"bad assumptions", {{"assumptions", "x"}}, "invalid_data", "The notebook command or stored record is invalid."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    // Built anew for each row, so that nothing a refused call may have written carries over.
    Context context;
    context.symbols = {{"g:x", "x", "scalar"}, {"g:f", "f", "function"}};
    expect_error(context_givens(context, r.payload), r.code, r.message);
  }
  Context context;
  context.symbols = {{"g:x", "x", "scalar"}, {"g:y", "y", "scalar"}};
  // Values are stored in lowest terms, 2/4 as 1/2. A symbol may be given by name or by id and is
  // stored by id; sources are kept as supplied and become an empty list when missing.
  ASSERT_TRUE(context_givens(context, json::Value{{"givenValues", {given("x", json::Value{{"numerator", "2"}, {"denominator", "4"}}),
                                                                    json::Value{{"symbolId", "g:y"}, {"value", rational(3)}, {"sources", "s"}}}},
                                                  {"domain", "complex"}})
                  .has_value());
  EXPECT_EQ(context.domain, Domain::Complex);
  EXPECT_EQ(context.given_values,
            (std::vector<json::Value>{
                {{"symbolId", "g:x"}, {"value", {{"numerator", "1"}, {"denominator", "2"}}}, {"sources", json::Value::array()}},
                {{"symbolId", "g:y"}, {"value", rational(3)}, {"sources", "s"}}}));
  // Sixteen different symbols are accepted, so the limit itself is allowed.
  Context wide;
  json::Value distinct = json::Value::array();
  for (int i = 0; i < 16; ++i) {
    wide.symbols.push_back({"g:s" + std::to_string(i), "s" + std::to_string(i), "scalar"});
    distinct.push_back(given("s" + std::to_string(i), rational(i)));
  }
  EXPECT_TRUE(context_givens(wide, json::Value{{"givenValues", distinct}}).has_value());
  EXPECT_EQ(wide.given_values.size(), 16u);
  // In a context of version 2 the value is stored inside an object that names its kind, instead of
  // as the bare rational.
  context.version = 2;
  ASSERT_TRUE(context_givens(context, json::Value{{"givenValues", {given("x", rational(5))}}}).has_value());
  EXPECT_EQ(context.given_values.front()["value"], (json::Value{{"kind", "rational"}, {"value", rational(5)}}));
  // An empty list is a valid request that clears the values.
  ASSERT_TRUE(context_givens(context, json::Value{{"givenValues", json::Value::array()}}).has_value());
  EXPECT_TRUE(context.given_values.empty());
  json::Value many = json::Value::array();
  // Seventeen references, one above the limit on assumptions.
  for (int i = 0; i < 17; ++i) many.push_back(json::Value{{"itemId", "i"}, {"versionId", "v"}});
  EXPECT_EQ(context_givens(context, json::Value{{"assumptions", many}}).error().message, "Use at most sixteen assumptions.");
}

TEST(ConnectedRules, ValidateContext) {
  Book book;
  const Snapshot& s = book.group.snapshot;
  Context context = book.group.context();
  // The relation x <= 3 is a member, so it may serve as an assumption while the domain is real.
  context.assumptions = {book.order};
  EXPECT_TRUE(validate_context(s, book.group.scope(), context).has_value());
  // The product x*y is a member too, but an expression states nothing that could be assumed.
  context.assumptions = {book.product};
  EXPECT_EQ(validate_context(s, book.group.scope(), context).error().message,
            "Choose a relation in this group as an assumption.");
  // The item belongs to the group but this version of it does not: membership is checked on the
  // exact version.
  context.assumptions = {ItemRef{"s1", "old"}};
  EXPECT_EQ(validate_context(s, book.group.scope(), context).error().message,
            "Choose a member of this exact group version.");
  // The assumptions are emptied first, so the refusal can only come from the member x <= 3, which
  // the complex domain would leave without a meaning.
  context.assumptions = {};
  context.domain = Domain::Complex;
  EXPECT_EQ(validate_context(s, book.group.scope(), context).error().message, "Order relations require the real domain.");
}

TEST(ConnectedRules, AuthoredMeanings) {
  EXPECT_TRUE(validate_authored_meaning(M::Relation{"ne", sym("x"), num(0)}).has_value());
  EXPECT_TRUE(validate_authored_meaning(expression(add({sym("x"), num(1)}))).has_value());
  // An operator outside the known relations is refused even though both sides are valid
  // expressions.
  EXPECT_EQ(validate_authored_meaning(M::Relation{"approx", sym("x"), num(0)}).error().code, "invalid_request");
}

// ---- systems ----

TEST(ConnectedSystems, MakesAVersion) {
  Book book;
  // One unknown is given by name and the other by id. Both are stored as ids in the order given,
  // so y stays before x.
  const json::Value payload{{"scope", kScope},
                            {"equations", {json::to_value(book.sum), json::to_value(book.difference)}},
                            {"unknowns", {"y", "g:x"}}};
  auto system = make_system(book.group.snapshot, payload);
  ASSERT_TRUE(system.has_value()) << system.error().message;
  EXPECT_EQ(system->scope, (ScopeRef{"g", "gv"}));
  EXPECT_EQ(system->equations, (std::vector<ItemRef>{book.sum, book.difference}));
  EXPECT_EQ(system->unknowns, (std::vector<std::string>{"g:y", "g:x"}));
  EXPECT_FALSE(system->parent_id.has_value());

  // A new version of a current system keeps its systemId.
  book.group.snapshot.connected.systems.push_back(*system);
  book.group.snapshot.document->algebra_systems.push_back(system->reference());
  json::Value again = payload;
  again["system"] = json::to_value(system->reference());
  // The scope is left out because the named system already says which group it belongs to.
  again.erase("scope");
  auto next = make_system(book.group.snapshot, again);
  ASSERT_TRUE(next.has_value()) << next.error().message;
  EXPECT_EQ(next->system_id, system->system_id);
  // The revision keeps the system's identity and names the earlier version as its parent.
  EXPECT_EQ(next->parent_id, system->id);

  auto review = review_system(book.group.snapshot, payload);
  ASSERT_TRUE(review.has_value());
  EXPECT_EQ((*review)["baseDocumentId"], "d1");
  // The review returns the proposal unchanged together with the document it was checked against.
  EXPECT_EQ((*review)["proposal"], payload);

  // A proposal naming the current document is reviewed; one naming another
  // (another notebook's, or an older one) is refused, never echoed.
  json::Value based = payload;
  based["baseDocumentId"] = "d1";
  ASSERT_TRUE(review_system(book.group.snapshot, based).has_value());
  based["baseDocumentId"] = "another notebook's document";
  expect_error(review_system(book.group.snapshot, based), "stale_document", "Review the current notebook.");
  // An explicit null is refused here, although the payload without the key was reviewed above.
  based["baseDocumentId"] = nullptr;
  expect_error(review_system(book.group.snapshot, based), "stale_document", "Review the current notebook.");
}

TEST(ConnectedSystems, Refusals) {
  Book book;
  // Turns item references into the JSON list a payload needs.
  const auto eq = [&](std::initializer_list<ItemRef> refs) {
    json::Value list = json::Value::array();
    for (const ItemRef& r : refs) list.push_back(json::to_value(r));
    return list;
  };
  // Nine copies of one equation. The refusal speaks of the number, so the count is checked before
  // repetition.
  json::Value nine = json::Value::array();
  for (int i = 0; i < 9; ++i) nine.push_back(json::to_value(book.sum));
  // Equations count as the same when the item is the same, whatever the version: s1 paired with
  // another version of s1 is refused as a repetition. An unknown must have no value and no
  // definition, which rules out a, and "x" with "g:x" is one symbol named twice.
  const struct {
    const char* name;
    json::Value equations, unknowns;
    std::string code, message;
  } cases[] = {
      {"not a list", "x", {"x"}, "invalid_data", "The notebook command or stored record is invalid."},
      {"nine equations", nine, {"x"}, "invalid_request", "Choose one to eight equations and unknowns."},
      {"no unknowns", eq({book.sum}), json::Value::array(), "invalid_request", "Choose one to eight equations and unknowns."},
      {"one line twice", eq({book.sum, ItemRef{"s1", "other"}}), {"x"}, "invalid_request",
       "Choose each equation once from this group."},
      {"an order relation", eq({book.order}), {"x"}, "invalid_request", "Choose each equation once from this group."},
      {"no member", eq({ItemRef{"z", "zv"}}), {"x"}, "invalid_request", "Choose a member of this exact group version."},
      {"another group's symbol", eq({book.sum}), {"h:x"}, "invalid_request", "Choose a shared scalar unknown."},
      {"a defined symbol", eq({book.sum}), {"a"}, "invalid_request",
       "Unknowns must be distinct free scalars without supplied values or definitions."},
      {"twice", eq({book.sum}), {"x", "g:x"}, "invalid_request",
       "Unknowns must be distinct free scalars without supplied values or definitions."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(make_system(book.group.snapshot,
                             json::Value{{"scope", kScope}, {"equations", c.equations}, {"unknowns", c.unknowns}}),
                 c.code, c.message);
  }
  // Comes after the table because the rows share this book: once y has a value it can no longer be
  // an unknown.
  book.group.give("y", rational(1));
  expect_error(make_system(book.group.snapshot,
                           json::Value{{"scope", kScope}, {"equations", eq({book.sum})}, {"unknowns", {"y"}}}),
               "invalid_request", "Unknowns must be distinct free scalars without supplied values or definitions.");
  // The named system is not listed by the document, so there is no current version to revise.
  expect_error(make_system(book.group.snapshot, json::Value{{"scope", kScope},
                                                            {"system", {{"systemId", "s"}, {"versionId", "old"}}},
                                                            {"equations", eq({book.sum})},
                                                            {"unknowns", {"x"}}}),
               "invalid_request", "Choose the current system version.");
}

// ---- accepting a group ----

TEST(ConnectedAccept, ANewGroupFromItems) {
  Book book;
  const ItemRef one = book.free_line("l1", "x + y = 3", json::Value{{"kind", "typed"}, {"draftVersionId", "d-1"}});
  const ItemRef two = book.free_line("l2", "b = 2", json::Value{{"kind", "typed"}, {"draftVersionId", "d-2"}});
  const ItemRef three = book.free_line("l3", "f(t) = t*b", json::Value{{"kind", "typed"}, {"draftVersionId", "d-3"}});
  // Choices belong to items by position. An empty choice leaves the role to be inferred, the
  // second line becomes a given value and the third a definition.
  const json::Value payload{
      {"items", {json::to_value(one), json::to_value(two), json::to_value(three)}},
      {"title", " Forces "},
      {"choices", {json::Value::object(), json::Value{{"mode", "given"}}, json::Value{{"mode", "definition"}}}}};
  auto made = prepare_scope(book.group.snapshot, payload);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  const Scope& scope = made->scope;
  EXPECT_EQ(scope.title, "Forces");
  EXPECT_FALSE(scope.parent_id.has_value());
  // Three lines go in but two members come out: b = 2 turns into a given value of the context and
  // makes no line in the group.
  ASSERT_EQ(scope.members.size(), 2u);
  ASSERT_EQ(made->prepared.items.size(), 2u);
  // Lines brought in keep their items: new versions linked to the old ones.
  EXPECT_EQ(made->prepared.items[0].item_id, "l1");
  // The line keeps its item id, and its new version points back to the free version "l1v".
  EXPECT_EQ(made->prepared.items[0].parent_version_id, "l1v");
  EXPECT_EQ(made->prepared.items[0].scope_id, scope.scope_id);
  EXPECT_EQ(made->prepared.selected_item_id, "l3");
  // The sources of the given line are checked too, although the line itself is not kept as a
  // member.
  EXPECT_EQ(made->prepared.source_checks.size(), 3u);
  // Only f is bound to a line. The symbol b has a value but no defining member.
  EXPECT_EQ(scope.bindings, (std::vector<Binding>{{scope.scope_id + ":f", "l3"}}));
  const Context& context = made->context;
  EXPECT_EQ(scope.context_version_id, context.id);
  ASSERT_EQ(context.given_values.size(), 1u);
  EXPECT_EQ(context.given_values[0]["symbolId"], scope.scope_id + ":b");
  EXPECT_EQ(context.given_values[0]["value"], rational(2));
  const json::Value& items = made->review["items"];
  // The review covers all three input lines. Its third entry refers to prepared.items[1], because
  // the given line before it made no item.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["mode"], "given");
  EXPECT_EQ(items[2]["item"], json::to_value(made->prepared.items[1].reference()));
  EXPECT_TRUE(made->review.contains("graph"));

  auto review = review_scope(book.group.snapshot, payload);
  ASSERT_TRUE(review.has_value());
  // The review leaves the symbol mapping unconfirmed; accepting the group asks for the
  // confirmation separately.
  EXPECT_EQ((*review)["mappingRequiresConfirmation"], true);
  EXPECT_EQ((*review)["proposal"], payload);
  EXPECT_EQ((*review)["baseDocumentId"], "d1");
}

TEST(ConnectedAccept, AnExistingGroupAndMappings) {
  Book book;
  const ItemRef line = book.free_line("l1", "t - 1 = 0", json::Value{{"kind", "typed"}, {"draftVersionId", "d-1"}});
  // The mapping turns the t of the line into the group's existing x. A null replaceItem asks for a
  // new item instead of a new version of "l1".
  const json::Value payload{{"scope", kScope},
                            {"items", {json::to_value(line)}},
                            {"choices", {json::Value{{"symbols", {{"t", "x"}}}, {"replaceItem", nullptr}}}}};
  auto made = prepare_scope(book.group.snapshot, payload);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_EQ(made->scope.scope_id, "g");
  // Joining an existing group makes its next version: the id "g" and the title stay, and the scope
  // and the context each name their earlier version as parent.
  EXPECT_EQ(made->scope.parent_id, "gv");
  EXPECT_EQ(made->scope.title, "Group");
  EXPECT_EQ(made->context.parent_id, "c");
  // Five members of the fixture plus the new line.
  ASSERT_EQ(made->scope.members.size(), 6u);
  // replaceItem null: a new item; the mapping makes t the group's x.
  EXPECT_NE(made->prepared.items[0].item_id, "l1");
  std::set<std::string> used;
  for (const auto& [id, role] : meaning(made->prepared.items[0])->roles()) used.insert(id);
  EXPECT_EQ(used, (std::set<std::string>{"g:x"}));
}

TEST(ConnectedAccept, Refusals) {
  Book book;
  const ItemRef line = book.free_line("l1", "x + 1 = 0", json::Value{{"kind", "typed"}, {"draftVersionId", "d-1"}});
  const json::Value items{json::to_value(line)};
  json::Value many = json::Value::array();
  for (int i = 0; i < 33; ++i) many.push_back(json::to_value(line));
  const auto with = [&](json::Value choice) {
    return json::Value{{"items", items}, {"choices", {std::move(choice)}}};
  };
  // The long title has 120 letters and two blanks behind them: its length is taken before
  // trimming. In the last row f is a function in one line and a plain scalar in the other, so the
  // conflict shows only when the lines are read together.
  const struct {
    const char* name;
    json::Value payload;
    std::string code, message;
  } cases[] = {
      {"a stale group", {{"scope", {{"scopeId", "g"}, {"versionId", "old"}}}}, "invalid_request",
       "This algebra group version is unavailable."},
      {"a blank title", {{"title", "   "}, {"items", items}}, "invalid_request",
       "Give the group a title of 1–120 characters."},
      {"a long title", {{"title", std::string(120, 'x') + "  "}, {"items", items}}, "invalid_request",
       "Give the group a title of 1–120 characters."},
      {"33 items", {{"items", many}}, "invalid_request", "Select between one and 32 items."},
      {"a group member", {{"items", {json::to_value(book.sum)}}, {"choices", {json::Value::object()}}},
       "invalid_request", "This item already belongs to a group. Edit it inside that group."},
      {"no batch", {{"batchId", "b"}}, "invalid_request", "Prepare the source for review first."},
      {"missing choices", {{"items", items}}, "invalid_request", "Confirm the role of every line."},
      {"a mode", with({{"mode", "Given"}}), "invalid_request", "Choose a mathematical role."},
      {"keepText", with({{"mode", "keepText"}}), "invalid_request",
       "Retain this line in the draft or accept it separately as text."},
      {"a mapping", with({{"symbols", {{"x", "xx"}}}}), "invalid_request", "Map symbols to one Latin letter."},
      {"a given inequality", with({{"mode", "given"}, {"text", "a < 2"}}), "invalid_request",
       "Use an equality for a given value."},
      {"a given the wrong way", with({{"mode", "given"}, {"text", "2 = a"}}), "invalid_request",
       "Use an equality such as a = 2 for a given value."},
      {"a role conflict", {{"items", {json::to_value(line), json::to_value(line)}},
                           {"choices", {json::Value{{"text", "f(x) = x"}, {"mode", "definition"}},
                                        json::Value{{"text", "f + 1"}}}}},
       "symbol_role_conflict", "Choose one role for f."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(prepare_scope(book.group.snapshot, c.payload), c.code, c.message);
  }
  // A retained line is recorded with its text as it came, and never read.
  auto kept = prepare_scope(book.group.snapshot, with({{"mode", "retainDraft"}}));
  ASSERT_TRUE(kept.has_value()) << kept.error().message;
  EXPECT_EQ(kept->review["items"][0], (json::Value{{"index", 0}, {"mode", "retainDraft"}, {"text", "x + 1 = 0"}}));
  // The retained line adds no member, so the prepared group is empty and still no error.
  EXPECT_TRUE(kept->scope.members.empty());
}

TEST(ConnectedAccept, GivenValuesCarriedAndReplaced) {
  Book book;
  // An earlier context in which a = 2 belongs to a loose scope. Two free lines will point at it,
  // and their given value has to follow them into the new group.
  Context previous;
  previous.id = "pc";
  previous.scope_id = "loose";
  previous.given_values = {json::Value{{"symbolId", "loose:a"}, {"value", rational(2)}, {"sources", json::Value::array()}}};
  book.group.snapshot.contexts.push_back(previous);
  ItemRef one = book.free_line("l1", "a + 1", json::Value{{"kind", "typed"}, {"draftVersionId", "d-1"}});
  // back() is the line just added, so this has to come right after its free_line call.
  book.group.snapshot.items.edit().back().context_version_id = "pc";
  ItemRef two = book.free_line("l2", "a*2", json::Value{{"kind", "typed"}, {"draftVersionId", "d-2"}});
  book.group.snapshot.items.edit().back().context_version_id = "pc";
  const json::Value both{json::to_value(one), json::to_value(two)};
  auto made = prepare_scope(book.group.snapshot,
                            json::Value{{"items", both}, {"choices", {json::Value::object(), json::Value::object()}}});
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // Both lines bring the same value of a, so it is stored once, under the new group's symbol.
  ASSERT_EQ(made->context.given_values.size(), 1u);
  EXPECT_EQ(made->context.given_values[0]["symbolId"], made->scope.scope_id + ":a");

  // Changes the context "pc" to a = 3, while the copy made next starts from the untouched local
  // and still holds 2. The last line is then moved to that copy, so the first line brings 3, the
  // second brings 2, and the values clash.
  book.group.snapshot.contexts.edit().back().given_values[0]["value"] = rational(3);
  Context other = previous;
  other.id = "pc2";
  book.group.snapshot.contexts.push_back(other);
  book.group.snapshot.items.edit().back().context_version_id = "pc2";
  auto differ = prepare_scope(book.group.snapshot,
                              json::Value{{"items", both}, {"choices", {json::Value::object(), json::Value::object()}}});
  expect_error(differ, "conflicting_given", "The selected items give different values to a.");

  // A given line for a symbol that has a value needs a confirmed replacement.
  const json::Value given{json::to_value(one)};
  json::Value payload{{"items", given}, {"choices", {json::Value{{"mode", "given"}, {"text", "y = 5"}}}}};
  Book grouped;
  // In this group y already has the value 2, so a given line y = 5 would overwrite it.
  grouped.group.give("y", rational(2));
  payload["scope"] = kScope;
  const ItemRef own = grouped.free_line("l1", "y = 5", json::Value{{"kind", "typed"}, {"draftVersionId", "d"}});
  payload["items"] = json::Value{json::to_value(own)};
  payload["choices"][0]["replaceItem"] = nullptr;
  expect_error(prepare_scope(grouped.group.snapshot, payload), "conflicting_given",
               "This symbol already has a given value. Confirm replacement in this line's review.");
  // The confirmation is stored in the choice of the line concerned and covers that line only.
  payload["choices"][0]["replaceGiven"] = true;
  auto replaced = prepare_scope(grouped.group.snapshot, payload);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  EXPECT_EQ(replaced->context.given_values.back()["value"], rational(5));
}

TEST(ConnectedPrepare, AcceptScopeAndContextAndSystemEdits) {
  Book book;
  const ItemRef line = book.free_line("l1", "x + 1 = 0", json::Value{{"kind", "typed"}, {"draftVersionId", "d-1"}});
  const auto run = [&](std::string_view action, json::Value payload) {
    payload["baseDocumentId"] = "d1";
    return prepare(action, json::Value{{"payload", std::move(payload)}}, book.group.snapshot);
  };
  const json::Value proposal{{"scope", kScope}, {"items", {json::to_value(line)}}, {"choices", {json::Value::object()}}};
  // Only the JSON value true confirms the mapping. The text "true", the number 1 and null all
  // count as unconfirmed.
  for (const json::Value& confirmation : {json::Value("true"), json::Value(1), json::Value(nullptr)}) {
    json::Value p = proposal;
    p["mappingConfirmed"] = confirmation;
    expect_error(run("accept_algebra_scope", p), "invalid_request", "Confirm the shared-symbol mapping before connecting.");
  }
  json::Value confirmed = proposal;
  confirmed["mappingConfirmed"] = true;
  // Set so that the accepted document can be seen to drop it.
  book.group.snapshot.document->review_batch_id = "old-batch";
  // A line outside the group is not replaced into it: it joins as a new line.
  expect_error(run("accept_algebra_scope", confirmed), "invalid_request", "Replace an item in the selected group.");
  confirmed["choices"][0]["replaceItem"] = nullptr;
  auto accepted = run("accept_algebra_scope", confirmed);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
  const Document& d = *accepted->document;
  EXPECT_FALSE(d.review_batch_id.has_value());
  // The new version takes the place of "gv" in the document's list, unlike a branch, which is
  // listed beside its origin.
  EXPECT_EQ(d.algebra_scopes, (std::vector<ScopeRef>{accepted->connected.scopes.front().reference()}));
  ASSERT_TRUE(accepted->selected_item_id.has_value());
  EXPECT_NE(*accepted->selected_item_id, "l1");
  // The new line is added as the last member and becomes the selection.
  EXPECT_EQ(accepted->connected.scopes.front().members.back().item_id, *accepted->selected_item_id);

  // The accepted edit was only prepared and the snapshot did not change, so "gv" and "d1" are
  // still current for this call and the next ones.
  auto context = run("set_algebra_context",
                     json::Value{{"scope", kScope},
                                 {"givenValues", {json::Value{{"symbolId", "x"}, {"value", rational(1)}, {"sources", {"s"}}}}},
                                 {"assumptions", {json::to_value(book.order)}}});
  ASSERT_TRUE(context.has_value()) << context.error().message;
  EXPECT_EQ(context->contexts.size(), 1u);
  // The sources of a given value are passed on for checking, one list for each value.
  EXPECT_EQ(context->source_checks, (std::vector<std::vector<json::Value>>{{"s"}}));
  EXPECT_FALSE(context->connected.selection.has_value());
  // No assumption is involved here: the member x <= 3 alone rules out the complex domain.
  expect_error(run("set_algebra_context", json::Value{{"scope", kScope}, {"domain", "complex"}}), "invalid_request",
               "Order relations require the real domain.");
  // The symbol a is defined by the line a := 2, and a second value for it could contradict that
  // definition.
  expect_error(run("set_algebra_context",
                   json::Value{{"scope", kScope},
                               {"givenValues", {json::Value{{"symbolId", "a"}, {"value", rational(1)}}}}}),
               "conflicting_binding", "A symbol cannot have both a given value and a definition or function role.");

  auto system = run("accept_algebra_system",
                    json::Value{{"scope", kScope},
                                {"equations", {json::to_value(book.sum), json::to_value(book.difference)}},
                                {"unknowns", {"x", "y"}}});
  ASSERT_TRUE(system.has_value()) << system.error().message;
  const System& made = system->connected.systems.front();
  EXPECT_EQ(system->document->algebra_systems, (std::vector<SystemRef>{made.reference()}));
  // A new system is selected by its own id, with the item left null.
  EXPECT_EQ(*system->connected.selection,
            (json::Value{{"itemId", nullptr}, {"scopeId", "g"}, {"systemId", made.system_id}}));

  // Removing a member line makes a group version without it.
  auto removed = run("remove_math_item", json::Value{{"scope", kScope}, {"item", json::to_value(book.product)}});
  ASSERT_TRUE(removed.has_value()) << removed.error().message;
  // One fewer than the five members of the fixture. The line leaves the document's list of items
  // as well.
  EXPECT_EQ(removed->connected.scopes.front().members.size(), 4u);
  EXPECT_EQ(removed->document->items.size(), book.group.snapshot.document->items.size() - 1);
}

TEST(ConnectedPrepare, WorkingStep) {
  Book book;
  const auto run = [&](json::Value payload) {
    payload["baseDocumentId"] = "d1";
    payload["scope"] = kScope;
    return prepare("append_working_step", json::Value{{"payload", std::move(payload)}}, book.group.snapshot);
  };
  // The conclusion y*x equals the line's x*y, so the identity check succeeds. A relation that is
  // not text, here 7, is replaced by the default.
  auto step = run(json::Value{{"item", json::to_value(book.product)}, {"conclusion", "y*x"}, {"relation", 7}});
  ASSERT_TRUE(step.has_value()) << step.error().message;
  ASSERT_EQ(step->steps.size(), 1u);
  const Step& s = step->steps.front();
  EXPECT_EQ(s.relation, "evaluates");
  EXPECT_EQ(s.conclusion, (json::Value{{"kind", "result"}, {"value", "y*x"}}));
  EXPECT_EQ(s.context_version_id, "c");
  // The step refers to its evidence by id, so both records have to be prepared in the same edit.
  EXPECT_EQ(s.evidence_ids, (std::vector<std::string>{step->evidence.front()["id"].get<std::string>()}));
  EXPECT_EQ((*s.algebra)["operation"], (json::Value{{"id", "check_identity"}, {"version", 1}}));
  EXPECT_EQ((*s.algebra)["arguments"], (json::Value{{"conclusion", "y*x"}}));
  EXPECT_EQ(step->evidence.front()["outcome"], "established");
  EXPECT_EQ(step->document->working_step_ids, (std::vector<std::string>{s.id}));

  // The earlier step was never written back to the snapshot, so the list starts empty and now
  // holds exactly 100 ids. One more would exceed the limit.
  for (int i = 0; i < 100; ++i) book.group.snapshot.document->working_step_ids.push_back("w" + std::to_string(i));
  expect_error(run(json::Value{{"item", json::to_value(book.product)}, {"conclusion", "y*x"}}), "document_limit",
               "Use at most 100 items, 100 steps, eight groups and eight systems.");
  // With 99 ids left, the new step brings the list to exactly 100, which is allowed.
  book.group.snapshot.document->working_step_ids.pop_back();
  step = run(json::Value{{"item", json::to_value(book.product)}, {"conclusion", "y*x"}});
  ASSERT_TRUE(step.has_value()) << step.error().message;
  EXPECT_EQ(step->document->working_step_ids.size(), 100u);
}

}  // namespace
}  // namespace lumaro::foundation::connected::review
