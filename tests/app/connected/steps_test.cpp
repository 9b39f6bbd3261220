/*
 * The tests check the steps that prepare a group's lines for algebra and for review. Meanings
 * become polynomial forms that carry their nonzero conditions, with one shared budget counting the
 * work, while member_meanings first expands the lines through a Resolver. The branch functions
 * carry equations, assumptions and unknowns over to a branch by a map of names, and raw_inputs
 * turns references to stored lines back into editable input. These steps answer for a list as a
 * whole, so one bad entry refuses it.
 */
#include <gtest/gtest.h>

#include "app/foundation/connected/operations/forms.hpp"
#include "app/foundation/connected/review/steps.hpp"
#include "tests/app/connected/fixture.hpp"

namespace lumaro::foundation::connected {
namespace {

using namespace connected::testing;
using algebra::polynomial::Form;
using algebra::polynomial::Poly;

// Same "code: message" shape for the errors below, so code and wording are checked together.
std::string failure(const model::AppError& error) { return error.code + ": " + error.message; }

TEST(ConnectedSteps, StatementFormsCarryEveryCondition) {
  algebra::Budget budget = algebra::Budget::default_();
  // One statement of each shape: a relation, a function whose body divides by its parameter, and a
  // scalar definition.
  const std::vector<M> statements = {M::Relation{"eq", sym("a"), sym("b")},
                                     function("i1", "f", divide(num(1), bound("i1", "x"))), define("c", num(4))};
  // This condition comes from the caller, not from a statement, and has to appear on the forms as
  // well as their own.
  const std::vector<Poly> conditions = {Poly::symbol("g:y")};
  const auto forms = operations::statement_forms(statements, budget, conditions);
  ASSERT_TRUE(forms) << failure(forms.error());
  ASSERT_EQ(forms->size(), 3u);
  // a = b is the form of a − b; the function's form is its body's, 1/x with x ≠ 0.
  EXPECT_EQ(Form::latex((*forms)[0]), "-b + a");
  EXPECT_EQ((*forms)[0].conditions, conditions);
  // The function adds its own divisor x, under the key of the bound parameter, to the caller's y.
  // The vectors are compared whole, so the order counts too.
  EXPECT_EQ((*forms)[1].conditions, (std::vector<Poly>{Poly::symbol("i1:bound:x"), Poly::symbol("g:y")}));
  // A definition gives the form of its right side, 4, and not that of c - 4.
  EXPECT_EQ(Form::latex((*forms)[2]), "4");

  // The work counter is saved here to show that an empty list returns an empty answer and charges
  // nothing, even with a condition passed in.
  const std::uint64_t work = budget.work;
  const auto none = operations::statement_forms({}, budget, conditions);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(budget.work, work);

  // A zero condition cannot be required.
  const auto zero = operations::statement_forms(statements, budget, {Poly{}});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().code, "undefined_expression");
}

TEST(ConnectedSteps, AssumptionFormsAndOrderRelations) {
  algebra::Budget budget = algebra::Budget::default_();
  const auto pairs = operations::assumption_forms({M::Relation{"gt", sym("x"), num(1)}}, budget);
  ASSERT_TRUE(pairs);
  ASSERT_EQ(pairs->size(), 1u);
  // The operator is kept beside the form, because x - 1 alone no longer tells whether it is
  // greater than, equal to or different from zero.
  EXPECT_EQ((*pairs)[0].op, "gt");
  EXPECT_EQ(Form::latex((*pairs)[0].form), "x - 1");
  // The first entry is a proper relation, but the sum after it is not, and the whole list is
  // refused.
  const auto refused =
      operations::assumption_forms({M::Relation{"gt", sym("x"), num(0)}, expression(add({sym("x"), num(1)}))}, budget);
  ASSERT_FALSE(refused);
  EXPECT_EQ(failure(refused.error()), "invalid_request: Assumptions must be relations.");

  // None of these orders its sides: "eq" and "ne" do not count, nor do a plain expression or a
  // definition.
  const std::vector<M> equalities = {M::Relation{"eq", sym("x"), num(0)}, M::Relation{"ne", sym("x"), num(1)},
                                     expression(sym("x")), define("a", num(1))};
  EXPECT_FALSE(operations::order_relations(equalities, equalities));
  // One "le" in either list is enough, whether the other list holds statements or is empty.
  EXPECT_TRUE(operations::order_relations(equalities, {M::Relation{"le", sym("x"), num(0)}}));
  EXPECT_TRUE(operations::order_relations({M::Relation{"le", sym("x"), num(0)}}, {}));
}

TEST(ConnectedSteps, MemberMeaningsStopAtTheFirstFailure) {
  Group group;
  const ItemRef a = group.line("i1", define("a", num(2)));
  const ItemRef use = group.line("i2", expression(add({sym("a"), num(1)})));
  group.bind("a", "i1");
  algebra::Budget budget = algebra::Budget::default_();
  operations::Resolver resolver(group.snapshot, group.scope(), group.context(), budget);
  // The answers follow the order asked for, so the first belongs to the line that uses a, although
  // a's own line comes second.
  const auto meanings = operations::member_meanings({use, a}, resolver);
  ASSERT_TRUE(meanings) << failure(meanings.error());
  EXPECT_EQ(json::write((*meanings)[0].json_value()), json::write(expression(add({num(2), num(1)})).json_value()));
  // The first reference resolves as before; i9 is not in the group, and its error replaces the
  // whole answer.
  const auto missing = operations::member_meanings({use, ItemRef{"i9", "i9v"}}, resolver);
  ASSERT_FALSE(missing);
  EXPECT_EQ(failure(missing.error()), "invalid_request: Choose a member of this exact group version.");
}

TEST(ConnectedSteps, BranchCounterparts) {
  // Maps item ids of the original group to those of the branch; version ids play no part in it.
  const review::NameMap members{{"i1", "j1"}, {"i2", "j2"}};
  const std::vector<ItemRef> branch{{"j1", "first"}, {"j2", "j2v"}, {"j1", "second"}};
  // The result follows the order of the equations, not of the branch: i2 leads to j2 and its
  // version j2v, then i1 leads to j1.
  const auto equations = review::branch_equations({{"i2", "i2v"}, {"i1", "i1v"}}, members, branch);
  ASSERT_TRUE(equations);
  // Of two branch members with the mapped itemId, the first is taken.
  EXPECT_EQ(*equations, (std::vector<ItemRef>{{"j2", "j2v"}, {"j1", "first"}}));
  // The map has no entry for i3. The next check has an entry, i2 to j2, but no such member in the
  // branch; both gaps give the same refusal.
  EXPECT_EQ(failure(review::branch_equations({{"i3", "i3v"}}, members, branch).error()),
            "invalid_request: Review the incomplete system before branching.");
  EXPECT_EQ(failure(review::branch_equations({{"i2", "i2v"}}, members, {{"j1", "x"}}).error()),
            "invalid_request: Review the incomplete system before branching.");
  EXPECT_EQ(failure(review::branch_assumptions({{"i3", "i3v"}}, members, branch).error()),
            "invalid_request: The branch assumption is unavailable.");
  // The version "old" is not compared: i1 maps to j1, and the branch supplies the version.
  EXPECT_EQ(*review::branch_assumptions({{"i1", "old"}}, members, branch), (std::vector<ItemRef>{{"j1", "first"}}));

  const auto unknowns = review::branch_unknowns({"g:x", "g:y"}, {{"g:x", "h:x"}, {"g:y", "h:y"}});
  ASSERT_TRUE(unknowns);
  EXPECT_EQ(*unknowns, (std::vector<std::string>{"h:x", "h:y"}));
  // An unknown without an entry in the map is refused and not passed on under its old name.
  EXPECT_EQ(failure(review::branch_unknowns({"g:z"}, {{"g:x", "h:x"}}).error()),
            "invalid_request: Review the incomplete system before branching.");
}

TEST(ConnectedSteps, RawGroupInputs) {
  Group group;
  const ItemRef line = group.line("i1", define("a", num(2)));
  group.snapshot.items.edit()[0].authored_text = "a = 2";
  group.snapshot.items.edit()[0].sources = {json::Value{{"kind", "typed"}, {"draftVersionId", "d1"}}};
  // Names the group's own context, which raw_inputs has to return in full as previousContext.
  group.snapshot.items.edit()[0].context_version_id = "c";
  const ItemRef loose = group.line("i2", define("b", num(3)));
  // The second line now claims a scope that is not this group's, and its previousContext comes
  // back null without failing the list.
  group.snapshot.items.edit()[1].scope_id = "other";

  const auto inputs = review::raw_inputs(json::Value::array({json::to_value(line), json::to_value(loose)}), group.snapshot);
  ASSERT_TRUE(inputs) << failure(inputs.error());
  ASSERT_EQ(inputs->size(), 2u);
  EXPECT_EQ((*inputs)[0]["text"], "a = 2");
  EXPECT_EQ((*inputs)[0]["scopeId"], "g");
  // The reference asked for comes back as replaceItem, so the input still says which exact version
  // it stands for.
  EXPECT_EQ((*inputs)[0]["replaceItem"], json::to_value(line));
  EXPECT_EQ((*inputs)[0]["sources"], group.snapshot.items[0].to_value()["sources"]);
  EXPECT_EQ((*inputs)[0]["previousContext"], group.context().to_value());
  EXPECT_TRUE((*inputs)[1]["previousContext"].is_null());

  // The item id exists but the version does not, and that alone makes the reference stale.
  const auto absent = review::raw_inputs(json::Value::array({json::Value{{"itemId", "i1"}, {"versionId", "gone"}}}),
                                         group.snapshot);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().code, "stale_item");

  // A line of a group the document lists is edited inside that group; once
  // the group has left the document it can be taken again.
  group.snapshot.document = Document{};
  // The line's scope is "g", so listing g in the document is what blocks it. Listing only h
  // further down frees the same unchanged line.
  group.snapshot.document->algebra_scopes = {ScopeRef{"g", "gv"}};
  EXPECT_EQ(failure(review::raw_inputs(json::Value::array({json::to_value(line)}), group.snapshot).error()),
            "invalid_request: This item already belongs to a group. Edit it inside that group.");
  group.snapshot.document->algebra_scopes = {ScopeRef{"h", "hv"}};
  EXPECT_TRUE(review::raw_inputs(json::Value::array({json::to_value(line)}), group.snapshot));
}

}  // namespace
}  // namespace lumaro::foundation::connected
