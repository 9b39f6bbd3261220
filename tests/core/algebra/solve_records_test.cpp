// The JSON records of solving, identities and transformations, and the JSON
// and LaTeX of forms.
#include <gtest/gtest.h>

#include "core/algebra/form.hpp"
#include "core/algebra/meaning.hpp"
#include "core/algebra/solve/solve.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra {
namespace {

using namespace trees;
using polynomial::Form;
using polynomial::Poly;

// Uses its own budget for the conversion. A failure is recorded with EXPECT because ASSERT cannot
// be used in a function that returns a value; the test then goes on with an empty Form.
Form form(const scalar::Expr& e) {
  Budget b = Budget::default_();
  auto r = Form::from_expr(e, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : Form{};
}

// The scalar JSON for 0, which condition records carry as their right side.
json::Value zero() { return scalar::Expr(scalar::Expr::Rational{q(0)}).json_value(); }

TEST(FormJson, ConditionsValueAndLatex) {
  // The denominator of 1/(x - 1) leaves one condition, x - 1 not equal to 0, which the record must
  // hold as notation, operator and both sides.
  const Form f = form(div(num(1), add(x(), num(-1))));
  const json::Value conditions = Form::conditions_json(f);
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions[0]["notation"], "x - 1 \\ne 0");
  EXPECT_EQ(conditions[0]["operator"], "ne");
  EXPECT_EQ(conditions[0]["right"], zero());
  EXPECT_EQ(conditions[0]["left"], Poly::expr(f.conditions[0]).json_value());
  EXPECT_EQ(Form::latex(f), Form::expr(f).render(0));

  // The wrapped value must repeat the same LaTeX and conditions as the separate functions, so a
  // change to one of them has to show in both places.
  const json::Value v = Form::value(f);
  EXPECT_EQ(v["kind"], "expression");
  EXPECT_EQ(v["notation"], Form::latex(f));
  EXPECT_EQ(v["conditions"], conditions);
  EXPECT_EQ(v["meaning"]["family"], (json::Value{{"id", "scalar-v1"}, {"version", 2}}));
  EXPECT_EQ(v["meaning"]["payload"], Meaning(Meaning::Expression{Form::expr(f)}).json_value());
  // A form without a denominator gives an empty array rather than a null.
  EXPECT_EQ(Form::conditions_json(form(x())), json::Value::array());
}

TEST(SolveRecords, Guard) {
  // The operator is a parameter, so one polynomial serves both the "y = 0" and the "y \ne 0"
  // guard. The notation shows the symbol without its "s:" prefix.
  const json::Value g = solve::guard(Poly::symbol("s:y"), "eq");
  EXPECT_EQ(g["notation"], "y = 0");
  EXPECT_EQ(g["operator"], "eq");
  EXPECT_EQ(g["left"], y().json_value());
  EXPECT_EQ(g["right"], zero());
  EXPECT_EQ(solve::guard(Poly::symbol("s:y"), "ne")["notation"], "y \\ne 0");
}

TEST(SolveRecords, SolutionsRecord) {
  Budget b = Budget::default_();
  // The form is read as "equals zero", so x^2 - 4 stands for x^2 = 4. The false argument selects
  // the real domain.
  json::Value r = solve::solve(form(add(pow(x(), 2), num(-4))), "s:x", false, b).value();
  EXPECT_EQ(r["kind"], "solutions");
  EXPECT_EQ(r["targetSymbolId"], "s:x");
  EXPECT_EQ(r["set"], "finite");
  EXPECT_EQ(r["domain"]["domain"], "real");
  EXPECT_EQ(r["verification"],
            "Exact substitution in the original rational expression and every definedness condition.");
  ASSERT_EQ(r["values"].size(), 2u);
  // Roots come in ascending order, so -2 is first; each of the two is simple.
  EXPECT_EQ(r["values"][0]["notation"], "-2");
  EXPECT_EQ(r["values"][0]["multiplicity"], 1u);
  EXPECT_EQ(r["values"][0]["exact"], exact::Exact::of(q(-2)).json_value());

  // (x^2 - 1)/(x - 1) - 2: the root 1 is dropped; the condition shows twice.
  const Form quotient = form(add(div(add(pow(x(), 2), num(-1)), add(x(), num(-1))), num(-2)));
  r = solve::solve(quotient, "s:x", true, b).value();
  // With no root left, the set is named "empty" and the values are still present as an empty
  // array.
  EXPECT_EQ(r["set"], "empty");
  EXPECT_EQ(r["values"], json::Value::array());
  EXPECT_EQ(r["domain"]["domain"], "complex");
  // The same condition list appears under the domain's restrictions and at the top level, and both
  // must match the form's own list.
  EXPECT_EQ(r["domain"]["restrictions"], Form::conditions_json(quotient));
  EXPECT_EQ(r["conditions"], Form::conditions_json(quotient));
  // A zero form holds wherever it is defined, so the set is "domain" instead of a list of roots.
  EXPECT_EQ(solve::solve(form(num(0)), "s:x", false, b).value()["set"], "domain");
  // A second symbol besides the target is refused, and so is x^3, although its root 0 is plain to
  // see: the limit is on degree, not on difficulty.
  EXPECT_EQ(solve::solve(form(add(x(), y())), "s:x", false, b).error().code, "needs_context");
  EXPECT_EQ(solve::solve(form(pow(x(), 3)), "s:x", false, b).error().code, "degree_unavailable");
}

TEST(SolveRecords, IdentityRecord) {
  Budget b = Budget::default_();
  const Form quotient = form(div(add(pow(x(), 2), num(-1)), add(x(), num(-1))));
  // The quotient reduces to x + 1, so both sides print alike, but the cancelled factor survives as
  // the condition x - 1 not equal to 0. That is why the claim speaks only of the common domain.
  json::Value r = solve::identity(quotient, form(add(x(), num(1))), b).value();
  EXPECT_EQ(r["kind"], "identity");
  EXPECT_EQ(r["equal"], true);
  EXPECT_EQ(r["method"], "polynomialIdentity");
  EXPECT_EQ(r["claim"], "equalOnCommonDefinedDomain");
  EXPECT_EQ(r["notation"], "x + 1 = x + 1");
  ASSERT_EQ(r["conditions"].size(), 1u);
  EXPECT_EQ(r["conditions"][0]["notation"], "x - 1 \\ne 0");
  // x^2 and 2x agree at 0 and 2 but are not the same polynomial. The outcome is an ordinary record
  // with equal set to false, not an error.
  EXPECT_EQ(solve::identity(form(pow(x(), 2)), form(mul(num(2), x())), b).value()["equal"], false);
}

Meaning relation(std::string op, scalar::Expr left, scalar::Expr right) {
  return Meaning(Meaning::Relation{std::move(op), std::move(left), std::move(right)});
}

// Follows the path from one case to the transformed relation, the part most checks below compare.
json::Value payload(const json::Value& one_case) { return one_case["result"]["meaning"]["payload"]; }

TEST(SolveRecords, TransformCases) {
  Budget b = Budget::default_();
  const Meaning less = relation("lt", x(), num(3));

  // A constant factor has a known sign, so there is one case, yet its condition "2 > 0" is still
  // written out. The products stay unevaluated: x < 3 becomes x * 2 < 3 * 2.
  json::Value r = solve::transform(less, "multiply_both_sides", num(2), b).value();
  EXPECT_EQ(r["kind"], "cases");
  EXPECT_EQ(r["exhaustive"], true);
  EXPECT_EQ(r["conditions"], json::Value::array());
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["conditions"][0]["notation"], "2 > 0");
  EXPECT_EQ(r["cases"][0]["retainsOriginal"], false);
  EXPECT_EQ(payload(r["cases"][0]), relation("lt", mul(x(), num(2)), mul(num(3), num(2))).json_value());
  EXPECT_EQ(r["cases"][0]["result"]["kind"], "expression");

