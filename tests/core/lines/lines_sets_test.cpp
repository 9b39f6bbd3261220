/*
 * Checks the exact comparison of relations as sets of values of one letter. A line is parsed into
 * a Set of relations joined by "and" or "or"; its cuts, the points where the truth may change,
 * split the number line, and two lines are told apart by a point where one holds and the other
 * does not. That point is shown as a rational or as a surd. The later tests cover the pieces used
 * on the way: evaluation of both sides at a point, truth from a sign, the letters of a line and
 * the radical form of roots. Results carry errors apart from answers, so many checks unwrap twice.
 */
#include <gtest/gtest.h>

#include "core/lines/lines.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines {
namespace {

using trees::q;
using witness::line;

// One comparison of two lines with its expected outcome. The witness value is used for "at" alone,
// which is why it can be left out elsewhere.
struct SetCase {
  const char* first;
  const char* second;
  const char* outcome;  // "same", "at", "surd" or an Unavailable code
  const char* at = "";  // the witness value of "at"
};

class Sets : public ::testing::TestWithParam<SetCase> {};

// Any outcome other than "same", "at" and "surd" is taken as a code of Compared::Unavailable, so a
// misspelled outcome fails there instead of being skipped.
TEST_P(Sets, CompareWithAWitnessTheLearnerCanCheck) {
  const SetCase& c = GetParam();
  const auto first = line(c.first);
  const auto second = line(c.second);
  Budget budget = Budget::default_();
  auto result = sets(first, second, budget);
  // An error in the result would make the dereferences below invalid, so the test stops here and
  // prints it.
  ASSERT_TRUE(result) << result.error().debug();
  const std::string outcome = c.outcome;
  if (outcome == "same") {
    EXPECT_TRUE(std::holds_alternative<Compared::Same>(*result));
  } else if (outcome == "at" || outcome == "surd") {
    // Checks the witness against both lines before its form is looked at, so a point of the right
    // kind that separates nothing still fails.
    witness::expect_witness(first, second, *result);
    const Shown& shown = *std::get<Compared::Differs>(*result).witness;
    if (outcome == "at") {
      ASSERT_TRUE(std::holds_alternative<Shown::At>(shown));
      const auto& at = std::get<Shown::At>(shown);
      // Needed before values[0] is read.
      ASSERT_EQ(at.values.size(), 1u);
      EXPECT_EQ(at.values[0].first, "s:x");
      EXPECT_EQ(at.values[0].second.display(), c.at);
    } else {
      EXPECT_TRUE(std::holds_alternative<Shown::Surd>(shown));
    }
  } else {
    ASSERT_TRUE(std::holds_alternative<Compared::Unavailable>(*result));
    EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, outcome);
  }
}

// Trial integers come first, in the order 0, 1, -1, 2, -2. For x² < 2 and x < 2 the first four
// agree, and at -2 the first is false (4 < 2) while the second is true. For 3x > 1 and 3x ≥ 1 no
// integer differs, so the cut 1/3 itself is the witness. The last five lines have no comparison:
// different or several letters, no letter, degree three and an irrational coefficient.
INSTANTIATE_TEST_SUITE_P(
    Lines, Sets,
    ::testing::Values(SetCase{"x < 2", "2 > x", "same"},
                      // Only 2 separates them, reached after 0, 1 and -1.
                      SetCase{"x < 2", "x <= 2", "at", "2"},
                      SetCase{"x^2 < 2", "x < 2", "at", "-2"},
                      SetCase{"x + 1 > 3", "x > 2", "same"},
                      SetCase{"2x - 6 >= 0", "x >= 3", "same"},
                      SetCase{"x^2 - 1 < 0", "-1 < x ∧ x < 1", "same"},
                      SetCase{"x < -1 ∨ x > 1", "x^2 > 1", "same"},
                      SetCase{"x < -1 ∨ x > 1", "x^2 >= 1", "at", "1"},
                      // The sets differ only at a rational that no trial integer is.
                      SetCase{"3x > 1", "3x >= 1", "at", "1/3"},
                      // 1/x > 0 is undefined at 0: x > 0 and x >= 0 differ there, x > 0 does not.
                      SetCase{"1/x > 0", "x > 0", "same"},
                      SetCase{"1/x > 0", "x >= 0", "at", "0"},
                      SetCase{"x ≠ 1", "x < 1 ∨ x > 1", "same"},
                      SetCase{"x < 2", "y < 2", "needs_context"},
                      SetCase{"x + y < 2", "x + y < 2", "needs_context"},
                      SetCase{"1 < 2", "3 > 2", "check_unavailable"},
                      SetCase{"x^3 > 1", "x > 1", "degree_unavailable"},
                      SetCase{"√2 x > 1", "x > 1", "root_unavailable"}));

