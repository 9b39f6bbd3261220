/*
 * Checks how a linear equation with a parameter is split into cases and how assumptions about the
 * parameter prune them. linear_cases turns a form a·x + b into a JSON record of cases, and
 * restrict removes from such a record, in place, the cases that contradict the assumptions or the
 * record's own conditions. The first half runs restrict on records built by hand with plain string
 * results, and tests the list behind restrict_cases::add on its own; the second half builds real
 * records and at the end passes one through both steps.
 */
#include "core/algebra/solve/cases.hpp"

#include <gtest/gtest.h>

#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::solve {
namespace {

using namespace trees;
using polynomial::Form;
using polynomial::Poly;

// Converts on a budget of its own, so building the inputs never charges the budget a test is
// watching. The result is taken unchecked: pass only trees that have a form.
Form f(const scalar::Expr& e) {
  Budget b = Budget::default_();
  return Form::from_expr(e, b).value();
}

scalar::Expr m() { return var("s:m"); }

// A condition object "left op 0" as the solvers write it (the notation is not read).
json::Value condition(const scalar::Expr& left, std::string op) {
  json::Value c = json::Value::object();
  c["left"] = left.json_value();
  c["right"] = num(0).json_value();
  c["operator"] = std::move(op);
  return c;
}

json::Value case_of(std::vector<json::Value> conditions, std::string tag) {
  json::Value c = json::Value::object();
  c["conditions"] = conditions;
  c["result"] = std::move(tag);
  return c;
}

// The record of (m − 1)x − (m + 2) = 0: the regular case and the two degenerate ones.
json::Value parametric_record() {
  // The line is a·x + b = 0 with a = m − 1 and b = −m − 2. The "domain" case needs m = 1 and m =
  // −2 at once, yet restrict without assumptions keeps it: two different polynomials are not
  // solved together.
  const scalar::Expr a = add(m(), num(-1));
  const scalar::Expr b = add(neg(m()), num(-2));
  json::Value record = json::Value::object();
  record["kind"] = "cases";
  record["conditions"] = json::Value::array();
  record["cases"] = json::Value::array({case_of({condition(a, "ne")}, "regular"),
                                        case_of({condition(a, "eq"), condition(b, "eq")}, "domain"),
                                        case_of({condition(a, "eq"), condition(b, "ne")}, "empty")});
  return record;
}

std::vector<std::string> kept(const json::Value& record) {
  std::vector<std::string> out;
  for (const auto& c : record["cases"]) out.push_back(c["result"].get<std::string>());
  return out;
}

TEST(RestrictCases, AnAssumptionRemovesTheCasesItContradicts) {
  Budget b = Budget::default_();
  json::Value record = parametric_record();
  ASSERT_TRUE(restrict(record, {{f(add(m(), num(-1))), "ne"}}, b).has_value());
  EXPECT_EQ(kept(record), std::vector<std::string>{"regular"});
  EXPECT_FALSE(record.contains("admissibleDomain"));
  EXPECT_EQ(record["kind"], "cases");

  json::Value untouched = parametric_record();
  ASSERT_TRUE(restrict(untouched, {}, b).has_value());
  EXPECT_EQ(kept(untouched), (std::vector<std::string>{"regular", "domain", "empty"}));
}

// Each polynomial is stored divided by its first coefficient, so that multiples meet in one entry,
// and a negative divisor turns the relation round. The answer of add is whether the relations can
// still hold together.
TEST(RestrictCases, MultiplesShareOneEntryAndSignsFlip) {
  Budget b = Budget::default_();
  restrict_cases::Restrictions list;
  // 2m − 2 > 0 divided by −2 is 1 − m < 0, and m − 1 > 0 divided by −1 is the same, so the second
  // call adds no entry. The last call asks for 1 − m > 0 and contradicts it.
  EXPECT_TRUE(restrict_cases::add(list, f(add(mul(num(2), m()), num(-2))), "gt", b).value());
  EXPECT_TRUE(restrict_cases::add(list, f(add(m(), num(-1))), "gt", b).value());
  ASSERT_EQ(list.size(), 1u);
  // The entry is 1 − m (constant term first, scaled to 1), so "> 0" became "< 0".
  Poly one_minus_m = Poly::one();
  one_minus_m.terms.emplace(polynomial::Monomial{{"s:m", 1}}, q(-1));
  EXPECT_EQ(list[0].first, one_minus_m);
  EXPECT_EQ(list[0].second, 1);
  EXPECT_FALSE(restrict_cases::add(list, f(add(num(1), neg(m()))), "gt", b).value());
}

TEST(RestrictCases, ConstantsAndContradictoryAssumptions) {
  Budget b = Budget::default_();
  restrict_cases::Restrictions list;
  // A constant is decided at once and not listed: 3 ≠ 0 holds, 0 ≠ 0 does not.
  EXPECT_TRUE(restrict_cases::add(list, f(num(3)), "ne", b).value());
  EXPECT_FALSE(restrict_cases::add(list, f(num(0)), "ne", b).value());
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(restrict_cases::add(list, f(m()), "≠", b).error().code, "relation_required");

  json::Value record = parametric_record();
  // No m is both above and below 0, so all cases go; the cases key stays as an empty array and
  // admissibleDomain says why.
  ASSERT_TRUE(restrict(record, {{f(m()), "gt"}, {f(m()), "lt"}}, b).has_value());
  EXPECT_EQ(record["cases"], json::Value::array());
  EXPECT_EQ(record["admissibleDomain"], "empty");
}

TEST(RestrictCases, MissingOperatorsAndUnreadableConditions) {
  Budget b = Budget::default_();
  // Without "operator" a case condition counts as eq and a top-level one as ne.
  json::Value record = json::Value::object();
  json::Value top = condition(m(), "");
  top.erase("operator");
  record["conditions"] = json::Value::array({top});
  json::Value zero_case = condition(m(), "");
  zero_case.erase("operator");
  // The top-level m ≠ 0 removes the case m = 0 even though no assumption is given. A case without
  // conditions has nothing to contradict and stays.
  record["cases"] = json::Value::array({case_of({zero_case}, "m = 0"), case_of({}, "always")});
  ASSERT_TRUE(restrict(record, {}, b).has_value());
  EXPECT_EQ(kept(record), std::vector<std::string>{"always"});

  json::Value bad = parametric_record();
  bad["conditions"] = json::Value::array({json::Value::object({{"left", 3}})});
  // The copy is taken before the call because a failed restrict must leave the record exactly as
  // it was.
  const json::Value before = bad;
  auto r = restrict(bad, {}, b);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "invalid_condition");
  EXPECT_EQ(r.error().message, "The definedness condition is invalid.");
  EXPECT_EQ(bad, before);

