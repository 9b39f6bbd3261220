/*
 * Checks the computations that take an expression tree apart: exact polynomials in a target
 * symbol, expansion of series written with an ellipsis, and floating-point values. A polynomial is
 * a map from power to exact coefficient, and work on it is charged to a budget that the caller
 * passes in. The floating-point side uses a separate algebra::Budget and answers with an empty
 * optional where the exact side returns an error. The last test sends the deepest tree the JSON
 * reader accepts through several of these functions.
 */
#include "core/scalar/polynomial.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/lines/lines.hpp"
#include "core/scalar/series.hpp"
#include "core/slips/build.hpp"
#include "tests/support/scalar_build.hpp"

namespace lumaro::scalar {
namespace polynomial_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using build::add;
using build::div;
using build::ipow;
using build::mul;
using build::neg;
using build::num;
using build::real;
using build::root;
using build::trig;
using build::var;

Rational q(std::string_view n, std::string_view d = "1") { return Rational::make(n, d).value(); }

// Each call starts with a fresh budget, so no case can use up the allowance of the next. Symbols
// other than s:x need an entry in given.
core::Result<TargetPolynomial> in_x(const Expr& e, const GivenValues& given = {}) {
  Budget budget;
  return polynomial(e, "s:x", given, budget);
}

// Coefficients that cancel are dropped, not stored as zero, so x - x is the empty map. Conditions
// are judged after such cancelling: |x - x - 2| holds no x any more and becomes the constant 2.
TEST(Polynomial, FormsInTheTarget) {
  const Expr x = var("x");
  EXPECT_EQ(in_x(mul({x, x})), (TargetPolynomial{{2, q("1")}}));
  EXPECT_EQ(in_x(ipow(add({x, num(1)}), 2)), (TargetPolynomial{{0, q("1")}, {1, q("2")}, {2, q("1")}}));
  EXPECT_EQ(in_x(add({x, neg(x)})), TargetPolynomial{});
  EXPECT_EQ(in_x(div(mul({num(3), x}), num(2))), (TargetPolynomial{{1, q("3", "2")}}));
  EXPECT_EQ(in_x(ipow(num(2), -2)), (TargetPolynomial{{0, q("1", "4")}}));
  EXPECT_EQ(in_x(mul({var("y"), x}), {{"s:y", q("3")}}), (TargetPolynomial{{1, q("3")}}));
  EXPECT_EQ(in_x(Expr::Absolute{add({x, neg(x), num(-2)})}), (TargetPolynomial{{0, q("2")}}));
  EXPECT_EQ(in_x(trig("cos", num(120))), (TargetPolynomial{{0, q("-1", "2")}}));
  EXPECT_EQ(in_x(Expr::Common{false, {num(4), num(6)}}), (TargetPolynomial{{0, q("12")}}));
  EXPECT_EQ(in_x(Expr::Factorial{num(5)}), (TargetPolynomial{{0, q("120")}}));
}

// Both lambdas read error() without checking for a value first, so an expression listed here must
// be one that polynomial refuses.
TEST(Polynomial, Refusals) {
  const Expr x = var("x");
  const auto code = [&](const Expr& e) { return std::string(in_x(e).error().code); };
  const auto message = [&](const Expr& e) { return in_x(e).error().message; };
  EXPECT_EQ(code(div(num(1), x)), "variable_denominator");
  EXPECT_EQ(code(div(num(5), num(0))), "invalid_expression");
  // Zero over zero has its own code, apart from the one for a nonzero number over zero.
  EXPECT_EQ(code(div(num(0), num(0))), "undefined_expression");
  EXPECT_EQ(message(ipow(x, -1)), "Negative target powers require a later rational-function operation.");
  // x - x is reduced to zero before the power is taken, so this counts as 0^0 and not as a power
  // of x.
  EXPECT_EQ(message(ipow(add({x, neg(x)}), 0)), "Zero to the zero power is unresolved.");
  EXPECT_EQ(message(var("y")), "Supply a value for y or choose it as the target.");
  EXPECT_EQ(code(trig("sen", num(45))), "root_unavailable");
  // The angle is reduced by the tangent's period of 180° first, so 270° is reported as 90°.
  EXPECT_EQ(message(trig("tg", num(270))), "The tangent of 90° is not a number.");
  EXPECT_EQ(code(trig("sen", x)), "needs_context");
  EXPECT_EQ(code(Expr::Constant{"pi"}), "real_value");
  EXPECT_EQ(code(Expr::Call{"s:f", x}), "dependent_definition");
  EXPECT_EQ(code(Expr::Absolute{x}), "absolute_unavailable");
  EXPECT_EQ(code(Expr::Common{false, {x, num(2)}}), "common_of_whole_numbers");
  EXPECT_EQ(code(Expr::Factorial{x}), "count_of_whole_numbers");
}

// A bare number costs exactly one unit: it is refused on a full budget and passes with one unit
// left. In the power case (1 + x)^128 has 129 terms, and squaring it would take 129 × 129 = 16641
// units, more than the 16384 allowed.
TEST(Polynomial, WorkAndTermLimits) {
  Budget full;
  ASSERT_TRUE(full.charge(Budget::kLimit));
  EXPECT_EQ(polynomial(num(1), "", {}, full).error(), MathError::computation_limit());
  Budget almost;
  ASSERT_TRUE(almost.charge(Budget::kLimit - 1));
  EXPECT_TRUE(polynomial(num(1), "", {}, almost));
  // (1 + x)^256: the last squaring would charge 129 × 129 units.
  EXPECT_EQ(in_x(ipow(add({num(1), var("x")}), 256)).error(), MathError::computation_limit());
  // (1 + x)(1 + x²)…(1 + x^128) has 256 terms; one more factor needs 512.
  std::vector<Expr> factors;
  // The loop makes eight factors, p = 1, 2, 4 up to 128. Each one doubles the number of terms
  // because no two powers coincide, which gives 2^8 = 256.
  for (int p = 1; p <= 128; p *= 2) factors.push_back(add({num(1), ipow(var("x"), p)}));
  EXPECT_EQ(in_x(mul(factors))->size(), 256u);
  factors.push_back(add({num(1), ipow(var("x"), 256)}));
  EXPECT_EQ(in_x(mul(factors)).error(), MathError::computation_limit());
}

// shape replaces coefficients by # and puts them in numbers, in order, while a whole exponent
// stays in the shape. Terms that differ only in their numbers therefore share one shape.
TEST(Series, ShapesAndExpansion) {
  std::vector<Rational> numbers;
  EXPECT_EQ(shape(mul({num(3), ipow(var("x"), 2)}), numbers), "*[#,(s:x)^2]");
  EXPECT_EQ(numbers, std::vector<Rational>{q("3")});
  // Cleared so that the count of 2 below belongs to the division alone.
  numbers.clear();
  EXPECT_EQ(shape(div(num(1), num(2)), numbers), "(#)/(#)");
  EXPECT_EQ(numbers.size(), 2u);
  // The entries without an expression stand for the ellipsis. Here 1, 2, …, 5, 6, …, 10 has two
  // gaps, filled with 3, 4 and with 7, 8, 9, which makes ten terms.
  std::vector<WrittenTerm> written{{false, num(1)}, {false, num(2)}, {false, std::nullopt}, {false, num(5)},
                                   {false, num(6)}, {false, std::nullopt}, {false, num(10)}};
  const auto terms = series(written);
  ASSERT_TRUE(terms) << terms.error().debug();
  ASSERT_EQ(terms->size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*terms)[i].second, num(i + 1));
  // Ending at 10000 needs exactly 10000 terms and is still expanded. Ending at 10004 is refused.
  const auto exactly = series({{false, num(1)}, {false, num(2)}, {false, std::nullopt}, {false, num(10000)}});
  EXPECT_EQ(exactly->size(), 10000u);
  EXPECT_EQ(series({{false, num(1)}, {false, num(2)}, {false, std::nullopt}, {false, num(10004)}}).error().code,
            "ellipsis_step");
}

