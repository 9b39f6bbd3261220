/*
 * Checks how functions of x are recognised as constants, lines, quadratics, scaled families or
 * quotients, and how polynomial roots and enumeration bounds are computed. Text goes through typed
 * into a tree, the tree into a properties function together with a budget, and the result through
 * a shown overload into a short string, so the tables compare plain text. The budget is state that
 * calls draw on; the tables make a new one for each row so that no row depends on the one before
 * it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::forms_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;

// A text that does not parse is recorded as a failure and replaced by zero, so the rest of the
// table can still be built. The error is read only in the failing case, because gtest does not
// evaluate the streamed part when the check holds.
Expr typed(const std::string& text) {
  auto got = parser::parse(text);
  EXPECT_TRUE(got) << text << ": " << got.error().message;
  return got ? std::move(*got) : Expr::zero();
}

std::string tex(const Expr& e) { return expression::latex(e); }

// family: outer_scale | inner_scale | inner_shift | outer_shift [| base]
std::string shown(const std::optional<Form>& form) {
  // The four parts read as outer_scale * g(inner_scale * x + inner_shift) + outer_shift, so
  // 2sin(3x+1)+4 prints as 2 | 3 | 1 | 4. The fifth part appears for powers, as in 2^x.
  if (!form) return "none";
  std::string out = form->family + ": " + tex(form->outer_scale) + " | " + tex(form->inner_scale) + " | " +
                    tex(form->inner_shift) + " | " + tex(form->outer_shift);
  if (form->power_base) out += " | " + tex(*form->power_base);
  return out;
}

// Prints the constant term first: (2x+1)^2 is 1 + 4x + 4x^2 and gives "1, 4, 4".
std::string shown(const std::optional<Quadratic>& q) {
  return q ? tex(q->c0) + ", " + tex(q->c1) + ", " + tex(q->c2) : "none";
}

TEST(FunctionForms, Classify) {
  Expr applied = Expr::Applied{"t", typed("2x"), typed("t+1"), RealDomain::all()};
  Expr restricted = Expr::restricted(typed("sin(x)"), typed("x"), between(num("0"), num("1")));
  struct Row {
    std::string name;
    Expr e;
    std::string want;
  };
  // Squares are completed: x^2-2x is (x-1)^2 - 1, hence 1 | 1 | -1 | -1. A constant counts as a
  // line with outer scale 0. Scales must be numbers, so "a x" has no form, and a power needs a
  // positive constant base, which admits 1^x but not 0^x or (-2)^x.
  const std::vector<Row> rows = {
      {"3x+2", typed("3x+2"), "linear: 3 | 1 | 0 | 2"},
      {"5", typed("5"), "linear: 0 | 1 | 0 | 5"},
      {"x/2", typed("x/2"), R"(linear: \frac{1}{2} | 1 | 0 | 0)"},
      {"x^2-2x", typed("x^2-2x"), "square: 1 | 1 | -1 | -1"},
      {"(2x+1)^2", typed("(2x+1)^2"), R"(square: 4 | 1 | \frac{1}{2} | 0)"},
      {"x x x", typed("x*x*x"), "none"},
      {"x^3", typed("x^3"), "none"},
      {"x^1", ipow(sym("x"), 1), "none"},
      {"2sin(3x+1)+4", typed("2sin(3x+1)+4"), "sin: 2 | 3 | 1 | 4"},
      {"sqrt(x^2)", typed("sqrt(x^2)"), "abs: 1 | 1 | 0 | 0"},
      {"sqrt(x)", typed("sqrt(x)"), "sqrt: 1 | 1 | 0 | 0"},
      {"-sqrt(x-3)", typed("-sqrt(x-3)"), "sqrt: -1 | 1 | -3 | 0"},
      {"2^x", typed("2^x"), "power: 1 | 1 | 0 | 0 | 2"},
      {"1^x", Expr::PositiveRealPower{num("1"), sym("x")}, "power: 1 | 1 | 0 | 0 | 1"},
      {"(-2)^x", Expr::PositiveRealPower{num("-2"), sym("x")}, "none"},
      {"0^x", Expr::PositiveRealPower{num("0"), sym("x")}, "none"},
      {"sin(x^2)", typed("sin(x^2)"), "none"},
      {"x sin(x)", typed("x sin(x)"), "none"},
      {"1/x", typed("1/x"), "none"},
      {"x^x", Expr::PositiveRealPower{sym("x"), sym("x")}, "none"},
      {"a x", typed("a x"), "none"},
      {"0 sin(x)", mul(num("0"), typed("sin(x)")), "sin: 0 | 1 | 0 | 0"},
      {"sin(x)/0", div(typed("sin(x)"), num("0")), "none"},
      {"restricted sin(x)", restricted, "sin: 1 | 1 | 0 | 0"},
      {"applied t+1 at 2x", applied, "linear: 2 | 1 | 0 | 1"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(classify(row.e, "x", budget)), row.want) << row.name;
  }
}

TEST(FunctionForms, QuadraticLinearConstantAndRationalParts) {
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(shown(quadratic(typed("(2x+1)^2"), "x", budget)), "1, 4, 4");
  EXPECT_EQ(shown(quadratic(typed("(x+1)(x-1)/2"), "x", budget)), R"(-\frac{1}{2}, 0, \frac{1}{2})");
  EXPECT_EQ(shown(quadratic(typed("x*x*x"), "x", budget)), "none");
  // The cubic terms would cancel, yet the answer is none: passing through a degree above two is
  // enough for a refusal.
  EXPECT_EQ(shown(quadratic(typed("x^2 x - x^3"), "x", budget)), "none");
  EXPECT_EQ(shown(quadratic(typed("sin(x)"), "x", budget)), "none");
  // -(3x-6)/3 is -x + 2, so the slope is -1 and the intercept 2.
  const auto line = linear(typed("-(3x-6)/3"), "x", budget);
  ASSERT_TRUE(line);
  EXPECT_EQ(tex(line->slope) + ", " + tex(line->intercept), "-1, 2");
  EXPECT_FALSE(linear(typed("x^2"), "x", budget));
  // constant refuses an expression that mentions x even if its value does not depend on it, and
  // also one with another free symbol such as a.
  EXPECT_FALSE(constant(typed("x-x"), "x", budget));
  EXPECT_FALSE(constant(typed("a"), "x", budget));
  const auto c = constant(typed("2pi/4"), "x", budget);
  ASSERT_TRUE(c);
  EXPECT_EQ(tex(*c), R"(\frac{1}{2} \cdot \pi)");

  // Compares the JSON of whole trees, not values: 1/x+1 must give the numerator 1+x in that order
  // over x, and a polynomial gets the denominator 1.
  const auto parts = [&](const std::string& text) -> std::string {
    const auto got = rational_parts(typed(text), "x", budget);
    return got ? json::to_text(got->numerator) + " / " + json::to_text(got->denominator) : "none";
  };
  EXPECT_EQ(parts("1/x+1"), json::to_text(typed("1+x")) + " / " + json::to_text(typed("x")));
  EXPECT_EQ(parts("sin(x)/x"), "none");
  EXPECT_EQ(parts("x*x*x"), json::to_text(typed("x*x*x")) + " / " + json::to_text(num("1")));
}

// The flag is set before any work starts. Functions that return an optional then answer none, so
// none is not proof that a form is missing; ev returns a result and can name the cause. A bare x
// is still classified under the same budget.
TEST(FunctionForms, CancelledBudget) {
  auto flag = std::make_shared<std::atomic<bool>>(true);
  auto budget = algebra::Budget::new_(flag);
  EXPECT_EQ(shown(quadratic(typed("x"), "x", budget)), "none");
  EXPECT_EQ(shown(classify(typed("3x+2"), "x", budget)), "none");
  EXPECT_EQ(shown(classify(typed("x"), "x", budget)), "linear: 1 | 1 | 0 | 0");
  EXPECT_FALSE(constant(typed("x+1"), "x", budget));
  const auto got = ev(typed("1+1"), budget);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "canceled");
}

std::string shown(const core::Result<Roots>& got) {
  if (!got) return std::string(got.error().code) + ": " + got.error().message;
  // Has to come before the list: when every input is a root, the values are not the answer.
  if (got->every_input) return "every input";
  std::string out = "[";
  for (std::size_t i = 0; i < got->values.size(); ++i) out += (i ? ", " : "") + tex(got->values[i]);
  return out + "]";
}

TEST(FunctionRoots, PolynomialRoots) {
  struct Row {
    std::string c0, c1, c2;
    std::string want;
  };
  // Coefficients run from c0 to c2, so -6, 1, 1 is x^2 + x - 6 with the roots -3 and 2. A double
  // root is listed once. With a negative c2 the larger root comes first, as in [1, -1], so the
  // list is not always ascending.
  const std::vector<Row> rows = {
      {"0", "0", "0", "every input"},
      {"5", "0", "0", "[]"},
      {"-6", "2", "0", "[3]"},
      {"1", "0", "1", "[]"},
      {"1", "-2", "1", "[1]"},
      {"-2", "0", "1", R"([-1 \cdot \sqrt{2}, \sqrt{2}])"},
      {"1", "0", "-1", "[1, -1]"},
      {"-6", "1", "1", "[-3, 2]"},
      {"pi", "0", "-1", R"([\frac{1}{2} \cdot \sqrt{4 \cdot \pi}, -\frac{1}{2} \cdot \sqrt{4 \cdot \pi}])"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(polynomial_roots(Quadratic{typed(row.c0), typed(row.c1), typed(row.c2)}, budget)), row.want)
        << row.c0 << ", " << row.c1 << ", " << row.c2;
  }
}

TEST(FunctionRoots, EnumerationBounds) {
  const std::string wide = "computation_limit: The exact branch enumeration exceeds its bounded window.";
  struct Row {
    std::string lower, upper, offset, period;
    std::string want;
  };
  // The bounds hold the integers k for which offset + k * period lies between lower and upper,
  // widened by two on both sides: 0..10 with period 1 gives -2..12. A span of 128 periods is
  // accepted and 129 is not; a huge offset and a zero period end in the same refusal.
  const std::vector<Row> rows = {
      {"0", "10", "0", "1", "-2..12"},
      {"0", "2pi", "0", "pi", "-2..4"},
      {"0", "128", "0", "1", "-2..130"},
      {"0", "129", "0", "1", wide},
      {"0", "1", "2000000000000", "1", wide},
      {"0", "1", "0", "0", wide},
      {"0", "1", "0", "1/0", "undefined_expression: The divisor is zero."},
      {"0", "x", "0", "1", "missing_input: Supply every numerical input."},
      {"-pi/2", "pi/2", "pi/2", "pi", "-3..2"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const auto got =
        enumeration_bounds(typed(row.lower), typed(row.upper), typed(row.offset), typed(row.period), budget);
    const std::string said = got ? std::to_string(got->low) + ".." + std::to_string(got->high)
                                 : std::string(got.error().code) + ": " + got.error().message;
    // A prefix match, so a message may go on after the sentence given in the table.
    EXPECT_TRUE(said.starts_with(row.want)) << row.lower << ".." << row.upper << ": " << said;
  }
}

}  // namespace
}  // namespace lumaro::functions::forms_tests