  // A negative factor turns the relation round: the condition is -1 < 0 and "lt" becomes "gt".
  r = solve::transform(less, "multiply_both_sides", num(-1), b).value();
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["conditions"][0]["operator"], "lt");
  EXPECT_EQ(payload(r["cases"][0])["operator"], "gt");

  // Multiplying by 0 would turn x < 3 into 0 < 0 and lose the relation, so the case keeps the
  // original.
  r = solve::transform(less, "multiply_both_sides", num(0), b).value();
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["retainsOriginal"], true);
  EXPECT_EQ(payload(r["cases"][0]), less.json_value());

  // The sign of y does not matter for an equality, only whether y is zero. The result is two
  // cases: divide when y is not 0, keep the original when it is.
  r = solve::transform(relation("eq", x(), num(3)), "divide_both_sides", y(), b).value();
  ASSERT_EQ(r["cases"].size(), 2u);
  EXPECT_EQ(r["cases"][0]["conditions"][0]["notation"], "y \\ne 0");
  EXPECT_EQ(payload(r["cases"][0]), relation("eq", div(x(), y()), div(num(3), y())).json_value());
  EXPECT_EQ(r["cases"][1]["conditions"][0]["notation"], "y = 0");
  EXPECT_EQ(r["cases"][1]["retainsOriginal"], true);
  EXPECT_EQ(payload(r["cases"][1]), relation("eq", x(), num(3)).json_value());

  // For an order relation the sign of y matters too, so there are three cases: "le" is kept in the
  // first, reversed to "ge" in the second, and the third retains the original.
  r = solve::transform(relation("le", x(), num(3)), "multiply_both_sides", y(), b).value();
  ASSERT_EQ(r["cases"].size(), 3u);
  EXPECT_EQ(payload(r["cases"][0])["operator"], "le");
  EXPECT_EQ(payload(r["cases"][1])["operator"], "ge");
  EXPECT_EQ(r["cases"][2]["retainsOriginal"], true);

  r = solve::transform(less, "add_both_sides", y(), b).value();
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["conditions"], json::Value::array());
  // Adding a term needs no split by sign, so the retainsOriginal key is missing altogether,
  // whereas the multiplication by 2 above carries it as false.
  EXPECT_FALSE(r["cases"][0].contains("retainsOriginal"));
  EXPECT_EQ(payload(r["cases"][0]), relation("lt", add(x(), y()), add(num(3), y())).json_value());
  EXPECT_EQ(r["cases"][0]["result"]["notation"], "x + y < 3 + y");

  // The term's own conditions head the record.
  r = solve::transform(less, "multiply_both_sides", div(num(1), y()), b).value();
  // The condition belongs to the term 1/y itself and not to one sign of it, so it sits on the
  // record rather than inside a case.
  ASSERT_EQ(r["conditions"].size(), 1u);
  EXPECT_EQ(r["conditions"][0]["notation"], "y \\ne 0");

  // A bare expression has no two sides to change, so it is refused with an error instead of an
  // empty list of cases.
  auto refused = solve::transform(Meaning(Meaning::Expression{x()}), "add_both_sides", y(), b);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "relation_required");
  EXPECT_EQ(refused.error().message, "Select a relation for this transformation.");
}

}  // namespace
}  // namespace lumaro::algebra

