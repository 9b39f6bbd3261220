/*
 * Solves equations and inequalities in one symbol and compares the exact roots and intervals as
 * values rather than as JSON. Each relation is first moved to one side and turned into a Form, so
 * the solver sees a left side compared with zero. Equations yield a named set with roots and
 * multiplicities; inequalities take the operator and any extra assumptions separately and yield
 * intervals. The wrappers give each call a new budget and report unexpected errors, while refusals
 * are checked by their codes and messages.
 */
#include "core/algebra/solve/solve.hpp"

#include <gtest/gtest.h>

#include "tests/core/algebra/print.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::solve {
namespace solve_test {
namespace {

using namespace trees;
using exact::Exact;
using exact::Interval;
using exact::QuadraticRoot;
using polynomial::Form;

// Builds left - right, so eq(x^2, 4) is the form x^2 - 4. The name does not fix the relation: the
// interval tests pass the same form with "lt", "ge" and others.
Form eq(const scalar::Expr& left, const scalar::Expr& right) {
  Budget b = Budget::default_();
  auto r = Form::from_expr(add(left, neg(right)), b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : Form{};
}

Exact rat(long n, long d = 1) { return Exact::of(q(n, d)); }
// Names one root of x^2 + bx + c by its branch: quad(0, -2, "plus") is the positive square root of
// 2, and quad(0, 1, "plus") is the imaginary unit.
Exact quad(long b, long c, const char* branch) { return Exact{QuadraticRoot{q(1), q(b), q(c), branch}}; }

Solutions solve(const Form& f, bool complex = false, std::string_view target = "s:x") {
  Budget b = Budget::default_();
  auto r = solutions(f, target, complex, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : Solutions{};
}

std::string_view refusal(const Form& f, std::string_view target = "s:x") {
  // The returned view points into this static string, so it stays valid after the local result is
  // gone. The next call overwrites it, so a view must be used before calling again.
  static std::string code;
  Budget b = Budget::default_();
  auto r = solutions(f, target, false, b);
  EXPECT_FALSE(r.has_value());
  code = r ? "" : std::string(r.error().code);
  return code;
}

using Values = std::vector<std::pair<Exact, std::uint32_t>>;

TEST(Solve, EquationsOverTheReals) {
  Solutions s = solve(eq(pow(x(), 2), num(4)));
  EXPECT_EQ(s.set, "finite");
  EXPECT_EQ(s.values, (Values{{rat(-2), 1}, {rat(2), 1}}));
  // (x - 1)^2 = 0 has one root, reported once with multiplicity 2.
  EXPECT_EQ(solve(eq(pow(add(x(), num(-1)), 2), num(0))).values, (Values{{rat(1), 2}}));

  // (x^2 - 1)/(x - 1) = 2: the only root, 1, makes the condition vanish.
  const scalar::Expr quotient = div(add(pow(x(), 2), num(-1)), add(x(), num(-1)));
  s = solve(eq(quotient, num(2)));
  EXPECT_EQ(s.set, "empty");
  EXPECT_TRUE(s.values.empty());
  // The numerator has the roots -1 and 1, but 1 is excluded by the denominator, so only -1 is
  // left.
  EXPECT_EQ(solve(eq(quotient, num(0))).values, (Values{{rat(-1), 1}}));

  // x^2 = -1 has no real root. Over the complex numbers it has two, listed with the minus branch
  // before the plus branch.
  EXPECT_EQ(solve(eq(pow(x(), 2), num(-1))).set, "empty");
  s = solve(eq(pow(x(), 2), num(-1)), true);
  EXPECT_EQ(s.values, (Values{{quad(0, 1, "minus"), 1}, {quad(0, 1, "plus"), 1}}));
  EXPECT_EQ(solve(eq(pow(x(), 2), num(2))).values, (Values{{quad(0, -2, "minus"), 1}, {quad(0, -2, "plus"), 1}}));

  // Both differences are zero, so every value in the domain is a solution. The constant 1 in the
  // last check is never zero and gives the empty set.
  EXPECT_EQ(solve(eq(num(0), num(0))).set, "domain");
  EXPECT_EQ(solve(eq(x(), x())).set, "domain");
  EXPECT_EQ(solve(eq(num(1), num(0))).set, "empty");
}

TEST(Solve, Refusals) {
  EXPECT_EQ(refusal(eq(add(x(), y()), num(0))), "needs_context");
  // The other symbol stands only in the denominator here, and that is already enough for a
  // refusal.
  EXPECT_EQ(refusal(eq(div(x(), y()), num(0))), "needs_context");
  EXPECT_EQ(refusal(eq(pow(x(), 3), num(1))), "degree_unavailable");
}

TEST(Solve, IdentityDifference) {
  Budget b = Budget::default_();
  const Form left = eq(div(add(pow(x(), 2), num(-1)), add(x(), num(-1))), num(0));
  // The difference cancels to zero, but the condition from the left side's denominator must be
  // carried along.
  const Form d = identity_difference(left, eq(add(x(), num(1)), num(0)), b).value();
  EXPECT_TRUE(d.numerator.is_zero());
  EXPECT_EQ(d.conditions.size(), 1u);
  EXPECT_FALSE(identity_difference(eq(pow(x(), 2), num(0)), eq(mul(num(2), x()), num(0)), b)->numerator.is_zero());
}

// The second argument is the sign of the left side against zero: 0 satisfies "le" but not "lt",
// and -1 satisfies "ne".
TEST(Solve, Truth) {
  EXPECT_TRUE(truth("le", 0).value());
  EXPECT_FALSE(truth("lt", 0).value());
  EXPECT_TRUE(truth("ne", -1).value());
  EXPECT_TRUE(truth("ge", 1).value());
  EXPECT_FALSE(truth("gt", -1).value());
  EXPECT_TRUE(truth("eq", 0).value());
  // Operators are recognised by their short names only, so the typeset sign is refused.
  auto bad = truth("≤", 0);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "relation_required");
  EXPECT_EQ(bad.error().message, "Choose an equality or order relation.");
}

std::vector<Interval> solve_intervals(const Form& f, std::string_view op, std::vector<Assumption> assumptions = {}) {
  Budget b = Budget::default_();
  auto r = intervals(f, op, "s:x", assumptions, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : std::vector<Interval>{};
}

TEST(Inequality, SignDecompositionAndMerging) {
  const Form square_minus_4 = eq(pow(x(), 2), num(4));
  EXPECT_EQ(solve_intervals(square_minus_4, "lt"), (std::vector<Interval>{{rat(-2), rat(2), false, false}}));
  // The two flags say whether the lower and the upper end belong to the interval. With "le" the
  // roots -2 and 2 also hold, and they merge with the open stretch between them into one closed
  // interval.
  EXPECT_EQ(solve_intervals(square_minus_4, "le"), (std::vector<Interval>{{rat(-2), rat(2), true, true}}));
  EXPECT_EQ(intervals_latex(solve_intervals(square_minus_4, "le")), "[-2, 2]");

  const auto ratio = solve_intervals(eq(div(add(x(), num(-1)), add(x(), num(2))), num(0)), "ge");
  // A missing bound means the interval runs to infinity on that side. The end at -2 is open
  // because the denominator vanishes there, while the root 1 is included.
  EXPECT_EQ(ratio, (std::vector<Interval>{{std::nullopt, rat(-2), false, false}, {rat(1), std::nullopt, true, false}}));
  EXPECT_EQ(intervals_latex(ratio), "(-\\infty, -2) \\cup [1, \\infty)");

  // x^2 + 1 has no real root to split the line, so a default Interval, without bounds, stands for
  // all real numbers.
  EXPECT_EQ(solve_intervals(eq(pow(x(), 2), num(-1)), "gt"), (std::vector<Interval>{Interval{}}));
  EXPECT_TRUE(solve_intervals(eq(pow(x(), 2), num(-1)), "lt").empty());
  EXPECT_EQ(intervals_latex({}), "\\varnothing");

  EXPECT_EQ(solve_intervals(eq(pow(x(), 2), num(2)), "gt"),
            (std::vector<Interval>{{std::nullopt, quad(0, -2, "minus"), false, false},
                                   {quad(0, -2, "plus"), std::nullopt, false, false}}));
}

TEST(Inequality, AssumptionsAreConjoined) {
  // (x - 1)^2 >= 0 with x != 1: two intervals that do not merge.
  const auto split = solve_intervals(eq(pow(add(x(), num(-1)), 2), num(0)), "ge", {{eq(x(), num(1)), "ne"}});
  // The square is never negative, so only the assumption removes a point. Both ends at 1 are open,
  // which is why joining the pieces would wrongly bring 1 back.
  EXPECT_EQ(split, (std::vector<Interval>{{std::nullopt, rat(1), false, false}, {rat(1), std::nullopt, false, false}}));
  // x^2 = 1 with x > 0: only the point 1.
  EXPECT_EQ(solve_intervals(eq(pow(x(), 2), num(1)), "eq", {{eq(x(), num(0)), "gt"}}),
            (std::vector<Interval>{{rat(1), rat(1), true, true}}));
}

TEST(Inequality, Refusals) {
  Budget b = Budget::default_();
  // x^3 - x splits into three simple factors, yet it is refused on degree alone.
  auto cubic = intervals(eq(add(pow(x(), 3), neg(x())), num(0)), "gt", "s:x", {}, b);
  ASSERT_FALSE(cubic.has_value());
  EXPECT_EQ(cubic.error().code, "degree_unavailable");
  EXPECT_EQ(cubic.error().message, "Sign analysis admits degree at most two in the target.");
  EXPECT_EQ(intervals(eq(add(x(), y()), num(0)), "gt", "s:x", {}, b).error().code, "needs_context");
  EXPECT_EQ(intervals(eq(x(), num(0)), "≥", "s:x", {}, b).error().code, "relation_required");

  // Seventeen distinct roots over the relations: x - k != 0 for k = 1..17.
  std::vector<Assumption> many;
  for (long k = 1; k <= 17; ++k) many.push_back({eq(x(), num(k)), "ne"});
  Budget c = Budget::default_();
  // Leaves out the last two, so k runs from 1 to 15; together with the root 0 of the main relation
  // that makes sixteen points, the largest number admitted.
  auto over = intervals(eq(x(), num(0)), "gt", "s:x", std::vector<Assumption>(many.begin(), many.end() - 2), c);
  ASSERT_TRUE(over.has_value()) << over.error().debug();  // sixteen points
  Budget d = Budget::default_();
  // One more assumption, k = 16, brings the total to seventeen points and crosses the limit.
  auto refused = intervals(eq(x(), num(0)), "gt", "s:x", std::vector<Assumption>(many.begin(), many.end() - 1), d);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "The sign decomposition exceeds sixteen critical points.");
}

}  // namespace
}  // namespace solve_test
}  // namespace lumaro::algebra::solve
