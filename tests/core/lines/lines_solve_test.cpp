/*
 * Compares pairs of algebra lines and checks the answer: equations by their solutions, expressions
 * by their values. A table row holds two lines and the expected outcome; compare picks the entry
 * point, and check turns the outcome string into assertions on the returned variant. Where a
 * difference is expected, its witness also goes to expect_witness together with both parsed lines.
 * The plain tests further down call equations, proportional and solutions directly, for details a
 * row has no field for, such as the values of both sides or the error of a canceled budget.
 */
#include <gtest/gtest.h>

#include "core/lines/lines.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines {
namespace {

using trees::q;
using witness::line;

// One comparison and what it must answer: "same", a witness kind ("at",
// "surd", "near") with the shown value, or an Unavailable code.
struct LineCase {
  const char* first;
  const char* second;
  // A string outside the four listed kinds is compared with the Unavailable code, so a misspelled
  // kind fails at the last assertions of check.
  const char* outcome;
  // Not read for "same" or for an Unavailable code, so those rows can leave it empty.
  const char* shown = "";
  Domain domain = Domain::Real;
};

core::Result<Compared> compare(const LineCase& c, const scalar::ScalarItem& a, const scalar::ScalarItem& b,
                               Budget& budget) {
  const auto& row = notation::Notation::portuguese();
  // The first line alone decides the route. "x = 1" against "x + 1" goes to equations and "x + 1"
  // against "x = 1" to expressions; the tables expect check_unavailable from both.
  if (std::holds_alternative<scalar::ScalarItem::Expression>(a)) return expressions(a, b, row, budget);
  return equations(a, b, std::nullopt, c.domain, row, budget);
}

void check(const LineCase& c, const core::Result<Compared>& result, const scalar::ScalarItem& first,
           const scalar::ScalarItem& second) {
  // A fatal assertion returns from a void function, so the result is not dereferenced below when
  // it holds an error.
  ASSERT_TRUE(result) << result.error().debug();
  const std::string outcome = c.outcome;
  if (outcome == "same") {
    EXPECT_TRUE(std::holds_alternative<Compared::Same>(*result));
    return;
  }
  if (outcome == "at" || outcome == "surd" || outcome == "near") {
    witness::expect_witness(first, second, *result);
    const Shown& shown = *std::get<Compared::Differs>(*result).witness;
    if (outcome == "at") {
      ASSERT_TRUE(std::holds_alternative<Shown::At>(shown));
      std::string values;
      // Joins the values in their stored order with a comma and no space, hence "x=1,y=-1" in the
      // tables.
      for (const auto& [k, v] : std::get<Shown::At>(shown).values)
        values += (values.empty() ? "" : ",") + std::string(scalar::name(k)) + "=" + v.display();
      EXPECT_EQ(values, c.shown);
    } else if (outcome == "surd") {
      ASSERT_TRUE(std::holds_alternative<Shown::Surd>(shown));
      EXPECT_EQ(std::get<Shown::Surd>(shown).notation, c.shown);
    } else {
      ASSERT_TRUE(std::holds_alternative<Shown::Near>(shown));
      EXPECT_EQ(std::get<Shown::Near>(shown).near, c.shown);
    }
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Compared::Unavailable>(*result)) << "expected " << outcome;
  EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, outcome);
}

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, CompareByTheirSolutions) {
  const LineCase& c = GetParam();
  const auto first = line(c.first);
  const auto second = line(c.second);
  // Each row gets its own budget, so a costly row cannot use up the visits or time of a later one.
  Budget budget = Budget::default_();
  check(c, compare(c, first, second, budget), first, second);
}

