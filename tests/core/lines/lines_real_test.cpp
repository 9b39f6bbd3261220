/*
 * Checks how lines are evaluated and compared with doubles when exact rationals do not suffice, as
 * with π or ln. An expression is read from text or built as a tree, and real_of turns it into a
 * number or into no value at all. On top of that, reals tries assignments of small numbers to the
 * letters and shows the first one that tells two expressions apart, with both sides written by
 * approximately. The root tests find a zero from sampled values by fitting a linear fraction.
 * Budgets are passed by reference, so calls that share one also share its limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/lines/lines.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines {
namespace {

using scalar::Expr;
using trees::q;
using witness::line;

// The text must be an expression, since std::get throws for a relation.
Expr expr_of(std::string_view text) { return std::get<scalar::ScalarItem::Expression>(line(text)).value; }

// Evaluates under a new budget, so that cases do not affect each other.
std::optional<double> real(std::string_view text) {
  Budget budget = Budget::default_();
  return real_of(expr_of(text), budget);
}

TEST(RealOf, ValuesAndTheirAbsence) {
  // These two lines mark the edge: 10^12 has no value, while 999999999999 does, and a double holds
  // that integer exactly, so EXPECT_EQ is fair.
  EXPECT_FALSE(real("10^12"));
  EXPECT_EQ(real("999999999999"), 999999999999.0);
  EXPECT_FALSE(real("x + 1"));
  EXPECT_FALSE(real("√(-4)"));
  EXPECT_NEAR(*real("π"), M_PI, 1e-15);
  EXPECT_NEAR(*real("sen 30°"), 0.5, 1e-12);

  Budget budget = Budget::default_();
  // In floating point 1/0 would be infinite and 0/0 NaN; both must come back as no value instead.
  EXPECT_FALSE(real_of(trees::div(trees::num(1), trees::num(0)), budget));
  EXPECT_FALSE(real_of(trees::div(trees::num(0), trees::num(0)), budget));
  EXPECT_NEAR(*real_of(Expr::Real{"ln", Expr(Expr::Constant{"e"})}, budget), 1.0, 1e-12);
  const Expr cube = Expr::NthRoot{3, trees::num(-8)};
  EXPECT_NEAR(*real_of(cube, budget), -2, 1e-12);
  // Raises -8 to p/d with a rational exponent: 1/3 gives -2, 2/3 gives (-2)² = 4, and 1/2 has no
  // real value.
  auto power = [&](long p, long d) {
    return real_of(Expr::Power{trees::num(-8), trees::num(p, d)}, budget);
  };
  EXPECT_NEAR(*power(1, 3), -2, 1e-12);
  EXPECT_NEAR(*power(2, 3), 4, 1e-12);
  EXPECT_FALSE(power(1, 2));
  // Without a degree sign the argument is in radians, unlike "sen 30°" above.
  EXPECT_NEAR(*real_of(Expr::Real{"sen", trees::num(30)}, budget), std::sin(30.0), 1e-15);
  // A constant name that is not recognised evaluates as e.
  EXPECT_NEAR(*real_of(Expr::Constant{"other"}, budget), M_E, 1e-15);
}

// The first argument is the exact exponent when it is known. Without it the double itself is
// examined, so 0.3333333333333333 counts as 1/3 and gives -2, where std::pow would return NaN. An
// even denominator still gives NaN.
TEST(RealPower, OddRootsOfNegativeBasesStayReal) {
  EXPECT_NEAR(real_power(std::nullopt, -8, 0.3333333333333333), -2, 1e-12);
  EXPECT_TRUE(std::isnan(real_power(std::nullopt, -8, 0.5)));
  EXPECT_NEAR(real_power(q(2, 3), -8, 2.0 / 3), 4, 1e-12);
  EXPECT_TRUE(std::isnan(real_power(q(1, 2), -8, 0.5)));
  EXPECT_EQ(real_power(std::nullopt, -2, 3), -8);
}

TEST(NumericTrig, AtAnyDepth) {
  EXPECT_TRUE(numeric_trig(expr_of("2·sen 30° + x")));
  EXPECT_FALSE(numeric_trig(expr_of("x + 1")));
}

// Rounds to four decimals and drops trailing zeros, so 2 stays "2". The Portuguese comma is
// wrapped in braces because LaTeX would otherwise put a space after it.
TEST(Approximately, FourDecimalsInTheRowsMark) {
  const auto& pt = notation::Notation::portuguese();
  const auto* en = notation::Notation::row("en");
  // row returns a pointer, which is dereferenced below, so the test must stop on null.
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(approximately(pt, 2), "\\approx 2");
  EXPECT_EQ(approximately(pt, 1.41421356), "\\approx 1{,}4142");
  EXPECT_EQ(approximately(*en, 0.5), "\\approx 0.5");
  EXPECT_EQ(approximately(*en, -0.5), "\\approx -0.5");
}

// Each run starts with 16 diagonal assignments. Two letters add 3² = 9 combinations for 25, three
// add 3³ = 27 for 43, and four letters get the diagonals alone.
TEST(Assignments, DiagonalsThenCombinations) {
  const auto one = assignments({"s:x"});
  ASSERT_EQ(one.size(), 16u);
  std::vector<std::string> xs;
  for (const auto& a : one) xs.push_back(a.at("s:x").display());
  EXPECT_EQ(xs, (std::vector<std::string>{"0", "1", "-1", "2", "-2", "5", "-5", "3", "-3", "4", "-4", "6", "-6",
                                          "7", "-7", "10"}));
  const auto two = assignments({"s:x", "s:y"});
  ASSERT_EQ(two.size(), 25u);
  // On a diagonal each letter takes the next value of the list, so x = 0 goes with y = 1; at the
  // end of the list y wraps round to 0.
  EXPECT_EQ(two[0], (Values{{"s:x", q(0)}, {"s:y", q(1)}}));
  EXPECT_EQ(two[15], (Values{{"s:x", q(10)}, {"s:y", q(0)}}));
  EXPECT_EQ(two[16], (Values{{"s:x", q(1)}, {"s:y", q(1)}}));
  EXPECT_EQ(two[17], (Values{{"s:x", q(-1)}, {"s:y", q(1)}}));
  EXPECT_EQ(two[19], (Values{{"s:x", q(1)}, {"s:y", q(-1)}}));
  EXPECT_EQ(assignments({"a", "b", "c"}).size(), 43u);
  EXPECT_EQ(assignments({"a", "b", "c", "d"}).size(), 16u);
  const auto none = assignments({});
  // Without letters there are still 16 assignments, all of them empty.
  ASSERT_EQ(none.size(), 16u);
  EXPECT_TRUE(none[0].empty());
}

TEST(Reals, ExpressionsWithRealNumbers) {
  const auto& pt = notation::Notation::portuguese();
  Budget budget = Budget::default_();
  // The two lines are kept in locals, because the expressions passed on are references into them.
  auto compare = [&](std::string_view a, std::string_view b) {
    const auto first = line(a);
    const auto second = line(b);
    return reals(first, second, std::get<scalar::ScalarItem::Expression>(first).value,
                 std::get<scalar::ScalarItem::Expression>(second).value, pt, budget);
  };
  auto same = compare("π x", "x π");
  ASSERT_TRUE(same);
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*same));

  // x = 0 gives equal values; x = 1 tells them apart.
  const auto first = line("π x");
  const auto second = line("3x");
  auto differs = compare("π x", "3x");
  ASSERT_TRUE(differs);
  witness::expect_witness(first, second, *differs);
  const auto& at = std::get<Shown::At>(*std::get<Compared::Differs>(*differs).witness);
  EXPECT_EQ(at.values, (std::vector<std::pair<std::string, Rational>>{{"s:x", q(1)}}));
  EXPECT_EQ(at.first_sides.notation, "\\approx 3{,}1416");
  EXPECT_EQ(at.second_sides.notation, "\\approx 3");
  EXPECT_TRUE(at.first_sides.defined);

  // The largest trial value is 10, so both logarithms are undefined at every trial and nothing can
  // be compared.
  auto nothing = compare("ln(x - 100)", "ln(x - 200)");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(std::get<Compared::Unavailable>(*nothing).code, "check_unavailable");
}

// Samples are fitted to a linear fraction and its zero is returned. For 1/x - 2 the fit is (-2x +
// 1)/(x + 0), with its zero at 1/2. A quadratic does not fit, and ln(x - 100) gives no usable
// samples.
TEST(RealRoot, LinearFractionsOnly) {
  Budget budget = Budget::default_();
  auto root = [&](std::string_view text) { return real_root(expr_of(text), "s:x", budget); };
  EXPECT_NEAR(*root("π x - 2"), 2 / M_PI, 1e-12);
  // The first model is singular; (a·x + b)/(x + c) fits.
  EXPECT_NEAR(*root("1/x - 2"), 0.5, 1e-12);
  EXPECT_FALSE(root("x^2 - 2"));
  EXPECT_FALSE(root("ln(x - 100)"));
}

}  // namespace
}  // namespace lumaro::algebra::lines