TEST(Sets, SurdWitnessWhenOnlyIrrationalPointsDiffer) {
  // x² > 2 and x² ≥ 2 differ only at ±√2: the first differing sample is -√2,
  // which satisfies the second line only.
  const auto first = line("x^2 > 2");
  const auto second = line("x^2 >= 2");
  Budget budget = Budget::default_();
  auto result = sets(first, second, budget);
  ASSERT_TRUE(result) << result.error().debug();
  witness::expect_witness(first, second, *result);
  const auto& surd = std::get<Shown::Surd>(*std::get<Compared::Differs>(*result).witness);
  EXPECT_EQ(surd.letter, "s:x");
  EXPECT_EQ(surd.notation, "-\\sqrt{2}");
  // The flag tells whether the first line holds at the witness; here 2 > 2 is false.
  EXPECT_FALSE(surd.first);
}

TEST(Sets, MoreThanThirtyTwoCutsIsAComputationLimit) {
  // Seventeen joined quadratics give 34 distinct cuts.
  std::string text;
  for (int k = 1; k <= 17; ++k) {
    if (k > 1) text += " ∨ ";
    // Using k² puts the cuts at the integers -k and k, so no two parts share one and 2 · 17 = 34
    // exceeds the limit of 32.
    text += "x^2 < " + std::to_string(k * k);
  }
  Budget budget = Budget::default_();
  auto result = sets(line(text), line("x < 1"), budget);
  ASSERT_TRUE(result) << result.error().debug();
  // Reaching this limit is a regular answer, not an error of the result, unlike the cancellation
  // tested next.
  EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, "computation_limit");
}

// A canceled comparison must come back as an error. As an Unavailable answer it could be mistaken
// for a property of the two lines.
TEST(Sets, CancellationStaysAnError) {
  Budget budget = Budget::default_();
  budget.cancel->store(true);
  auto result = sets(line("x^2 < 2"), line("x < 2"), budget);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "canceled");
}

// Each relation becomes one part, in written order, and conjunctive records the joiner: false for
// ∨. A line that is no relation gives an error and not an empty set, which would have a truth
// value of its own, as the last two checks show.
TEST(SetOf, RelationsOnlyAndTheJoiner) {
  Budget budget = Budget::default_();
  auto joined = Set::of(line("x < 1 ∨ x > 2"), budget);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->parts.size(), 2u);
  EXPECT_FALSE(joined->conjunctive);
  EXPECT_EQ(joined->parts[1].operator_, "gt");
  auto expression = Set::of(line("x + 1"), budget);
  ASSERT_FALSE(expression);
  EXPECT_EQ(expression.error().code, "check_unavailable");
  EXPECT_EQ(expression.error().message, "Only relations are sets of values.");

  // An empty set of parts holds everywhere when conjunctive, nowhere otherwise.
  const exact::Exact zero = exact::Exact::of(q(0));
  EXPECT_TRUE(*Set::holds(Set{{}, true}, zero, "s:x", budget));
  EXPECT_FALSE(*Set::holds(Set{{}, false}, zero, "s:x", budget));
}

// At 0 the relation 1/x > 0 is both undefined and false. The two questions are separate: at -1 it
// is defined although it does not hold.
TEST(SetOf, HoldsAndDefinedWhereTheDenominatorVanishes) {
  Budget budget = Budget::default_();
  const Set set = *Set::of(line("1/x > 0"), budget);
  const exact::Exact zero = exact::Exact::of(q(0));
  EXPECT_FALSE(*Set::holds(set, zero, "s:x", budget));
  EXPECT_FALSE(*Set::defined(set.parts, zero, "s:x", budget));
  EXPECT_TRUE(*Set::holds(set, exact::Exact::of(q(1, 3)), "s:x", budget));
  EXPECT_TRUE(*Set::defined(set.parts, exact::Exact::of(q(-1)), "s:x", budget));
}

