/*
 * Tests how elementary functions are evaluated on exact expressions, where a call gives a simpler
 * exact form, the function left as it stands, or a coded refusal. Wanted values are trees built by
 * small helpers for roots and multiples of pi and are compared through exact_rows. Sine and cosine
 * are checked against a hand-written unit circle, and the tangent against floating-point values by
 * way of an enclosure. The remaining tests pin the work charged for square roots and call the
 * trigonometric steps directly.
 */
#include "core/functions/elementary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/functions/arithmetic.hpp"
#include "core/functions/compare.hpp"
#include "tests/core/functions/exact_rows.hpp"

namespace lumaro::functions::testing::elementary_cases {
namespace {

using exact_rows::refusal;
using exact_rows::Row;

// The unqualified elementary only builds a node, while expression::elementary evaluates.
// root("8978") therefore stays a plain square root and can serve as the wanted result of a call
// that finds nothing to simplify.
Expr root(std::string_view n) { return elementary("sqrt", num(n)); }
// half_root("-1", "3") is -1/2 * sqrt(3), the sine of -pi/3. The sign travels in the numerator of
// the factor.
Expr half_root(std::string_view sign, std::string_view n) { return mul(num(sign, "2"), root(n)); }
Expr k_pi(std::string_view n, std::string_view d = "1") { return mul(num(n, d), pi()); }

// Every evaluation gets its own budget, so a row's result does not depend on how many rows came
// before it.
core::Result<Expr> value_at(std::string_view name, Expr x) {
  algebra::Budget budget = algebra::Budget::default_();
  return expression::elementary(name, std::move(x), budget);
}

// sin(o * pi / 12) for o = 0..23, written out from the unit circle; empty
// where the angle is not a multiple of pi/6 or pi/4.
std::optional<Expr> unit_circle_sine(int o) {
  // One step is 15 degrees, so case 2 is 30 degrees and case 3 is 45. Steps o and 12 - o share a
  // line because sin(pi - x) = sin x, and the steps from 13 to 23 repeat the first half with the
  // sign turned. Eight steps, such as 1, 5 and 7, reach the default, which leaves 16 angles a
  // turn.
  switch (o) {
    case 0: case 12: return num("0");
    case 2: case 10: return num("1", "2");
    case 3: case 9: return half_root("1", "2");
    case 4: case 8: return half_root("1", "3");
    case 6: return num("1");
    case 14: case 22: return num("-1", "2");
    case 15: case 21: return half_root("-1", "2");
    case 16: case 20: return half_root("-1", "3");
    case 18: return num("-1");
    default: return std::nullopt;
  }
}

// Every multiple of pi/6 and pi/4 over two turns, negative angles included:
// sine and cosine take the unit circle's exact shapes, and the tangent's exact
// value lies where the floating tangent does (or the angle is a pole).
TEST(FunctionElementary, TrigonometryOverTwoTurns) {
  int checked = 0;
  for (int o = -24; o < 24; ++o) {
    // In C++ the remainder of a negative number is negative or zero, so -1 % 24 is -1. Adding 24
    // and reducing again gives 23, a step the table knows.
    const int turned = ((o % 24) + 24) % 24;
    const auto s = unit_circle_sine(turned);
    if (!s) continue;
    // This mul evaluates the product and returns a Result, unlike the tree builder of the same
    // name, so sin and cos receive an angle that is already worked out.
    const Expr angle = *expression::arithmetic::mul(num(std::to_string(o), "12"), pi());
    const std::string label = std::to_string(o) + "pi/12";
    // The cosine is the sine a quarter turn later, which is six steps: for step 20, (20 + 6) % 24
    // = 2 gives cos 300 degrees = 1/2. Six steps lead from one angle in the table to another, so
    // the lookup for the cosine is never empty here.
    exact_rows::expect_rows({
        {"sin " + label, value_at("sin", angle), *s},
        {"cos " + label, value_at("cos", angle), *unit_circle_sine((turned + 6) % 24)},
    });
    const auto tangent = value_at("tan", angle);
    // Steps 6 and 18 are 90 and 270 degrees, where the cosine is 0 and the tangent must be
    // refused. The continue leaves these angles out of the count.
    if (turned % 12 == 6) {
      ASSERT_FALSE(tangent) << label;
      EXPECT_EQ(tangent.error(), (MathError{"undefined_expression", "Division by zero is undefined."})) << label;
      continue;
    }
    ASSERT_TRUE(tangent) << label << ": " << exact_rows::shown(tangent);
    algebra::Budget budget = algebra::Budget::default_();
    // The outer result says whether the calculation succeeded, the inner one whether a box was
    // found. Both have to hold before the bounds are read.
    const auto box = expression::compare_detail::enclosure(*tangent, budget, 0);
    ASSERT_TRUE(box && *box) << label << " has no enclosure: " << json::to_text(*tangent);
    const double wanted = std::tan(o * std::numbers::pi / 12);
    // The box surrounds the exact tangent, but std::tan works on a rounded angle and may fall just
    // outside a narrow box. The margin of 1e-12 on each side allows for that.
    EXPECT_LE((*box)->lower.get_d(), wanted + 1e-12) << label;
    EXPECT_GE((*box)->upper.get_d(), wanted - 1e-12) << label;
    ++checked;
  }
  // Without this count, a table that returned empty for every step would skip all the angles and
  // the test would pass with nothing checked.
  EXPECT_EQ(checked, 28);  // 32 angles, 4 of them poles
}

TEST(FunctionElementary, ReductionsAndConditions) {
  // The two refusals say different things: undefined means the condition is known to fail, as for
  // sqrt(-1), and unresolved means it cannot be decided, as for sqrt(x) with a free symbol.
  const auto undefined = [](std::string message) { return refusal("undefined_expression", std::move(message)); };
  const auto unresolved = [](std::string message) { return refusal("condition_unavailable", std::move(message)); };
  const std::string kOutside = "The inverse-trigonometric input must be in [-1,1].";
  // Rows marked "stays" want a success holding the unevaluated function, not an error. The largest
  // square factor found is taken out, so 72/5 gives 6 * sqrt(2/5), but 8978 = 2 * 67^2 stays
  // because 67 is above the last trial factor, 64. exp(k log a) becomes a^k for whole k only: k =
  // -2 and a = 3 give 1/9, k = 1/2 stays, and k = 2000 is a refusal. sin undoes asin, whereas cos
  // of asin is left alone.
  exact_rows::expect_rows({
      {"ln is not a name", value_at("ln", num("1")), refusal("invalid_function", "Unknown elementary function.")},
      {"Sin is not a name", value_at("Sin", num("1")), refusal("invalid_function", "Unknown elementary function.")},
      {"abs -3", value_at("abs", num("-3")), num("3")},
      {"abs -pi", value_at("abs", neg(pi())), pi()},
      {"abs 0", value_at("abs", num("0")), num("0")},
      {"abs of a symbol", value_at("abs", sym("x")), unresolved("The sign of this exact value is unresolved.")},
      // Square-factor reduction.
      {"sqrt 0", value_at("sqrt", num("0")), num("0")},
      {"sqrt 4/9", value_at("sqrt", num("4", "9")), num("2", "3")},
      {"sqrt 8", value_at("sqrt", num("8")), mul(num("2"), root("2"))},
      {"sqrt 12", value_at("sqrt", num("12")), mul(num("2"), root("3"))},
      {"sqrt 50", value_at("sqrt", num("50")), mul(num("5"), root("2"))},
      {"sqrt 1/8", value_at("sqrt", num("1", "8")), mul(num("1", "2"), elementary("sqrt", num("1", "2")))},
      {"sqrt 72/5", value_at("sqrt", num("72", "5")), mul(num("6"), elementary("sqrt", num("2", "5")))},
      {"sqrt 2*67^2 beyond the trial squares", value_at("sqrt", num("8978")), root("8978")},
      {"sqrt 2^200 (a square)", value_at("sqrt", num("1606938044258990275541962092341162602522202993782792835301376")),
       num("1267650600228229401496703205376")},
      {"sqrt -1", value_at("sqrt", num("-1")), undefined("Square root requires a nonnegative real argument.")},
      {"sqrt pi stays", value_at("sqrt", pi()), elementary("sqrt", pi())},
      {"sqrt of a symbol", value_at("sqrt", sym("x")), unresolved("The square-root condition is unresolved.")},
      // Logarithm and exponential.
      {"log 1", value_at("log", num("1")), num("0")},
      {"log e", value_at("log", Expr::E{}), num("1")},
      {"log exp pi", value_at("log", elementary("exp", pi())), pi()},
      {"log 0", value_at("log", num("0")), undefined("The real logarithm requires a positive argument.")},
      {"log -1", value_at("log", num("-1")), undefined("The real logarithm requires a positive argument.")},
      {"log 2 stays", value_at("log", num("2")), elementary("log", num("2"))},
      {"log of a symbol", value_at("log", sym("x")), unresolved("The logarithm argument's positivity is unresolved.")},
      {"exp 0", value_at("exp", num("0")), num("1")},
      {"exp 1", value_at("exp", num("1")), Expr::E{}},
      {"exp log 2", value_at("exp", elementary("log", num("2"))), num("2")},
      {"exp 3 log 2", value_at("exp", mul(num("3"), elementary("log", num("2")))), num("8")},
      {"exp -2 log 3", value_at("exp", mul(num("-2"), elementary("log", num("3")))), num("1", "9")},
      {"exp (1/2) log 2 stays", value_at("exp", mul(num("1", "2"), elementary("log", num("2")))),
       elementary("exp", mul(num("1", "2"), elementary("log", num("2"))))},
      {"exp 2000 log 2", value_at("exp", mul(num("2000"), elementary("log", num("2")))),
       refusal("computation_limit", "Integer exponent exceeds 1,024.")},
      // Trigonometric values off the table and inverse pairs.
      {"sin 13pi/6", value_at("sin", k_pi("13", "6")), num("1", "2")},
      {"sin pi/6 as a quotient", value_at("sin", div(pi(), num("6"))), num("1", "2")},
      {"sin pi/5 stays", value_at("sin", k_pi("1", "5")), elementary("sin", k_pi("1", "5"))},
      {"sin 1 stays", value_at("sin", num("1")), elementary("sin", num("1"))},
      {"sin asin 1/3", value_at("sin", elementary("asin", num("1", "3"))), num("1", "3")},
      {"cos asin 1/3 stays", value_at("cos", elementary("asin", num("1", "3"))),
       elementary("cos", elementary("asin", num("1", "3")))},
      {"tan atan 5", value_at("tan", elementary("atan", num("5"))), num("5")},
      // Inverse trigonometric values.
      {"asin 2", value_at("asin", num("2")), undefined(kOutside)},
      {"acos -3/2", value_at("acos", num("-3", "2")), undefined(kOutside)},
      {"asin sqrt 2 (above 1)", value_at("asin", root("2")), undefined(kOutside)},
      {"asin of a symbol", value_at("asin", sym("x")),
       unresolved("The inverse-trigonometric input bounds are unresolved.")},
      {"asin 1/2", value_at("asin", num("1", "2")), k_pi("1", "6")},
      {"asin -1", value_at("asin", num("-1")), k_pi("-1", "2")},
      {"asin 0", value_at("asin", num("0")), num("0")},
      {"asin sqrt3/2", value_at("asin", half_root("1", "3")), k_pi("1", "3")},
      {"asin -sqrt2/2", value_at("asin", half_root("-1", "2")), k_pi("-1", "4")},
      {"acos 1/2", value_at("acos", num("1", "2")), k_pi("1", "3")},
      {"acos 1", value_at("acos", num("1")), num("0")},
      {"acos -1", value_at("acos", num("-1")), pi()},
      {"acos 0", value_at("acos", num("0")), k_pi("1", "2")},
      {"acos -sqrt3/2", value_at("acos", half_root("-1", "3")), k_pi("5", "6")},
      {"asin 1/3 stays", value_at("asin", num("1", "3")), elementary("asin", num("1", "3"))},
      {"atan 1", value_at("atan", num("1")), k_pi("1", "4")},
      {"atan -1", value_at("atan", num("-1")), k_pi("-1", "4")},
      {"atan 0", value_at("atan", num("0")), num("0")},
      {"atan sqrt 3", value_at("atan", root("3")), k_pi("1", "3")},
      {"atan -sqrt 3", value_at("atan", mul(num("-1"), root("3"))), k_pi("-1", "3")},
      {"atan 1/sqrt 3 stays", value_at("atan", div(num("1"), root("3"))), elementary("atan", div(num("1"), root("3")))},
  });
}

// The square-factor search tries every p from 2 to 64 whatever it finds, and
// pays for each division; a perfect square costs nothing beyond its test.
TEST(FunctionElementary, SquareFactorCosts) {
  // The budget is new and serves one square root, so the work it returns is that call's whole
  // charge.
  const auto cost = [](std::string_view n, std::string_view d = "1") {
    algebra::Budget budget = algebra::Budget::default_();
    EXPECT_TRUE(expression::elementary("sqrt", num(n, d), budget));
    return budget.work;
  };
  EXPECT_EQ(cost("9"), 2U);          // the call and the sign test
  // The trial factors 2 to 64 make 64 - 2 + 1 = 63 divisions, charged on top of the 2 units that
  // every call here pays.
  EXPECT_EQ(cost("7"), 2U + 63U);    // no square factor
  // 8 is 2^2 * 2, so one division succeeds and adds one unit. The last line shows that 1/8 costs
  // the same: a factor in the denominator is charged like one in the numerator, and the 63 trials
  // are not paid twice.
  EXPECT_EQ(cost("8"), 2U + 63U + 1U);
  EXPECT_EQ(cost("72"), 2U + 63U + 2U);  // 2^2 once, 3^2 once
  EXPECT_EQ(cost("1", "8"), 2U + 63U + 1U);
}

TEST(FunctionElementary, TrigByCoefficient) {
  algebra::Budget budget = algebra::Budget::default_();
  // trig takes the angle as a rational multiple of pi, so 7/4 means 7pi/4, or 315 degrees, where
  // the sine is -sqrt(2)/2 and the cosine sqrt(2)/2.
  const auto trig_at = [&](std::string_view name, std::string_view n, std::string_view d) {
    return expression::trig(name, q(n, d), budget);
  };
  const auto fifth = trig_at("sin", "1", "5");
  ASSERT_TRUE(fifth);
  // The call succeeds but holds no value: pi/5 has no entry among the exact angles, and that is
  // not an error. The lines below use ** to go through both layers.
  EXPECT_FALSE(*fifth);
  EXPECT_EQ(**trig_at("sin", "7", "4"), half_root("-1", "2"));
  EXPECT_EQ(**trig_at("cos", "7", "4"), half_root("1", "2"));
  EXPECT_EQ(**trig_at("tan", "-1", "3"), mul(num("-1"), root("3")));
  EXPECT_EQ(**trig_at("tan", "1", "4"), num("1"));
  // A 256-bit numerator reduces modulo the turn like a small one.
  EXPECT_EQ(**trig_at("sin", "57896044618658097711785492504343953926634992332820282019728792003956564819969", "4"),
            half_root("1", "2"));
  // These are steps that unit_circle_sine leaves empty, with -1 standing for 23. Called directly,
  // sine_at answers them with an error, whereas trig reports an angle it has no exact value for as
  // an empty success.
  for (const int o : {1, 5, 7, 11, 13, 23, -1}) {
    const auto fifteen = expression::elementary_detail::sine_at(o);
    ASSERT_FALSE(fifteen) << o;
    EXPECT_EQ(fifteen.error().code, "exact_unavailable") << o;
  }
}

}  // namespace
}  // namespace lumaro::functions::testing::elementary_cases
