/*
 * Exercises the operations that build new sets from old ones: normalized sorts and merges,
 * intersection works pair by pair, and split_exclusions turns excluded points into open ends;
 * disjoint is checked alongside them. Inputs are mostly typed in the domain notation, and results
 * are compared as LaTeX or as "code: message". Two tests leave this pattern: one uses equal values
 * whose order cannot be proven, the other starts just below the work limit to measure a charge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::domain_sets_tests {
namespace {

using namespace lumaro::functions::testing;

// A text that does not parse fails the test, but the row carries on with the empty domain.
// EXPECT_TRUE is required here, because the ASSERT macros return without a value and cannot be
// used in a function that returns one.
RealDomain typed(const std::string& text) {
  auto budget = algebra::Budget::default_();
  auto got = RealDomain::parse(text, budget);
  EXPECT_TRUE(got) << text << ": " << got.error().message;
  return got ? std::move(*got) : RealDomain{};
}

std::string shown(const core::Result<RealDomain>& got) {
  return got ? got->latex() : std::string(got.error().code) + ": " + got.error().message;
}

// Writes n consecutive integers: points(20, 3) gives "20,21,22". A different start gives a second
// list with no value in common with the first.
std::string points(int from, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(from + i);
  return text;
}

// The result's LaTeX names the intervals in order, their closedness and the
// exclusions, which is all the operations decide.
TEST(FunctionDomainSets, NormalForm) {
  RealDomain repeats = RealDomain::all();
  repeats.excluded_points = {num("1"), num("1"), num("2"), num("1")};
  RealDomain periodic_repeats = RealDomain::all();
  periodic_repeats.periodic_exclusions = {PeriodicExclusion{num("0"), pi()}, PeriodicExclusion{num("0"), pi()}};
  RealDomain seventeen;
  // Every interval starts one unit after the previous one ends, so merging cannot bring the 17
  // down to the permitted 16.
  for (int i = 0; i < 17; ++i)
    seventeen.intervals.push_back(between(num(std::to_string(2 * i)), num(std::to_string(2 * i + 1))).intervals[0]);
  struct Row {
    std::string name;
    RealDomain domain;
    std::string want;
  };
  // Intervals that meet are joined if at least one of them holds the shared point: (-inf,0) and
  // [0,1] become one, while [0,1) and (1,2] both lack 1 and stay apart. At equal ends the closed
  // one wins, so (0,2) with [0,1] gives [0,2). The points 1,1,2,1 become 1,2,1, since only
  // neighbouring repeats are dropped. Joining [3,4] with [0,pi] depends on knowing that 3 is below
  // pi.
  const std::vector<Row> rows = {
      {"joined at a point one side holds", typed("[2,3];(-inf,0);[0,1]"), R"((-\infty,1]\cup [2,3])"},
      {"a point missing from both", typed("[0,1);(1,2]"), R"([0,1)\cup (1,2])"},
      {"equal lower ends keep input order", typed("(0,2);[0,1]"), "[0,2)"},
      {"swallowed by the line", typed("[0,1];(-inf,inf)"), R"(\mathbb{R})"},
      {"a longer later interval", typed("[0,1];[1/2,3)"), "[0,3)"},
      {"equal upper ends", typed("[0,1);(1/2,1]"), "[0,1]"},
      {"an unbounded later interval", typed("[5,6];[0,1];[1/2,inf)"), R"([0,\infty))"},
      {"exact order of pi", typed("[3,4];[0,pi]"), R"([0,4])"},
      {"consecutive repeated points", repeats, R"((-\infty,\infty)\setminus\{1,2,1\})"},
      {"consecutive repeated periods",
       periodic_repeats, R"((-\infty,\infty)\setminus\{0+n(\pi):n\in\mathbb{Z}\})"},
      {"17 separate intervals", seventeen, "domain_limit: The domain exceeds its component or exclusion limit."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(row.domain.normalized(budget)), row.want) << row.name;
  }
}

TEST(FunctionDomainSets, Intersection) {
  struct Row {
    std::string a;
    std::string b;
    std::string want;
  };
  // Each pair of intervals gives one candidate, and empty ones vanish: (-inf,0] and [1,2] against
  // [-1,3/2) leave [-1,0] and [1,3/2). The exclusions of both sides are put together. In the last
  // row that makes 20 + 20 = 40 points, over the limit of 32, even though none of them lies in
  // [100,101].
  const std::vector<Row> rows = {
      {"[0,2]", "[1,3]", "[1,2]"},
      {"[0,1]", "[1,2]", "[1,1]"},
      {"[0,1)", "[1,2]", R"(\varnothing)"},
      {"R\\{0}", "[-1,1]\\{1}", R"([-1,1]\setminus\{0,1\})"},
      {"(-inf,0];[1,2]", "[-1,3/2)", R"([-1,0]\cup [1,\frac{3}{2}))"},
      {"(0,pi)", "[pi,4]", R"(\varnothing)"},
      {"R", "R", R"(\mathbb{R})"},
      {"R\\{" + points(0, 20) + "}", "[100,101]\\{" + points(20, 20) + "}",
       "domain_limit: The domain exceeds its component or exclusion limit."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(typed(row.a).intersection(typed(row.b), budget)), row.want) << row.a << " and " << row.b;
  }
}

// 1 * sqrt(2) and sqrt(2) are one value that exact comparison cannot order:
// ordering them is refused rather than guessed.
TEST(FunctionDomainSets, AnUndecidedOrderIsRefused) {
  const std::string refused = "comparison_unavailable: The domain endpoints have no resolved exact order.";
  // sqrt 6 and sqrt 2 * sqrt 3: one value that exact comparison cannot show
  // equal, since neither enclosure is a single point.
  const Expr root = elementary("sqrt", num("6"));
  const Expr product = mul(elementary("sqrt", num("2")), elementary("sqrt", num("3")));
  // Both sets have an end at about 2.449. To merge them, normalized must know whether the first
  // reaches the second, and intersection must know whether they share one point or none. Neither
  // can be answered without ordering the two forms.
  const RealDomain left = between(num("0"), root);
  const RealDomain right = between(product, num("3"));
  RealDomain both = left;
  both.intervals.push_back(right.intervals[0]);
  RealDomain split = left;
  split.excluded_points.push_back(product);
  // The three calls below share this budget, so their combined work has to stay under the limit
  // for the comparison refusal to be what shows up.
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(shown(both.normalized(budget)), refused);
  EXPECT_EQ(shown(left.intersection(right, budget)), refused);
  // Whether the excluded point lies in [0, sqrt 6] is undecided: it is refused,
  // never dropped, which would leave the point in the domain.
  EXPECT_EQ(shown(split.split_exclusions(budget)), refused);
}

TEST(FunctionDomainSets, IntersectionChargesOneUnitPerPair) {
  // Sixteen copies of the whole line on each side: 256 pairs and not one
  // comparison, so the pairs' own charges are all the work there is.
  RealDomain lines;
  for (int i = 0; i < 16; ++i) lines.intervals.push_back(RealDomain::all().intervals[0]);
  // The first amount leaves exactly 256 units, one for each of the 16 * 16 pairs, and the call
  // succeeds, so using up the limit completely is allowed. The second leaves 255, one too few. The
  // 256 equal overlaps still come out as a single line.
  for (const std::uint64_t spent : {algebra::Budget::kWorkLimit - 256, algebra::Budget::kWorkLimit - 255}) {
    auto budget = algebra::Budget::default_();
    ASSERT_TRUE(budget.charge(spent));
    const auto got = lines.intersection(lines, budget);
    EXPECT_EQ(shown(got), spent == algebra::Budget::kWorkLimit - 256
                              ? R"(\mathbb{R})"
                              : "computation_limit: The exact calculation reached its work or time limit.");
  }
}

TEST(FunctionDomainSets, SplitExclusions) {
  RealDomain sixteen;
  for (int i = 0; i < 16; ++i)
    sixteen.intervals.push_back(between(num(std::to_string(2 * i)), num(std::to_string(2 * i + 1))).intervals[0]);
  // Cutting [0,1] at 1/2 gives [0,1/2) and (1/2,1], so sixteen intervals become seventeen pieces.
  sixteen.excluded_points = {num("1", "2")};
  struct Row {
    std::string name;
    RealDomain domain;
    std::string want;
  };
  // A point at an end only opens that end, a point inside cuts the interval in two, and a point
  // outside changes nothing. In [0,2];[1,3] the point 3/2 lies in both intervals, so each is cut;
  // the four pieces overlap and are neither merged nor sorted again.
  const std::vector<Row> rows = {
      {"an end", typed("[0,1]\\{0}"), "(0,1]"},
      {"inside", typed("[0,2]\\{1}"), R"([0,1)\cup (1,2])"},
      {"the only point", typed("[1,1]\\{1}"), R"(\varnothing)"},
      {"outside", typed("[0,1]\\{5}"), "[0,1]"},
      {"on the line", typed("R\\{0; pi}"), R"((-\infty,0)\cup (0,\pi)\cup (\pi,\infty))"},
      {"in two intervals", typed("[0,2];[1,3]\\{3/2}"), R"([0,\frac{3}{2})\cup (\frac{3}{2},2]\cup [1,\frac{3}{2})\cup (\frac{3}{2},3])"},
      {"a periodic exclusion", typed("R\\{period(0,pi)}"),
       "range_unavailable: This range requires a finite interval decomposition."},
      {"seventeen pieces", sixteen,
       "domain_limit: The exclusions require more than sixteen interval pieces."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(row.domain.split_exclusions(budget)), row.want) << row.name;
  }
}

TEST(FunctionDomainSets, Disjointness) {
  struct Row {
    std::string a;
    std::string b;
    std::string want;
  };
  // Removing the shared end on either side makes two touching sets disjoint, while removing 1/2
  // from [0,1] still leaves plenty of common points. A periodic exclusion is refused whether it
  // belongs to the domain asked or to its argument.
  const std::vector<Row> rows = {
      {"[0,1]", "[1,2]", "false"},
      {"[0,1)", "[1,2]", "true"},
      {"[0,1]\\{1}", "[1,2]", "true"},
      {"[1,2]\\{1}", "[-1,1]", "true"},
      {"[0,1]\\{1/2}", "[0,1]", "false"},
      {"(-inf,0)", "(0,inf)", "true"},
      {"empty", "R", "true"},
      {"R\\{period(pi/2,pi)}", "[0,1]", "range_unavailable: This range requires a finite interval decomposition."},
      {"[0,1]", "R\\{period(pi/2,pi)}", "range_unavailable: This range requires a finite interval decomposition."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const auto got = typed(row.a).disjoint(typed(row.b), budget);
    const std::string said = got ? (*got ? "true" : "false") : std::string(got.error().code) + ": " + got.error().message;
    EXPECT_EQ(said, row.want) << row.a << " and " << row.b;
  }
}

}  // namespace
}  // namespace lumaro::functions::domain_sets_tests