// cuts adds to the caller's vector and keeps it sorted. The first set gives -2 and 2; the second
// brings 2 again, which is not repeated, and -5 from its denominator, where the sign can change
// too.
TEST(SetOf, CutsAreOrderedWithoutRepeats) {
  Budget budget = Budget::default_();
  std::vector<exact::Exact> cuts;
  ASSERT_TRUE(*Set::cuts(*Set::of(line("x^2 < 4"), budget), "s:x", cuts, budget));
  ASSERT_TRUE(*Set::cuts(*Set::of(line("(x - 2)/(x + 5) > 0"), budget), "s:x", cuts, budget));
  std::vector<std::string> texts;
  for (const auto& c : cuts) texts.push_back(*notation(c));
  EXPECT_EQ(texts, (std::vector<std::string>{"-5", "-2", "2"}));
  // The inner false says that the cubic's cuts can't be found. It is an answer inside a successful
  // result, hence the dereference.
  EXPECT_FALSE(*Set::cuts(*Set::of(line("x^3 < 1"), budget), "s:x", cuts, budget));
}

// The letter is fixed at x = 3 throughout, and each kind of line fills different fields of Sides.
TEST(Sides, EquationsExpressionsAndJoinedLines) {
  Budget budget = Budget::default_();
  const Values x3{{"s:x", q(3)}};

  const Sides equation = *sides(line("x = 3"), x3, budget);
  EXPECT_EQ(equation.left, q(3));
  EXPECT_EQ(equation.right, q(3));
  // For an equation the value is left minus right, so 0 means that it is satisfied; holds and
  // relations stay empty.
  EXPECT_EQ(equation.value, q(0));
  EXPECT_TRUE(equation.defined);
  EXPECT_FALSE(equation.holds.has_value());
  EXPECT_TRUE(equation.relations.empty());
  // holds_at gives a plain truth value for equations as well, where sides leaves holds unset.
  EXPECT_TRUE(*holds_at(line("x = 3"), x3, budget));
  EXPECT_FALSE(*holds_at(line("x = 2"), x3, budget));

  // 3 < 3 is false, so the relation is evaluated and recorded as not holding, which differs from
  // an absent answer.
  const Sides inequation = *sides(line("x < 3"), x3, budget);
  ASSERT_EQ(inequation.relations.size(), 1u);
  EXPECT_EQ(inequation.relations[0].operator_, "lt");
  EXPECT_FALSE(inequation.relations[0].holds);
  EXPECT_EQ(inequation.holds, false);
  // Pins the written form: keys in alphabetical order, and rationals as numerator and denominator
  // strings even for whole numbers. Value, joiner and notation do not appear here.
  EXPECT_EQ(json::write(inequation.json_value()),
            R"({"defined":true,"holds":false,"left":{"denominator":"1","numerator":"3"},)"
            R"("relations":[{"holds":false,"left":{"denominator":"1","numerator":"3"},"operator":"lt",)"
            R"("right":{"denominator":"1","numerator":"3"}}],"right":{"denominator":"1","numerator":"3"}})");

  // Undefined sides are absent and the relation does not hold.
  const Sides undefined = *sides(line("1/(x - 3) < 1"), x3, budget);
  EXPECT_FALSE(undefined.defined);
  EXPECT_FALSE(undefined.left.has_value());
  // The right side is still evaluated although the left one divides by zero.
  EXPECT_EQ(undefined.right, q(1));
  EXPECT_EQ(undefined.holds, false);
  EXPECT_FALSE(*holds_at(line("1/(x - 3) < 1"), x3, budget));

  // At 3 the first part holds and the second does not, so "and" gives false, while the same parts
  // under "or" give true below.
  const Sides joined = *sides(line("x > 1 ∧ x < 2"), x3, budget);
  EXPECT_EQ(joined.joiner, "and");
  EXPECT_EQ(joined.relations.size(), 2u);
  EXPECT_EQ(joined.holds, false);
  EXPECT_TRUE(joined.defined);
  EXPECT_TRUE(*holds_at(line("x > 1 ∨ x < 2"), x3, budget));

  const Sides expression = *sides(line("x^2 + 1"), x3, budget);
  EXPECT_EQ(expression.value, q(10));
  EXPECT_TRUE(expression.defined);
  // √2 + 3 is not rational, so the value stays empty and the result is given as notation. It still
  // counts as defined.
  const Sides surd = *sides(line("√2 + x"), x3, budget);
  EXPECT_FALSE(surd.value.has_value());
  EXPECT_TRUE(surd.notation.has_value());
  EXPECT_TRUE(surd.defined);
}