// No value is an ordinary answer here, given for a zero denominator, an even root of a negative
// number or a symbol without a value. Whole numbers are read up to 999999999999, and 10^12 already
// has no value.
TEST(RealOf, ValuesAndTheirAbsence) {
  const auto real_of = [](const Expr& e) {
    algebra::Budget budget = algebra::Budget::default_();
    return algebra::lines::real_of(e, budget);
  };
  EXPECT_EQ(real_of(div(num(1), num(0))), std::nullopt);
  EXPECT_EQ(real_of(div(num(0), num(0))), std::nullopt);
  EXPECT_EQ(real_of(num("1000000000000")), std::nullopt);
  EXPECT_EQ(real_of(num("999999999999")), 999999999999.0);
  EXPECT_DOUBLE_EQ(*real_of(Expr::NthRoot{3, num(-8)}), -2.0);
  EXPECT_EQ(real_of(root(num(-4))), std::nullopt);
  // The exponent's fraction decides whether a negative base has a real power: 1/3 gives the cube
  // root -2, 2/3 gives its square 4, and 1/2 has none.
  EXPECT_NEAR(*real_of(Expr::Power{num(-8), div(num(1), num(3))}), -2.0, 1e-12);
  EXPECT_NEAR(*real_of(Expr::Power{num(-8), div(num(2), num(3))}), 4.0, 1e-12);
  EXPECT_EQ(real_of(Expr::Power{num(-8), div(num(1), num(2))}), std::nullopt);
  EXPECT_NEAR(*real_of(trig("sen", num(30))), 0.5, 1e-15);
  // real takes its argument in radians, while trig above takes degrees, so the same 30 gives
  // different sines.
  EXPECT_DOUBLE_EQ(*real_of(real("sen", num(30))), std::sin(30.0));
  EXPECT_DOUBLE_EQ(*real_of(Expr::Constant{"pi"}), 3.141592653589793);
  EXPECT_DOUBLE_EQ(*real_of(Expr::Constant{"other"}), 2.718281828459045);
  EXPECT_EQ(real_of(add({num(1), var("x")})), std::nullopt);
  EXPECT_EQ(real_of(Expr::Factorial{num(5)}), 120.0);
  EXPECT_EQ(real_of(Expr::Count{"comb", num(5), num(2)}), 10.0);
  EXPECT_EQ(real_of(Expr::Common{false, {num(4), num(6)}}), 12.0);
  // An exhausted budget leaves exact sub-values without a value.
  algebra::Budget spent = algebra::Budget::default_();
  ASSERT_TRUE(spent.charge(algebra::Budget::kWorkLimit).has_value());
  EXPECT_EQ(algebra::lines::real_of(Expr::Factorial{num(5)}, spent), std::nullopt);
  // The exponent is only a double here, yet it must be treated as one third. std::pow would return
  // NaN for a negative base with such an exponent.
  EXPECT_NEAR(algebra::lines::real_power(std::nullopt, -8, 0.3333333333333333), -2.0, 1e-12);
  // real_power reports a missing value as NaN, not as an empty optional.
  EXPECT_TRUE(std::isnan(algebra::lines::real_power(std::nullopt, -8, 0.5)));
}

