/*
 * Checks the exact polynomial arithmetic behind solving: substitution, coefficient extraction up
 * to degree two, long-division remainders, constant values and the truth of conditions. Several
 * tests also pin the units charged to the Budget, because the point at which a computation stops
 * depends on them. A polynomial is written as a sparse list of exponent and coefficient pairs,
 * with the lowest exponent first.
 */
#include "core/compute/coefficients.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interpret/interpret.hpp"
#include "tests/support/scalar_build.hpp"

namespace lumaro::scalar {
namespace coefficients_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using build::add;
using build::div;
using build::ipow;
using build::mul;
using build::neg;
using build::num;
using build::root;
using build::var;

Rational q(std::string_view n, std::string_view d = "1") { return Rational::make(n, d).value(); }

ScalarItem line(std::string_view text) {
  auto reading = interpret(text, "s");
  EXPECT_TRUE(reading.has_value()) << text;
  return reading ? reading->item : ScalarItem{};
}

TEST(Substitute, ValuesAndCharges) {
  struct Case {
    TargetPolynomial p;
    Rational x;
    Rational value;
    std::uint64_t units;
  };
  // A term costs two units, and its power by repeated squaring costs one per multiplication. x^3
  // squares once and multiplies twice, so the last row charges 3 + 2 = 5, with the value 1/2 ·
  // 8/27 = 4/27.
  const std::vector<Case> cases = {
      {{}, q("5"), q("0"), 0},
      {{{0, q("3")}}, q("5"), q("3"), 2},
      // x^2 - 4 at -2: exponent 2 squares once and multiplies once.
      {{{0, q("-4")}, {2, q("1")}}, q("-2"), q("0"), 2 + 2 + 2},
      {{{3, q("1", "2")}}, q("2", "3"), q("4", "27"), 3 + 2},
  };
  for (const Case& c : cases) {
    Budget budget;
    EXPECT_EQ(substitute(c.p, c.x, budget).value(), c.value);
    EXPECT_EQ(budget.charged(), c.units);
  }
  Budget spent;
  // One unit is left, while even a constant term needs two. The refused charge must leave the
  // counter as it was.
  ASSERT_TRUE(spent.charge(Budget::kLimit - 1).has_value());
  EXPECT_EQ(substitute({{0, q("1")}}, q("1"), spent).error().code, "computation_limit");
  EXPECT_EQ(spent.charged(), Budget::kLimit - 1);
}

TEST(Coefficients, DegreeAtMostTwo) {
  const Expr x = var("x");
  // Coefficients run from the square term down to the constant, so the number 3 is (0, 0, 3).
  EXPECT_EQ(coefficients(num(3), "s:x", {}).value(), (Coefficients{q("0"), q("0"), q("3")}));
  // The degree is judged after like terms are gathered: the cubes cancel and leave x, so nothing
  // is refused.
  EXPECT_EQ(coefficients(add({ipow(x, 3), neg(ipow(x, 3)), x}), "s:x", {}).value(),
            (Coefficients{q("0"), q("1"), q("0")}));
  // k has a value among the givens and becomes part of the coefficient. The y further down has
  // none and is refused.
  EXPECT_EQ(coefficients(add({mul({var("k"), ipow(x, 2)}), num(-1)}), "s:x", {{"s:k", q("2")}}).value(),
            (Coefficients{q("2"), q("0"), q("-1")}));
  EXPECT_EQ(coefficients(ipow(x, 3), "s:x", {}).error().code, "degree_unavailable");
  EXPECT_EQ(coefficients(var("y"), "s:x", {}).error().code, "needs_context");
}

TEST(Remainder, LongDivision) {
  const TargetPolynomial root_equation{{0, q("-2")}, {2, q("1")}};
  struct Case {
    TargetPolynomial dividend;
    TargetPolynomial divisor;
    TargetPolynomial remainder;
    std::uint64_t units;
  };
  // One division step costs a unit plus two for each term of the divisor. 2x^2 + 3 by 2x + 1 takes
  // two steps: the first leaves -x + 3, the second 7/2. A dividend of lower degree than the
  // divisor is its own remainder and costs nothing.
  const std::vector<Case> cases = {
      {root_equation, root_equation, {}, 1 + 2 + 2},
      {{{1, q("1")}}, root_equation, {{1, q("1")}}, 0},
      {{{2, q("1")}}, {{0, q("2")}}, {}, 1 + 1 + 1},
      // x^3 + x modulo x^2 - 2: x^3 -> 2x, so 3x.
      {{{1, q("1")}, {3, q("1")}}, root_equation, {{1, q("3")}}, 1 + 2 + 2},
      // 2x^2 + 3 modulo 2x + 1: remainder 2*(1/4) + 3 = 7/2.
      {{{0, q("3")}, {2, q("2")}}, {{0, q("1")}, {1, q("2")}}, {{0, q("7", "2")}}, 2 * (1 + 2 + 2)},
  };
  for (const Case& c : cases) {
    Budget budget;
    EXPECT_EQ(remainder(c.dividend, c.divisor, budget).value(), c.remainder);
    EXPECT_EQ(budget.charged(), c.units);
  }
  Budget budget;
  // An empty divisor is the zero polynomial. It is refused before anything is charged.
  EXPECT_EQ(remainder({{1, q("1")}}, {}, budget).error().code, "check_failed");
  EXPECT_EQ(remainder({{1, q("1")}}, {}, budget).error().message, "A root equation is required.");
  EXPECT_EQ(budget.charged(), 0u);
}

TEST(ConstantValue, ExactOrRefused) {
  EXPECT_EQ(constant_value(add({num(2), div(num(3), num(4))})).value(), q("11", "4"));
  EXPECT_EQ(constant_value(add({var("x"), num(1)})).error().code, "needs_context");
  // The value must be exact, so √2 is refused and not rounded.
  EXPECT_EQ(constant_value(root(num(2))).error().code, "root_unavailable");
}

TEST(ConditionTruth, TrueFalseUndecided) {
  struct Case {
    std::string text;
    GivenValues given;
    std::optional<bool> truth;
  };
  // Nullopt means undecided, which differs from false: x > 0 without a value for x cannot be
  // judged, while 2 ≠ 2 needs no values. The rows at x = 3 pin the boundary of ≤ against <.
  const std::vector<Case> cases = {
      {"x > 0", {{"s:x", q("-1")}}, false},
      {"x > 0", {{"s:x", q("1", "2")}}, true},
      {"x > 0", {}, std::nullopt},
      {"2 ≠ 2", {}, false},
      {"x + y = 5", {{"s:x", q("2")}, {"s:y", q("3")}}, true},
      {"x ≤ 3", {{"s:x", q("3")}}, true},
      {"x < 3", {{"s:x", q("3")}}, false},
      {"x ≥ 4", {{"s:x", q("3")}}, false},
  };
  for (const Case& c : cases) {
    Budget budget;
    EXPECT_EQ(condition_truth(line(c.text), c.given, budget).value(), c.truth) << c.text;
  }
}

TEST(ConditionTruth, Refusals) {
  Budget budget;
  const auto not_relation = condition_truth(line("x + 1"), {}, budget);
  EXPECT_EQ(not_relation.error().code, "invalid_condition");
  EXPECT_EQ(not_relation.error().message, "An assumption must be a scalar relation.");

  // An unknown operator is only noticed after both sides were valued and the
  // unit charged.
  ScalarItem odd = ScalarItem::Relation{"approx", num(1), num(2)};
  Budget counted;
  const auto unknown = condition_truth(odd, {}, counted);
  EXPECT_EQ(unknown.error().message, "Unknown scalar relation.");
  EXPECT_EQ(counted.charged(), 3u);

  // A left side without a value is undecided, yet the right side's own
  // refusal is still returned.
  ScalarItem mixed = ScalarItem::Relation{"eq", var("x"), root(num(2))};
  Budget b;
  EXPECT_EQ(condition_truth(mixed, {}, b).error().code, "root_unavailable");
}

}  // namespace
}  // namespace coefficients_test
}  // namespace lumaro::scalar