namespace lumaro::algebra {
namespace {

TEST(SolveRecords, InequalityRecord) {
  Budget b = Budget::default_();
  // (x + 2)/(x - 1) >= 0 with the condition x - 1.
  const Form ratio = form(div(add(x(), num(2)), add(x(), num(-1))));
  json::Value r = solve::inequality(ratio, "ge", "s:x", {}, b).value();
  EXPECT_EQ(r["kind"], "intervals");
  EXPECT_EQ(r["targetSymbolId"], "s:x");
  EXPECT_EQ(r["method"], "exactSignDecomposition");
  // The sign is positive at -3 (-1/-4), negative at 0 (2/-1) and positive at 2 (4/1). The zero -2
  // is included by "ge", while 1 stays open because the quotient is undefined there.
  EXPECT_EQ(r["notation"], "(-\\infty, -2] \\cup (1, \\infty)");
  EXPECT_EQ(r["conditions"], Form::conditions_json(ratio));
  // The direct call gets its own budget, so the comparison does not depend on what the record call
  // did with b.
  Budget again = Budget::default_();
  EXPECT_EQ(r["intervals"], exact::json_value(solve::intervals(ratio, "ge", "s:x", {}, again).value()));

  // x^2 + 1 is never negative, so the notation is the empty-set sign and the interval list is an
  // empty array.
  r = solve::inequality(form(add(pow(x(), 2), num(1))), "lt", "s:x", {}, b).value();
  EXPECT_EQ(r["notation"], "\\varnothing");
  EXPECT_EQ(r["intervals"], json::Value::array());
  EXPECT_EQ(solve::inequality(form(pow(x(), 3)), "gt", "s:x", {}, b).error().code, "degree_unavailable");
}

}  // namespace
}  // namespace lumaro::algebra