  json::Value bad_case = parametric_record();
  bad_case["cases"][1]["conditions"][0]["left"] = "m";
  r = restrict(bad_case, {}, b);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "The case condition is invalid.");
}

}  // namespace
}  // namespace lumaro::algebra::solve

namespace lumaro::algebra::solve {
namespace {

using namespace trees;

scalar::Expr p() { return var("s:p"); }

json::Value cases_of(const scalar::Expr& e) {
  Budget b = Budget::default_();
  auto r = linear_cases(f(e), "s:x", false, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : json::Value();
}

// The cases come in a fixed order: a ≠ 0, then a = 0 with b = 0, then a = 0 with b ≠ 0. Those a
// constant rules out are left out, so an index means a different case from one equation to the
// next.
TEST(LinearCases, RegularAndDegenerateCases) {
  // p x - 3 = 0: p != 0 with x = 3/p, then p = 0 with -3 != 0 (no x).
  json::Value r = cases_of(add(mul(p(), x()), num(-3)));
  EXPECT_EQ(r["kind"], "cases");
  EXPECT_EQ(r["exhaustive"], true);
  EXPECT_EQ(r["claim"], "completeConditionalSolutions");
  ASSERT_EQ(r["cases"].size(), 2u);
  const json::Value& regular = r["cases"][0];
  EXPECT_EQ(regular["conditions"], json::Value::array({guard(Poly::symbol("s:p"), "ne")}));
  EXPECT_EQ(regular["result"]["kind"], "symbolicSolution");
  EXPECT_EQ(regular["result"]["targetSymbolId"], "s:x");
  EXPECT_EQ(regular["result"]["value"], div(num(3), p()).json_value());
  EXPECT_EQ(regular["result"]["notation"], "x = " + div(num(3), p()).render(0));
  EXPECT_EQ(regular["result"]["domain"]["domain"], "real");
  // With b = −3 the case b = 0 is impossible, so the empty set stands at index 1. The condition −3
  // ≠ 0 is written out although it holds for every p.
  const json::Value& none = r["cases"][1];
  EXPECT_EQ(none["conditions"][0]["notation"], "p = 0");
  EXPECT_EQ(none["conditions"][1]["notation"], "-3 \\ne 0");
  EXPECT_EQ(none["result"]["kind"], "solutions");
  EXPECT_EQ(none["result"]["set"], "empty");
  EXPECT_EQ(none["result"]["values"], json::Value::array());

  // 2x + p = 0: only the regular case, with its condition 2 != 0.
  r = cases_of(add(mul(num(2), x()), p()));
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["conditions"][0]["notation"], "2 \\ne 0");
  EXPECT_EQ(r["cases"][0]["result"]["notation"], "x = \\frac{-p}{2}");

  // (m - 1) x - (m + 2) = 0: three cases.
  r = cases_of(add(mul(add(m(), num(-1)), x()), neg(add(m(), num(2)))));
  ASSERT_EQ(r["cases"].size(), 3u);
  EXPECT_EQ(r["cases"][1]["result"]["set"], "domain");
  EXPECT_EQ(r["cases"][1]["conditions"][1]["operator"], "eq");
  EXPECT_EQ(r["cases"][2]["result"]["set"], "empty");
  EXPECT_EQ(r["cases"][2]["conditions"][1]["operator"], "ne");
  // Written as a teacher writes them.
  EXPECT_EQ(r["cases"][0]["conditions"][0]["notation"], "m - 1 \\ne 0");
  EXPECT_EQ(r["cases"][1]["conditions"][0]["notation"], "m - 1 = 0");
  EXPECT_EQ(r["cases"][1]["conditions"][1]["notation"], "-m - 2 = 0");

  // 0 = 0: every x.
  r = cases_of(num(0));
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["result"]["set"], "domain");
}

TEST(LinearCases, RefusalsAndCharges) {
  Budget b = Budget::default_();
  // The first form is quadratic in x. The second, x/(x − p) − 1, has the numerator p, free of x,
  // but keeps the condition x − p, which contains the target.
  for (const scalar::Expr& e : {add(pow(x(), 2), p()), add(div(x(), add(x(), neg(p()))), num(-1))}) {
    auto r = linear_cases(f(e), "s:x", false, b);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, "symbolic_linear_required");
    EXPECT_EQ(r.error().message, "Use a linear polynomial in the chosen target with parameter-only restrictions.");
  }
  Budget spent = Budget::default_();
  // Charging exactly the limit still succeeds and the next unit fails, so even the form 0 must
  // cost linear_cases some work.
  ASSERT_TRUE(spent.charge(Budget::kWorkLimit).has_value());
  EXPECT_EQ(linear_cases(Form::constant(q(0)), "s:x", false, spent).error().code, "computation_limit");
  // Restricting with m - 1 != 0 keeps only the regular case.
  Budget c = Budget::default_();
  json::Value r = linear_cases(f(add(mul(add(m(), num(-1)), x()), neg(add(m(), num(2))))), "s:x", true, c).value();
  EXPECT_EQ(r["cases"][0]["result"]["domain"]["domain"], "complex");
  // Here restrict reads conditions that linear_cases wrote itself, so the two must agree on the
  // JSON shape of a condition.
  ASSERT_TRUE(restrict(r, {Assumption{f(add(m(), num(-1))), "ne"}}, c).has_value());
  ASSERT_EQ(r["cases"].size(), 1u);
  EXPECT_EQ(r["cases"][0]["result"]["kind"], "symbolicSolution");
}

}  // namespace
}  // namespace lumaro::algebra::solve