// A negative number becomes a negation around a positive one, and a fraction becomes a division:
// -3/4 is neg(div(3, 4)), not a single rational.
TEST(Slips, NumberExpressions) {
  EXPECT_EQ(slips::num(q("5")), num(5));
  EXPECT_EQ(slips::num(q("-5")), neg(num(5)));
  EXPECT_EQ(slips::num(q("-3", "4")), neg(div(num(3), num(4))));
  EXPECT_EQ(slips::rat(-7), q("-7"));
}

}  // namespace
}  // namespace polynomial_test
}  // namespace lumaro::scalar

namespace lumaro::scalar {
namespace polynomial_test {
namespace {

// The deepest tree the JSON reader admits goes through every walker of the
// computation without trouble.
TEST(Walkers, DeepestTreeTheReaderAdmits) {
  std::string text = R"({"kind":"rational","value":{"numerator":"2","denominator":"1"}})";
  Expr deepest;
  // Each pass wraps the tree in an absolute value around a negation, two levels at a time, until
  // parsing or reading refuses it. The last accepted tree stays in deepest.
  for (;;) {
    std::string deeper = R"({"kind":"absolute","value":{"kind":"negate","value":)" + text + "}}";
    auto value = json::parse(deeper);
    Expr e;
    if (!value || !Expr::json_read(*value, e)) break;
    text = std::move(deeper);
    deepest = std::move(e);
  }
  // Also catches a loop that stopped on its first pass, when deepest would still be
  // default-constructed.
  ASSERT_TRUE(std::holds_alternative<Expr::Absolute>(deepest));
  // The outermost node is an absolute value, so the result is 2 however many negations lie below
  // it.
  EXPECT_EQ(constant_value(deepest), Rational::make("2", "1").value());
  algebra::Budget budget = algebra::Budget::default_();
  EXPECT_EQ(algebra::lines::real_of(deepest, budget), 2.0);
  std::vector<Rational> numbers;
  EXPECT_FALSE(shape(deepest, numbers).empty());
  EXPECT_EQ(numbers.size(), 1u);
  std::size_t position = 0;
  // Putting the collected numbers back, starting at position 0, must rebuild the same tree.
  EXPECT_EQ(with_numbers(deepest, numbers, position), deepest);
}

}  // namespace
}  // namespace polynomial_test
}  // namespace lumaro::scalar