// The order of the two lines matters in rows that differ. For x^2 = 2 against x^2 = 3 the witness
// is -√2, the smaller root of the first line. For x^2 = 2 against x = 1 it is the rational root 1
// of the second line, not a surd of the first. Two equations without real roots, such as x^2 + 1 =
// 0 and x^2 + 2 = 0, count as the same under Domain::Real.
INSTANTIATE_TEST_SUITE_P(
    Equations, Lines,
    ::testing::Values(
        LineCase{"2x = 4", "x = 2", "same"},
        LineCase{"x + 1 = 3", "x = 2", "same"},
        LineCase{"x^2 - 5x + 6 = 0", "(x - 2)(x - 3) = 0", "same"},
        // The first line's root -1 is missing from the second.
        LineCase{"x^2 = 1", "x = 1", "at", "x=-1"},
        LineCase{"x^2 = 2", "x = 1", "at", "x=1"},
        LineCase{"x^2 = 2", "x^2 = 3", "surd", "-\\sqrt{2}"},
        LineCase{"x + 1 = x + 1", "x = 2", "at", "x=0"},
        LineCase{"x = 0", "x + 1 = x + 1", "at", "x=1"},
        // 0 makes a condition vanish: it is no solution of the first line.
        LineCase{"(x^2 - x)/x = 0", "x = 1", "same"},
        // Clearing x would gain the root 0 that the condition forbids.
        LineCase{"x^2/x = 0", "x = 0", "at", "x=0"},
        LineCase{"x*y = 1", "2x*y = 2", "same"},
        LineCase{"x*y = 1", "x = y", "needs_context"},
        LineCase{"x = 1", "y = 1", "needs_context"},
        LineCase{"x^2 + 1 = 0", "x^2 + 2 = 0", "same"},
        // Counted roots.
        LineCase{"x^3 = 8", "x = 2", "same"},
        LineCase{"x^3 = x", "x = 0", "at", "x=1"},
        LineCase{"x^3 - 2 = 0", "x^3 - 3 = 0", "near", "1.260"},
        LineCase{"(x^3 - 3x + 1)(x^2 + 1) = 0", "x^3 - 3x + 1 = 0", "same"},
        LineCase{"x^3 = 8", "x = 2", "degree_unavailable", "", Domain::Complex},
        // Surds.
        LineCase{"√2 x = 2", "x = √2", "same"},
        LineCase{"√2 x = 2", "x = 2", "root_unavailable"},
        LineCase{"x = √2", "x = 2", "surd", "\\sqrt{2}"},
        LineCase{"x = 1 - 2√3", "x = 1", "surd", "1 - 2\\sqrt{3}"},
        LineCase{"x^2 = √2", "x = 1", "root_unavailable"},
        // Real numbers without an exact form.
        LineCase{"π x = 1", "x = 1/π", "same"},
        LineCase{"π x = 1", "x = 0.3", "surd", "\\approx 0{,}3183"},
        LineCase{"π x^2 = 1", "x = 1", "check_unavailable"},
        LineCase{"x = 1", "x + 1", "check_unavailable"}));

// The witness must be a point where the values differ. (x + 1)^2 and x^2 + 1 are both 1 at x=0,
// but 4 and 2 at x=1. x + y and y + 2x give 0 and 1 at x=1, y=-1. x/x equals 1 although it is
// undefined at 0.
INSTANTIATE_TEST_SUITE_P(Expressions, Lines,
                         ::testing::Values(LineCase{"(x + 1)^2", "x^2 + 2x + 1", "same"},
                                           LineCase{"(x + 1)^2", "x^2 + 1", "at", "x=1"},
                                           LineCase{"x/x", "1", "same"},
                                           LineCase{"x + y", "y + 2x", "at", "x=1,y=-1"},
                                           LineCase{"x + 1", "y + 1", "needs_context"},
                                           LineCase{"sen 30° + x", "x + 1/2", "same"},
                                           LineCase{"π x", "3x", "at", "x=1"},
                                           LineCase{"x + 1", "x = 1", "check_unavailable"}));

