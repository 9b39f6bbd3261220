/*
 * Checks the evaluation of expressions in machine numbers: the values, the code and text of each
 * refusal, and the limits on work and depth. evaluate takes the tree, the named inputs and a visit
 * counter owned by the caller, which it advances with each node. Approximate membership evaluates
 * a domain's bounds with the same kind of counter, so both draw on kVisitBudget. A caller that
 * passes one counter to several calls therefore makes them share one allowance.
 */
#include "core/functions/numerical.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::numerical_tests {
namespace {

using namespace lumaro::functions::testing;
using expression::numerical::Inputs;
using expression::numerical::kVisitBudget;

// Expected both when the visits run out and when the tree is nested too deeply.
constexpr std::string_view kBudget = "Numerical sampling reached its node budget.";
// Shared by infinite inputs, overflow such as exp 1000, and arguments outside a function's real
// domain such as sqrt(-1).
constexpr std::string_view kNonFinite = "The numerical value is undefined or outside finite machine range.";

// A chain of n + 1 nodes, n negations around a leaf; its value is 1 for even n and -1 for odd n.
Expr negated_n(int n) {
  Expr e = num("1");
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

// For tests that do not look at the counter; each call starts from zero.
core::Result<double> run(const Expr& e, const Inputs& inputs = {}) {
  std::uint64_t visits = 0;
  return expression::numerical::evaluate(e, inputs, visits);
}

TEST(FunctionNumerical, NodeBudgetAndDepthAtAndPastTheirBounds) {
  struct Row {
    std::string name;
    Expr tree;
    std::uint64_t visits_before;
    bool passes;
    // Read only when passes is true.
    double value = 0;
  };
  // With one visit left a leaf just fits, while neg(3) needs a second visit and fails. The leaf
  // under 64 negations is the deepest that still passes.
  const std::vector<Row> rows = {
      {"one node left, a leaf", num("3"), kVisitBudget - 1, true, 3.0},
      {"one node left, two nodes", neg(num("3")), kVisitBudget - 1, false},
      {"budget already spent", num("3"), kVisitBudget, false},
      {"64 nested negations", negated_n(64), 0, true, 1.0},
      {"65 nested negations", negated_n(65), 0, false},
  };
  for (const Row& row : rows) {
    // A copy, because the rows are const and evaluate writes to the counter.
    std::uint64_t visits = row.visits_before;
    const auto got = expression::numerical::evaluate(row.tree, {}, visits);
    if (row.passes) {
      ASSERT_TRUE(got) << row.name << ": " << got.error().message;
      EXPECT_EQ(*got, row.value) << row.name;
    } else {
      ASSERT_FALSE(got) << row.name;
      EXPECT_EQ(got.error().code, "computation_limit") << row.name;
      EXPECT_EQ(got.error().message, kBudget) << row.name;
    }
  }
  // The counter keeps every unit, also past a failure.
  std::uint64_t visits = 0;
  ASSERT_FALSE(expression::numerical::evaluate(negated_n(65), {}, visits));
  // 65 negations and the leaf: the node that lies too deep is counted before it is refused.
  EXPECT_EQ(visits, 66U);
}

TEST(FunctionNumerical, ValuesAndRefusals) {
  struct Row {
    std::string name;
    Expr tree;
    Inputs inputs;
    double value;               // when code is empty
    std::string_view code;      // empty: a value
    std::string_view message;
  };
  const Expr x = sym("x");
  // The two cases of the piecewise rows: [0,1] and (0,inf). Both hold 0.5, which makes an overlap;
  // only the second holds 2.
  const RealDomain unit = between(num("0"), num("1"));
  const RealDomain positive = between(num("0"), std::nullopt, false, false);
  const double inf = std::numeric_limits<double>::infinity();
  // Several rows put 1/0 where it must or must not be reached, which pins the order of evaluation.
  // A power refuses its base of -8 before looking at the exponent; sinh evaluates its argument
  // before its name is rejected; a function call is refused without touching its argument. A
  // composition tests -4 against the domain before it enters the body. The divisor (-1)*0 is a
  // negative zero in floating point and must still count as zero.
  const std::vector<Row> rows = {
      {"a rational", num("1", "4"), {}, 0.25, "", ""},
      {"a measurement counts as its value", approx(q("1", "3"), q("1000")), {}, 1.0 / 3.0, "", ""},
      {"pi", pi(), {}, 3.141592653589793, "", ""},
      {"e", Expr::E{}, {}, 2.718281828459045, "", ""},
      {"a symbol", mul(num("2"), x), {{"x", 1.5}}, 3.0, "", ""},
      {"a symbol without input", x, {}, 0, "missing_input", "Supply every numerical input."},
      {"an infinite input", x, {{"x", inf}}, 0, "numerical_unavailable", kNonFinite},
      {"1/0", div(num("1"), num("0")), {}, 0, "undefined_expression", "The divisor is zero."},
      {"1/((-1)*0)", div(num("1"), mul(num("-1"), num("0"))), {}, 0, "undefined_expression", "The divisor is zero."},
      {"0^0", ipow(num("0"), 0), {}, 0, "undefined_expression", "This power is undefined."},
      {"0^-1", ipow(num("0"), -1), {}, 0, "undefined_expression", "This power is undefined."},
      {"0^2", ipow(num("0"), 2), {}, 0.0, "", ""},
      {"(-2)^3", ipow(num("-2"), 3), {}, -8.0, "", ""},
      {"2^-2", ipow(num("2"), -2), {}, 0.25, "", ""},
      {"(-8)^(1/0)", Expr::PositiveRealPower{num("-8"), div(num("1"), num("0"))}, {}, 0, "undefined_expression",
       "Real powers require a positive base."},
      {"0^(1/2)", Expr::PositiveRealPower{num("0"), num("1", "2")}, {}, 0, "undefined_expression",
       "Real powers require a positive base."},
      {"4^(1/2)", Expr::PositiveRealPower{num("4"), num("1", "2")}, {}, 2.0, "", ""},
      {"sqrt(-1)", elementary("sqrt", num("-1")), {}, 0, "numerical_unavailable", kNonFinite},
      {"log 0", elementary("log", num("0")), {}, 0, "numerical_unavailable", kNonFinite},
      {"asin 2", elementary("asin", num("2")), {}, 0, "numerical_unavailable", kNonFinite},
      {"exp 1000", elementary("exp", num("1000")), {}, 0, "numerical_unavailable", kNonFinite},
      {"log e", elementary("log", Expr::E{}), {}, 1.0, "", ""},
      {"an unknown name", elementary("sinh", num("1")), {}, 0, "invalid_function", "Unknown function."},
      {"an unknown name of 1/0", elementary("sinh", div(num("1"), num("0"))), {}, 0, "undefined_expression",
       "The divisor is zero."},
      {"a function call", Expr::FunctionCall{"g", div(num("1"), num("0"))}, {}, 0, "missing_definition",
       "Resolve the function's captured definition."},
      {"two cases hold the input", piecewise({Piece{"x", unit, num("1")}, Piece{"x", positive, num("2")}}),
       {{"x", 0.5}}, 0, "overlapping_pieces", "Piecewise domains overlap."},
      {"one case holds the input", piecewise({Piece{"x", unit, num("1")}, Piece{"x", positive, num("2")}}),
       {{"x", 2.0}}, 2.0, "", ""},
      {"no case holds the input", piecewise({Piece{"x", unit, num("1")}}), {{"x", 2.0}}, 0, "undefined_expression",
       "No piece defines this input."},
      {"no inputs for the cases", piecewise({Piece{"x", unit, num("1")}}), {}, 0, "missing_input",
       "Supply the piecewise input."},
      {"no cases before no inputs", piecewise({}), {}, 0, "undefined_expression", "No piece defines this input."},
      {"a composition inside its domain", Expr::Applied{"t", num("4"), elementary("sqrt", sym("t")), positive}, {},
       2.0, "", ""},
      {"a composition outside its domain",
       Expr::Applied{"t", num("-4"), div(num("1"), num("0")), positive}, {}, 0, "undefined_expression",
       "The inner output is outside the outer function domain."},
      {"a restriction outside its domain", Expr::restricted(num("1"), num("-1"), positive), {}, 0,
       "undefined_expression", "A defining input is outside its required domain."},
  };
  for (const Row& row : rows) {
    const auto got = run(row.tree, row.inputs);
    if (row.code.empty()) {
      ASSERT_TRUE(got) << row.name << ": " << got.error().message;
      // Allows a few units in the last place, as results like 1.0 / 3.0 need not match bit for
      // bit.
      EXPECT_DOUBLE_EQ(*got, row.value) << row.name;
    } else {
      // The value is streamed only when the assertion fails, which is when there is a value to
      // read.
      ASSERT_FALSE(got) << row.name << " gave " << *got;
      EXPECT_EQ(got.error().code, row.code) << row.name;
      EXPECT_EQ(got.error().message, row.message) << row.name;
    }
  }
}

TEST(FunctionNumerical, CompositionBindsInACopy) {
  // The body sees its binding; the caller's input of the same name is kept.
  const Expr composed = Expr::Applied{"x", num("3"), mul(sym("x"), sym("x")), RealDomain::all()};
  const Inputs inputs = {{"x", 10.0}};
  // The composition gives 3 * 3 = 9 and the outer x adds 10. If the binding leaked out, the sum
  // would be 9 + 3 = 12.
  const auto got = run(add(composed, sym("x")), inputs);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, 19.0);
  EXPECT_EQ(inputs.at("x"), 10.0);
}

TEST(FunctionNumerical, ApproximateMembership) {
  struct Row {
    std::string name;
    RealDomain domain;
    double x;
    bool inside;
  };
  RealDomain without_half = between(num("0"), num("1"));
  without_half.excluded_points.push_back(num("1", "2"));
  // The lower end is 1/0 and has no value.
  RealDomain broken_bound = between(div(num("1"), num("0")), num("1"));
  RealDomain broken_point = RealDomain::all();
  broken_point.excluded_points.push_back(div(num("1"), num("0")));
  RealDomain without_integers = RealDomain::all();
  without_integers.periodic_exclusions.push_back(PeriodicExclusion{num("0"), num("1")});
  RealDomain broken_period = RealDomain::all();
  broken_period.periodic_exclusions.push_back(PeriodicExclusion{num("0"), div(num("1"), num("0"))});
  RealDomain two = between(num("0"), num("1"));
  // Builds a one-interval domain just to copy (2,3] out of it, which makes two the union of [0,1]
  // and (2,3].
  two.intervals.push_back(between(num("2"), num("3"), false, true).intervals.front());
  // The answer is a plain bool, so failures have to fall on one side. An interval whose bound
  // cannot be evaluated does not admit the input, but an exclusion that cannot be evaluated
  // excludes nothing. That is why 1/0 as a bound gives outside, and as a point or a period gives
  // inside. With offset 0 and period 1, 3 is hit by n = 3.
  const std::vector<Row> rows = {
      {"1 in [0, 1]", between(num("0"), num("1")), 1.0, true},
      {"1 in [0, 1)", between(num("0"), num("1"), true, false), 1.0, false},
      {"0 in (0, 1]", between(num("0"), num("1"), false, true), 0.0, false},
      {"the empty domain", RealDomain{}, 0.0, false},
      {"an excluded point", without_half, 0.5, false},
      {"beside an excluded point", without_half, 0.25, true},
      {"a failing bound refuses", broken_bound, 0.5, false},
      {"a failing point is skipped", broken_point, 0.5, true},
      {"an integer of n * 1", without_integers, 3.0, false},
      {"between integers", without_integers, 0.5, true},
      {"a failing period is skipped", broken_period, 3.0, true},
      {"the second interval", two, 3.0, true},
      {"between the intervals", two, 2.0, false},
  };
  for (const Row& row : rows) {
    std::uint64_t visits = 0;
    EXPECT_EQ(row.domain.contains_approximate_counted(visits, row.x), row.inside) << row.name;
  }
  // With the counter spent every bound is unavailable: an interval with a bound
  // refuses, the whole line still accepts.
  std::uint64_t spent = kVisitBudget;
  EXPECT_FALSE(between(num("0"), num("1")).contains_approximate_counted(spent, 0.5));
  // The whole line has no finite ends, so there is nothing to evaluate and the spent counter does
  // not matter.
  EXPECT_TRUE(RealDomain::all().contains_approximate_counted(spent, 0.5));
  // Bounds are counted: two rationals, one visit each.
  std::uint64_t visits = 0;
  EXPECT_TRUE(between(num("0"), num("1")).contains_approximate_counted(visits, 0.5));
  EXPECT_EQ(visits, 2U);
}

}  // namespace
}  // namespace lumaro::functions::numerical_tests