// The first argument is a sign, that of left minus right, and the operator says which signs
// satisfy the relation. An unknown operator behaves like "ge": 0 passes and -1 does not.
TEST(Truth, OperatorsAndTheDefault) {
  EXPECT_TRUE(truth(0, "ge"));
  EXPECT_TRUE(truth(0, "anything"));
  EXPECT_FALSE(truth(-1, "anything"));
  EXPECT_TRUE(truth(0, "le"));
  EXPECT_FALSE(truth(0, "lt"));
  EXPECT_TRUE(truth(1, "ne"));
  EXPECT_FALSE(truth(1, "eq"));
}

// The letters of both lines are merged, sorted and listed once. same_letters ignores the order of
// writing, so x + y < 1 and y = x match.
TEST(Letters, AscendingAndCompared) {
  EXPECT_EQ(letters(line("y + x < 1"), line("z = 2")), (std::vector<std::string>{"s:x", "s:y", "s:z"}));
  EXPECT_TRUE(same_letters(line("x + y < 1"), line("y = x")));
  EXPECT_FALSE(same_letters(line("x < 1"), line("y < 1")));
}

TEST(Notation, SimplestRadicalForm) {
  using exact::QuadraticRoot;
  // Builds a root of x² + bx + c; the branch "plus" or "minus" chooses the sign before the square
  // root in (-b ± √D)/2.
  auto root = [](long b, long c, const char* branch) {
    return exact::Exact{QuadraticRoot{q(1), q(b), q(c), branch}};
  };
  // D = 32, so the root is -√32/2 = -2√2: square factors leave the radical and cancel with the
  // denominator.
  EXPECT_EQ(*notation(root(0, -8, "minus")), "-2\\sqrt{2}");
  // D = 1 + 4 = 5 has no square factor, so the halves stay as two fractions.
  EXPECT_EQ(*notation(root(1, -1, "plus")), "-\\frac{1}{2} + \\frac{\\sqrt{5}}{2}");
  EXPECT_EQ(*notation(root(0, -2, "plus")), "\\sqrt{2}");
  // D = 4 + 8 = 12 and √12 = 2√3, so (2 - 2√3)/2 reduces to 1 - √3.
  EXPECT_EQ(*notation(root(-2, -2, "minus")), "1 - \\sqrt{3}");
  // x² - x/3 - 1/3: D = 1/9 + 4/3 = 13/9, so (1/6) ± √13/6.
  EXPECT_EQ(*notation(exact::Exact{QuadraticRoot{q(1), q(-1, 3), q(-1, 3), "plus"}}),
            "\\frac{1}{6} + \\frac{\\sqrt{13}}{6}");
  // x² - 3/4: D = 3, so ±√3/2.
  EXPECT_EQ(*notation(exact::Exact{QuadraticRoot{q(1), q(0), q(-3, 4), "minus"}}), "-\\frac{\\sqrt{3}}{2}");
  // x² - 8/9: the roots ±2√2/3.
  EXPECT_EQ(*notation(exact::Exact{QuadraticRoot{q(1), q(0), q(-8, 9), "plus"}}), "\\frac{2\\sqrt{2}}{3}");
  // A rational value is written without a radical, with the sign in front of the fraction.
  EXPECT_EQ(*notation(exact::Exact::of(q(-3, 4))), "-\\frac{3}{4}");
}

}  // namespace
}  // namespace lumaro::algebra::lines