TEST(Lines, WitnessSidesOfAnEquation) {
  const auto first = line("x^2 = 1");
  const auto second = line("x = 1");
  Budget budget = Budget::default_();
  auto result = equations(first, second, std::nullopt, Domain::Real, notation::Notation::portuguese(), budget);
  ASSERT_TRUE(result);
  const auto& at = std::get<Shown::At>(*std::get<Compared::Differs>(*result).witness);
  // Each value is left side minus right side at the witness x=-1: (-1)^2 - 1 = 0 shows that the
  // first line holds, and -1 - 1 = -2 that the second does not.
  EXPECT_EQ(at.first_sides.value, q(0));
  EXPECT_EQ(at.second_sides.value, q(-2));
}

TEST(Lines, TheRealPathWitnessIsTheFirstRootToTwelveDecimals) {
  const auto first = line("π x = 1");
  const auto second = line("x = 0.3");
  Budget budget = Budget::default_();
  auto result = equations(first, second, std::nullopt, Domain::Real, notation::Notation::portuguese(), budget);
  ASSERT_TRUE(result);
  const auto& surd = std::get<Shown::Surd>(*std::get<Compared::Differs>(*result).witness);
  // 1/π is 0.31830988618379..., which rounds to 0.318309886184. The table row for the same pair
  // shows four decimals, while the stored value keeps twelve.
  EXPECT_EQ(surd.value, exact::Exact::of(q("318309886184", "1000000000000")));
  EXPECT_TRUE(surd.first);
}

TEST(Lines, BudgetFailuresAreErrors) {
  Budget budget = Budget::default_();
  // The flag is raised before the call, so the comparison must report an error and not an
  // Unavailable answer.
  budget.cancel->store(true);
  auto result = equations(line("x^2 = 1"), line("x = 1"), std::nullopt, Domain::Real,
                          notation::Notation::portuguese(), budget);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "canceled");
}

TEST(Proportional, TermByTerm) {
  using trees::px;
  // One factor must fit all terms: {2, 4} is -2 times {-1, -2}, while {1, 3} would need 2 for one
  // term and 4/3 for the other. Two empty polynomials are proportional, but an empty one is not
  // proportional to a nonzero one.
  EXPECT_TRUE(*proportional(px({2, 4}), px({-1, -2})));
  EXPECT_FALSE(*proportional(px({2, 4}), px({1, 3})));
  EXPECT_FALSE(*proportional(px({2, 4}), px({2, 4, 1})));
  EXPECT_FALSE(*proportional(px({0, 1}), px({0, 0, 1})));
  EXPECT_TRUE(*proportional(px({}), px({})));
  EXPECT_FALSE(*proportional(px({}), px({1})));
}

TEST(Solutions, RootsAtWhichNoConditionVanishes) {
  Budget budget = Budget::default_();
  auto form = polynomial::Form::from_expr(trees::div(trees::add(trees::pow(trees::x(), 2), trees::neg(trees::x())),
                                                     trees::x()),
                                          budget);
  ASSERT_TRUE(form);
  // Dividing x out of (x^2 - x)/x leaves x - 1. Its root 1 does not make the denominator vanish,
  // so no root is lost and 1 is the whole solution set.
  EXPECT_FALSE(*loses_a_root(*form, "s:x", budget));
  auto solved = solutions(*form, "s:x", Domain::Real, budget);
  ASSERT_TRUE(solved);
  ASSERT_TRUE(std::holds_alternative<Solutions::Roots>(*solved));
  EXPECT_EQ(std::get<Solutions::Roots>(*solved).values, (std::vector{exact::Exact::of(q(1))}));

  // A default-constructed form is zero, so each value of x solves it and the answer is Every, not
  // a list of roots.
  polynomial::Form zero;
  EXPECT_TRUE(std::holds_alternative<Solutions::Every>(*solutions(zero, "s:x", Domain::Real, budget)));
}

}  // namespace
}  // namespace lumaro::algebra::lines
