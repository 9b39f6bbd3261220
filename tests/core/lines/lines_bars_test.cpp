/*
 * Compares pairs of lines that hold absolute values, then tests the operations beside that
 * comparison: evaluating at a rational point, finding the cuts, opening bars at a point and
 * inserting into a sorted list. Each table row is parsed, compared under a fresh budget, and its
 * outcome word selects which alternative of the result is checked. The evaluation and cuts tests
 * share one budget across their calls.
 */
#include <gtest/gtest.h>

#include "core/lines/lines_bars.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines::bars {
namespace {

using trees::q;
using witness::line;

struct BarCase {
  const char* first;
  const char* second;
  const char* outcome;  // "same", "at" (with the witness value) or an Unavailable code
  const char* at = "";
};

class Bars : public ::testing::TestWithParam<BarCase> {};

TEST_P(Bars, CaseByCase) {
  const BarCase& c = GetParam();
  const auto first = line(c.first);
  const auto second = line(c.second);
  Budget budget = Budget::default_();
  auto result = compare(first, second, notation::Notation::portuguese(), budget);
  ASSERT_TRUE(result) << result.error().debug();
  const std::string outcome = c.outcome;
  if (outcome == "same") {
    EXPECT_TRUE(std::holds_alternative<Compared::Same>(*result));
  } else if (outcome == "at") {
    witness::expect_witness(first, second, *result);
    const auto& at = std::get<Shown::At>(*std::get<Compared::Differs>(*result).witness);
    // Pinning the exact value makes a change in the point found show up here, even when the new
    // point would separate the lines too.
    ASSERT_EQ(at.values.size(), 1u);
    EXPECT_EQ(at.values[0].second.display(), c.at);
  } else {
    // Any word other than "same" and "at" is taken as a code, so a misspelt outcome fails its row
    // instead of skipping the check.
    ASSERT_TRUE(std::holds_alternative<Compared::Unavailable>(*result));
    EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, outcome);
  }
}

// |2x| = |x + 3| squares to 4x^2 = x^2 + 6x + 9, which is x^2 - 2x - 3 = 0. At -2, |x - 1| < 3
// reads 3 < 3 and fails, while x < 4 holds.
INSTANTIATE_TEST_SUITE_P(
    Lines, Bars,
    ::testing::Values(BarCase{"|x| < 2", "-2 < x ∧ x < 2", "same"},
                      BarCase{"|x - 1| < 3", "-2 < x ∧ x < 4", "same"},
                      BarCase{"|x - 1| < 3", "x < 4", "at", "-2"},
                      BarCase{"|x| = 2", "x = 2", "at", "-2"},
                      BarCase{"|x| = 2", "x = 2 ∨ x = -2", "check_unavailable"},
                      BarCase{"|2x| = |x + 3|", "x^2 - 2x - 3 = 0", "same"},
                      BarCase{"|2x| >= 0", "0 <= x", "at", "-1"},
                      // Only a sample between the trial integers separates them.
                      BarCase{"|2x - 1| < 0", "|2x - 1| <= 0", "at", "1/2"},
                      BarCase{"|x| + |x - 1|", "2x - 1", "at", "-1"},
                      BarCase{"|x - 1|", "|1 - x|", "same"},
                      BarCase{"|x| + |y| > 1", "|x| > 1", "needs_context"},
                      BarCase{"||x| - 1| < 2", "x < 3", "absolute_unavailable"},
                      BarCase{"|x^2 - 2| < 1", "x < 3", "absolute_unavailable"},
                      BarCase{"|1/x| > 1", "x < 3", "absolute_unavailable"},
                      BarCase{"|x| = 2", "|x| > 2", "relation_unavailable"},
                      BarCase{"|x|", "|x| = 2", "check_unavailable"}));

TEST(Bars, EvaluateWithoutAValue) {
  Budget budget = Budget::default_();
  using namespace trees;
  // The answer has two layers: an error when the kind of expression is refused, and an empty value
  // inside a success when the point gives none, as for 0^0 and 1/0.
  EXPECT_FALSE(*evaluate(pow(x(), 0), "s:x", q(0), budget));
  EXPECT_FALSE(*evaluate(div(num(1), x()), "s:x", q(0), budget));
  EXPECT_EQ(*evaluate(pow(neg(x()), -2), "s:x", q(2), budget), q(1, 4));
  EXPECT_EQ(*evaluate(scalar::Expr::Absolute{add(x(), num(-5))}, "s:x", q(2), budget), q(3));
  auto refused = evaluate(sqrt(x()), "s:x", q(4), budget);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "absolute_unavailable");
  EXPECT_EQ(refused.error().message, "A line with bars is weighed when it holds sums, products, quotients and powers.");
}

TEST(Bars, CutsContentsAndUnbarring) {
  Budget budget = Budget::default_();
  // The cuts are the zeros of the bars' contents: 3, then -1/2, then -2 and 2 from x^2 - 4,
  // returned in ascending order whichever bar they came from.
  auto cuts = bar_cuts(line("|x - 3| + |2x + 1| < |x^2 - 4|"), "s:x", budget);
  ASSERT_TRUE(cuts && *cuts);
  std::vector<std::string> texts;
  for (const Rational& r : **cuts) texts.push_back(r.display());
  EXPECT_EQ(texts, (std::vector<std::string>{"-2", "-1/2", "2", "3"}));

  // Bars around numbers are plain arithmetic.
  EXPECT_FALSE(barred_expr(std::get<scalar::ScalarItem::Expression>(line("|-3| + x")).value));

  // At -5 the content x - 1 is -6, so the bar opens with a minus sign.
  auto plain = unbarred(line("|x - 1| < 3"), "s:x", q(-5), budget);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->latex(), line("-(x - 1) < 3").latex());
  auto nowhere = unbarred(line("|1/x| > 1"), "s:x", q(0), budget);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().message, "A bar holds a value that has none here.");

  auto not_a_relation = holds_at(line("|x|"), "s:x", q(1), budget);
  ASSERT_FALSE(not_a_relation);
  EXPECT_EQ(not_a_relation.error().code, "check_unavailable");
  EXPECT_EQ(not_a_relation.error().message, "Only relations hold or do not.");
}

TEST(Bars, InsertKeepsOrderAndDropsRepeats) {
  std::vector<Rational> cuts;
  // The second 3 and the second -1 add nothing yet still report success, so six insertions leave
  // four values.
  for (long v : {3, -1, 3, 0, -1, 7}) ASSERT_TRUE(insert(cuts, q(v)));
  EXPECT_EQ(cuts, (std::vector<Rational>{q(-1), q(0), q(3), q(7)}));
}

}  // namespace
}  // namespace lumaro::algebra::lines::bars
