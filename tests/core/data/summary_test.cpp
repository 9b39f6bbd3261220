/*
 * Checks the numeric summary of a column, from gathering its values to sorting, quantiles,
 * variances and box plot, against figures worked out by hand or with GMP. Most tests go through
 * summarise(), which builds rows from short texts, gathers the numbers with operations::values and
 * hands them to operations::summary under the same budget. Others call values, sorted or quantile
 * directly to check refusals, the order of ties and the number of visits charged. Pairs point at
 * the rows they came from, so the rows must outlive the calculation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/operations/summary.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::summary_tests {
namespace {

using operations::ValuePair;
using testing::column_rows;
using testing::error;
using testing::failure;
using testing::J;
using testing::N;
using testing::Ns;
using testing::select_all;
using testing::table_spec;

// The policy has to be stated: with a default Recipe a column with missing cells is refused, as
// the refusal cases below show.
Recipe excluding() {
  Recipe r;
  r.missing = std::string(model::kExcludeWithCounts);
  return r;
}

// The summary of column x over rows holding `texts`.
core::Result<json::Value> summarise(const std::vector<std::string>& texts, const Recipe& recipe = excluding(),
                                    std::string_view unit = "cm") {
  // rows has to stay in scope until the summary is done, because the gathered pairs point into it.
  // The returned JSON holds row ids as text and so can leave the function.
  const Specification s = table_spec();
  const std::vector<Row> rows = column_rows("x", texts);
  auto budget = algebra::Budget::default_();
  auto gathered = operations::values(select_all(rows), testing::column_of(s, "x"), recipe, budget);
  // A refusal while gathering is passed on unchanged, so callers can compare it as if summarise
  // had raised it.
  if (!gathered) return std::unexpected(gathered.error());
  auto out = operations::summary(gathered->pairs, std::move(gathered->counts), unit, budget);
  return out;
}

TEST(DataSummary, WorkedExampleOfFourValues) {
  auto s = summarise({"3", "1", "4", "2"});
  ASSERT_TRUE(s.has_value()) << s.error().debug();
  const json::Value& v = *s;
  EXPECT_EQ(v["n"], 4);
  EXPECT_EQ(N(v["sum"]), "10");
  EXPECT_EQ(N(v["mean"]), "5/2");
  // The mean is 5/2 and the squared deviations are 9/4, 1/4, 1/4 and 9/4, which add up to 5.
  // Dividing by n = 4 gives 5/4; dividing by n - 1 = 3 gives 5/3.
  EXPECT_EQ(N(v["varianceN"]), "5/4");
  EXPECT_EQ(N(v["varianceSample"]), "5/3");
  // h = 3 * 1/4 = 3/4, so q1 lies three quarters of the way from 1 to 2. For q3, h = 9/4 gives 3 +
  // 1/4 = 13/4.
  EXPECT_EQ(N(v["q1"]), "7/4");
  EXPECT_EQ(N(v["median"]), "5/2");
  EXPECT_EQ(N(v["q3"]), "13/4");
  EXPECT_EQ(N(v["iqr"]), "3/2");
  EXPECT_EQ(N(v["minimum"]), "1");
  EXPECT_EQ(N(v["maximum"]), "4");
  EXPECT_EQ(N(v["range"]), "3");
  EXPECT_EQ(v["convention"], "linear-interpolation-(n-1)p");
  const json::Value& box = v["boxPlot"];
  // The fences lie one and a half times the iqr beyond the quartiles: 7/4 - 9/4 = -1/2 and 13/4 +
  // 9/4 = 11/2.
  EXPECT_EQ(N(box["lowerFence"]), "-1/2");
  EXPECT_EQ(N(box["upperFence"]), "11/2");
  // A whisker ends at the outermost value inside the fences, not at the fence itself.
  EXPECT_EQ(N(box["lowerWhisker"]), "1");
  EXPECT_EQ(N(box["upperWhisker"]), "4");
  EXPECT_EQ(box["outliers"], json::Value::array());
  EXPECT_EQ(box["outlierCount"], 0);
  // Rows r1, r3, r0, r2 hold 1, 2, 3, 4.
  const json::Value& e = v["quantileEvidence"];
  // Positions count from 0 in the sorted values, not in the rows as given; the row ids lead back
  // to the table.
  EXPECT_EQ(e["q1"]["positions"], json::Value::array({0, 1}));
  EXPECT_EQ(e["q1"]["rowIds"], json::Value::array({"r1", "r3"}));
  // The weights are 1 - f and f, where f is the fraction part of h. Here f = 3/4, so 1 * 1/4 + 2 *
  // 3/4 gives the 7/4 above.
  EXPECT_EQ(Ns(e["q1"]["weights"]), (std::vector<std::string>{"1/4", "3/4"}));
  EXPECT_EQ(e["median"]["positions"], json::Value::array({1, 2}));
  EXPECT_EQ(Ns(e["median"]["weights"]), (std::vector<std::string>{"1/2", "1/2"}));
  EXPECT_EQ(e["q3"]["positions"], json::Value::array({2, 3}));
  EXPECT_EQ(e["q3"]["rowIds"], json::Value::array({"r0", "r2"}));
  EXPECT_EQ(Ns(e["q3"]["weights"]), (std::vector<std::string>{"3/4", "1/4"}));
  EXPECT_EQ(e["q3"]["convention"], "linear-interpolation-(n-1)p");
  // Neither 5/4 nor 5/3 is a square of a fraction.
  EXPECT_EQ(N(v["standardDeviationN"]["radicand"]), "5/4");
  // Compared without a tolerance, so the approximation must be this very double.
  EXPECT_EQ(v["standardDeviationN"]["approximate"], 1.118033988749895);
  EXPECT_EQ(N(v["standardDeviationSample"]["radicand"]), "5/3");
  EXPECT_EQ(v["unitLabel"], "cm");
  EXPECT_EQ(v["varianceUnit"], "(cm)\u00b2");
  EXPECT_EQ(v["counts"], J(R"({"totalRows":4,"filterIncluded":4,"filterFalse":0,"filterUnknown":0,
                               "contributing":4,"missing":0,"invalid":0})"));
  // Every member is always present.
  EXPECT_EQ(v.size(), 20u);
}

TEST(DataSummary, SmallAndDegenerateTables) {
  // No values: the figures are null, the counts and the sum are not.
  auto none = summarise({"", ""}, excluding(), "");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size(), 20u);
  EXPECT_EQ((*none)["n"], 0);
  // The sum of no values is 0, whereas a mean or an extreme has no meaning without values and is
  // null.
  EXPECT_EQ(N((*none)["sum"]), "0");
  for (const char* member : {"mean", "minimum", "maximum", "range", "q1", "median", "q3", "iqr", "varianceN",
                             "varianceSample", "standardDeviationN", "standardDeviationSample", "boxPlot"})
    EXPECT_TRUE((*none)[member].is_null()) << member;
  EXPECT_EQ((*none)["quantileEvidence"], J(R"({"q1":null,"median":null,"q3":null})"));
  // The two rows are not lost: they do not contribute, but they are still counted as missing.
  EXPECT_EQ((*none)["counts"]["missing"], 2);
  EXPECT_EQ((*none)["unitLabel"], "");
  EXPECT_EQ((*none)["varianceUnit"], "");

  // One value v.
  auto one = summarise({"-7/3"});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(N((*one)["mean"]), "-7/3");
  EXPECT_EQ(N((*one)["varianceN"]), "0");
  // Null and not 0, because the divisor n - 1 is 0 for a single value. Its standard deviation is
  // null for the same reason.
  EXPECT_TRUE((*one)["varianceSample"].is_null());
  EXPECT_TRUE((*one)["standardDeviationSample"].is_null());
  // 0 is the square of a fraction, so the root is given as exact and not as a radicand.
  EXPECT_EQ(N((*one)["standardDeviationN"]["exact"]), "0");
  for (const char* q : {"q1", "median", "q3"}) {
    EXPECT_EQ(N((*one)[q]), "-7/3");
    // h is 0 for any p when n = 1. There is no second value to lean on, so the same position
    // stands twice, with weights 1 and 0.
    EXPECT_EQ((*one)["quantileEvidence"][q]["positions"], json::Value::array({0, 0}));
    EXPECT_EQ((*one)["quantileEvidence"][q]["rowIds"], json::Value::array({"r0", "r0"}));
    EXPECT_EQ(Ns((*one)["quantileEvidence"][q]["weights"]), (std::vector<std::string>{"1", "0"}));
  }
  EXPECT_EQ(N((*one)["iqr"]), "0");
  EXPECT_EQ(N((*one)["boxPlot"]["lowerFence"]), "-7/3");
  EXPECT_EQ(N((*one)["boxPlot"]["upperWhisker"]), "-7/3");
  EXPECT_EQ(N((*one)["range"]), "0");

  // Two values 3 and 5.
  auto two = summarise({"5", "3"});
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(N((*two)["mean"]), "4");
  // The deviations from 4 are 1 and -1, so the squares add up to 2: divided by 2 this is 1,
  // divided by 1 it is 2.
  EXPECT_EQ(N((*two)["varianceN"]), "1");
  EXPECT_EQ(N((*two)["varianceSample"]), "2");
  EXPECT_EQ(N((*two)["standardDeviationN"]["exact"]), "1");
  EXPECT_EQ((*two)["standardDeviationN"]["approximate"], 1.0);
  // h = 1/4, so q1 = 3 + 1/4 * 2 = 7/2, and likewise q3 = 3 + 3/4 * 2 = 9/2.
  EXPECT_EQ(N((*two)["q1"]), "7/2");
  EXPECT_EQ(N((*two)["median"]), "4");
  EXPECT_EQ(N((*two)["q3"]), "9/2");
  EXPECT_EQ(Ns((*two)["quantileEvidence"]["q3"]["weights"]), (std::vector<std::string>{"1/4", "3/4"}));
  EXPECT_EQ((*two)["quantileEvidence"]["median"]["positions"], json::Value::array({0, 1}));
  // The iqr is 1, so the fences lie 3/2 beyond the quartiles: 7/2 - 3/2 = 2 and 9/2 + 3/2 = 6.
  EXPECT_EQ(N((*two)["boxPlot"]["lowerFence"]), "2");
  EXPECT_EQ(N((*two)["boxPlot"]["upperFence"]), "6");

  // All equal: nothing varies and nothing is an outlier.
  auto equal = summarise({"2.5", "5/2", "2.50"});
  ASSERT_TRUE(equal.has_value());
  // The three texts are different spellings of one number. Exact arithmetic leaves no rounding
  // remainder, so the variance is 0 itself.
  EXPECT_EQ(N((*equal)["varianceSample"]), "0");
  EXPECT_EQ(N((*equal)["iqr"]), "0");
  EXPECT_EQ(N((*equal)["boxPlot"]["lowerFence"]), "5/2");
  EXPECT_EQ(N((*equal)["boxPlot"]["upperFence"]), "5/2");
  // Both fences fall on the value itself, which counts as inside; otherwise all three values would
  // be outliers.
  EXPECT_EQ((*equal)["boxPlot"]["outlierCount"], 0);
  // Numbers too close for a double keep their exact order.
  auto close = summarise({"1.000000000000000000000000000001", "1", "0.999999999999999999999999999999"});
  ASSERT_TRUE(close.has_value());
  // As doubles all three numbers would round to 1, and the tie would be settled by row id, giving
  // r0 and r1 here.
  EXPECT_EQ((*close)["quantileEvidence"]["q1"]["rowIds"], json::Value::array({"r2", "r1"}));
  // The last decimal digit survives: the text is held as a fraction and not rounded.
  EXPECT_EQ(N((*close)["maximum"]), "1000000000000000000000000000001/1000000000000000000000000000000");
  // Equal values are ordered by row identity.
  EXPECT_EQ((*equal)["quantileEvidence"]["median"]["rowIds"], json::Value::array({"r1", "r1"}));
  EXPECT_EQ((*equal)["quantileEvidence"]["q3"]["rowIds"], json::Value::array({"r1", "r2"}));
}

TEST(DataSummary, FencesAndOutliers) {
  // 1..8 and 20: q1 3, q3 7, iqr 4, fences -3 and 13; 20 lies out.
  auto s = summarise({"1", "2", "3", "4", "5", "6", "7", "8", "20"});
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(N((*s)["boxPlot"]["upperFence"]), "13");
  EXPECT_EQ((*s)["boxPlot"]["outliers"], J(R"([{"rowId":"r8","value":{"denominator":"1","numerator":"20"}}])"));
  // 20 lies beyond the fence at 13, so the whisker falls back to 8, the largest value inside.
  EXPECT_EQ(N((*s)["boxPlot"]["upperWhisker"]), "8");

  // A value exactly on a fence is inside.
  auto on = summarise({"-1", "2", "2", "4", "4", "7"});
  ASSERT_TRUE(on.has_value());
  // q1 = 2, q3 = 4, iqr 2, fences -1 and 7: both ends inside.
  EXPECT_EQ(N((*on)["boxPlot"]["lowerFence"]), "-1");
  EXPECT_EQ(N((*on)["boxPlot"]["upperFence"]), "7");
  EXPECT_EQ((*on)["boxPlot"]["outlierCount"], 0);
  EXPECT_EQ(N((*on)["boxPlot"]["lowerWhisker"]), "-1");
  EXPECT_EQ(N((*on)["boxPlot"]["upperWhisker"]), "7");

  // 300 outliers: 150 low and 150 high around 1,000 equal values. The list
  // keeps the first 256 in the value order, low ones first.
  std::vector<std::string> texts;
  // The zeros fill positions 150 to 1149, and both quartiles fall among them (h is 1299/4 and
  // 3897/4). The iqr and both fences are therefore 0, and any other value is an outlier.
  for (int i = 0; i < 150; ++i) texts.push_back("-" + std::to_string(1000 + i));
  for (int i = 0; i < 1000; ++i) texts.push_back("0");
  for (int i = 0; i < 150; ++i) texts.push_back(std::to_string(1000 + i));
  auto many = summarise(texts);
  ASSERT_TRUE(many.has_value());
  const json::Value& box = (*many)["boxPlot"];
  // The count covers all the outliers, while the list stops at 256, so the length of the list must
  // not be taken as the count.
  EXPECT_EQ(box["outlierCount"], 300);
  ASSERT_EQ(box["outliers"].size(), 256u);
  // The values run upwards, so the lowest, -1149, comes first and -1000 closes the low half at
  // index 149. The last listed is index 255, which is 1000 + 105.
  EXPECT_EQ(N(box["outliers"][0]["value"]), "-1149");
  EXPECT_EQ(N(box["outliers"][149]["value"]), "-1000");
  EXPECT_EQ(N(box["outliers"][150]["value"]), "1000");
  EXPECT_EQ(N(box["outliers"][255]["value"]), "1105");
  EXPECT_EQ(N(box["lowerWhisker"]), "0");
  EXPECT_EQ(N(box["upperWhisker"]), "0");
}

TEST(DataSummary, ValuesRefuseWhatTheyCannotCount) {
  const Specification s = table_spec();
  struct Case {
    std::string column;
    std::vector<std::string> texts;
    Recipe recipe;
    MathError expected;
    // The visits the budget must show after the refusal: 0 when the column itself is refused
    // before a row is read, otherwise one for each row.
    std::uint64_t charged;
  };
  // A recipe that requires complete data is refused with the same code and wording as one that
  // states no policy.
  Recipe complete;
  complete.missing = std::string(model::kRequireComplete);
  // The messages give totals, so all rows are visited before the refusal: two invalid cells among
  // four rows cost 4. When missing and invalid cells occur together, the invalid ones are reported
  // first, even without a missing policy.
  const std::vector<Case> cases = {
      {"g", {"c:a"}, excluding(), error("numeric_column_required", "Choose a numeric column."), 0},
      {"f", {"b:true"}, excluding(), error("numeric_column_required", "Choose a numeric column."), 0},
      {"t", {"t:x"}, excluding(), error("numeric_column_required", "Choose a numeric column."), 0},
      {"x", {"1", "", "!", "!"}, excluding(), error("invalid_cell", "Correct or explicitly exclude 2 invalid values in Height."), 4},
      {"x", {"", "!"}, Recipe{}, error("invalid_cell", "Correct or explicitly exclude 1 invalid values in Height."), 2},
      {"x", {"1", "", ""}, Recipe{},
       error("missing_policy_required", "Height has 2 missing values. Choose whether this analysis excludes them."), 3},
      {"x", {"", "1"}, complete,
       error("missing_policy_required", "Height has 1 missing values. Choose whether this analysis excludes them."), 2},
  };
  for (const Case& c : cases) {
    const std::vector<Row> rows = column_rows(c.column, c.texts);
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(failure(operations::values(select_all(rows), testing::column_of(s, c.column), c.recipe, budget)),
              c.expected);
    // The budget is compared after the failure, so charges made before a refusal must remain in
    // it.
    EXPECT_EQ(budget.data_visits, c.charged) << c.expected.message;
  }
  // A category in a numeric column is counted as invalid, not read.
  const std::vector<Row> odd = column_rows("x", {"c:a"});
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(operations::values(select_all(odd), testing::column_of(s, "x"), excluding(), budget)).code,
            "invalid_cell");

  // Excluded with counts: the summary leaves the missing row out.
  auto kept = summarise({"4", "", "6"});
  ASSERT_TRUE(kept.has_value());
  // The mean is (4 + 6) / 2 = 5. Had the missing cell been read as 0, it would have been 10/3.
  EXPECT_EQ((*kept)["n"], 2);
  EXPECT_EQ(N((*kept)["mean"]), "5");
  EXPECT_EQ((*kept)["counts"]["missing"], 1);
  EXPECT_EQ((*kept)["counts"]["contributing"], 2);
}

TEST(DataSummary, ChargesAndTheMillionthOperation) {
  const Specification s = table_spec();
  // The sort costs n(floor(log2 n) + 1).
  for (const auto& [n, cost] : std::vector<std::pair<std::size_t, std::uint64_t>>{
           {0, 0}, {1, 1}, {2, 4}, {3, 6}, {4, 12}, {1000, 10'000}, {10'000, 140'000}}) {
    // Sized once, before any address is taken: a vector that grew later would move its rows and
    // leave the pairs pointing at nothing.
    std::vector<Row> rows(n);
    std::vector<ValuePair> pairs;
    for (std::size_t i = 0; i < n; ++i) {
      rows[i].id = "r" + std::to_string(i);
      // The values run from n down to 1, so the sort has real work to do, and no two are equal,
      // which allows the strict comparison below.
      pairs.push_back(ValuePair{&rows[i], Number::int_(static_cast<std::int64_t>(n - i))});
    }
    auto budget = algebra::Budget::default_();
    ASSERT_TRUE(operations::sorted(pairs, budget).has_value());
    // For 10,000 values, floor(log2 n) is 13, so the charge is 10,000 * 14. It depends on n alone
    // and not on the comparisons made.
    EXPECT_EQ(budget.data_visits, cost) << n;
    for (std::size_t i = 1; i < n; ++i) ASSERT_TRUE(pairs[i - 1].value < pairs[i].value);
  }

  // Equal numbers follow their rows' identities byte by byte, also past the
  // first 16 bytes, and a row repeated keeps its place.
  {
    std::vector<Row> named(5);
    // The shared beginning is 17 bytes long, so a comparison that stopped after 16 would see the
    // four long ids as equal. By bytes "-10" comes before "-2", unlike in numeric order.
    const char* ids[] = {"observation-0000-2", "observation-0000-10", "observation-0000-1", "b", "observation-0000-1"};
    std::vector<ValuePair> pairs;
    for (std::size_t i = 0; i < 5; ++i) {
      named[i].id = ids[i];
      // The row "b" gets 1/3 and the others 2/3, so it comes first by value although its id would
      // also sort first.
      pairs.push_back(ValuePair{&named[i], Number::lowest(i == 3 ? 1 : 2, 3)});
    }
    auto budget = algebra::Budget::default_();
    ASSERT_TRUE(operations::sorted(pairs, budget).has_value());
    // Collects addresses and not ids, since the two rows with the same id could not be told apart
    // by text.
    std::vector<const Row*> order;
    for (const ValuePair& p : pairs) order.push_back(p.row);
    EXPECT_EQ(order, (std::vector<const Row*>{&named[3], &named[2], &named[4], &named[1], &named[0]}));
  }

  // Four values cost 4 (values) + 12 (sort) + 4 (sum) + 12 (deviations).
  const std::vector<Row> rows = column_rows("x", {"1", "2", "3", "4"});
  // Starts the counter at a chosen height, which brings the limit within reach of a table of four
  // rows.
  const auto run = [&](std::uint64_t start) {
    auto budget = algebra::Budget::default_();
    budget.data_visits = start;
    auto gathered = operations::values(select_all(rows), testing::column_of(s, "x"), excluding(), budget);
    core::Result<json::Value> out = gathered ? operations::summary(gathered->pairs, gathered->counts, "", budget)
                                             : core::Result<json::Value>(std::unexpected(gathered.error()));
    // Returns the counter with the result, because the budget is local and would be lost.
    return std::pair{std::move(out), budget.data_visits};
  };
  auto [fits, used] = run(algebra::Budget::kVisitLimit - 32);
  EXPECT_TRUE(fits.has_value());
  // Reaching the limit exactly is allowed; the first visit beyond it is refused.
  EXPECT_EQ(used, algebra::Budget::kVisitLimit);
  auto [over, counter] = run(algebra::Budget::kVisitLimit - 31);
  EXPECT_EQ(failure(over), error("computation_limit", "Data calculation reached one million operations."));
  // The failing charge is the third of the last value's deviation.
  EXPECT_EQ(counter, algebra::Budget::kVisitLimit + 1);
}

TEST(DataSummary, QuantileAtTheEndsAndArithmeticBound) {
  std::vector<Row> rows(5);
  std::vector<ValuePair> pairs;
  for (int i = 0; i < 5; ++i) {
    rows[static_cast<std::size_t>(i)].id = "r" + std::to_string(i);
    // The values are 0, 1/3, 4/3, 3 and 16/3, already in rising order. That matters because
    // quantile receives them as a plain span and no sort is called here.
    pairs.push_back(ValuePair{&rows[static_cast<std::size_t>(i)], Number::lowest(i * i, 3)});
  }
  auto low = operations::quantile(pairs, 0, 1);
  // Two layers are tested: the outer one tells whether the arithmetic succeeded, the inner one
  // whether there was a value to give.
  ASSERT_TRUE(low.has_value() && low->has_value());
  EXPECT_EQ((*low)->value.text(), "0");
  EXPECT_EQ((*low)->evidence["positions"], json::Value::array({0, 0}));
  auto high = operations::quantile(pairs, 7, 7);
  EXPECT_EQ((*high)->value.text(), "16/3");
  // For p = 1, h = 4 is the last position. It stands twice, since there is no position 5 to
  // interpolate towards.
  EXPECT_EQ((*high)->evidence["positions"], json::Value::array({4, 4}));
  // h = 4 * 1/3: between 1/3 and 4/3, one third of the way.
  auto third = operations::quantile(pairs, 1, 3);
  EXPECT_EQ((*third)->value.text(), "2/3");
  // The weights fit the result: 1/3 * 2/3 + 4/3 * 1/3 = 6/9 = 2/3.
  EXPECT_EQ(Ns((*third)->evidence["weights"]), (std::vector<std::string>{"2/3", "1/3"}));
  // An empty input is not an error: the call succeeds and holds no value.
  EXPECT_FALSE(operations::quantile(std::span<const ValuePair>(), 1, 2)->has_value());

  // Three fractions with nearly coprime 250-bit denominators: the partial
  // sums pass 512 bits.
  mpz_class base;
  mpz_ui_pow_ui(base.get_mpz_t(), 2, 250);
  std::vector<ValuePair> wide;
  // Each fraction is well within the limit by itself. The common denominator of two has about 500
  // bits and still fits; the third takes it to about 750.
  for (const unsigned long k : {1UL, 3UL, 7UL})
    wide.push_back(ValuePair{&rows[k % 5], *Number::normalised(1, base + k)});
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(operations::summary(wide, json::Value::object(), "", budget)),
            error("arithmetic_limit", "Data arithmetic exceeds 512 bits."));
}

// Short values whose denominators (1 to 97) have no common multiple within a
// machine word are summed over their common denominator: the figures are
// those of fraction arithmetic. Short values whose partial sums pass the
// 512-bit limit (nine prime denominators above 2^62) are still refused.
TEST(DataSummary, MixedDenominatorsAndShortValuesPastTheBound) {
  std::vector<std::string> texts;
  std::vector<mpq_class> exact;
  for (long i = 0; i < 600; ++i) {
    // The denominators run through 1 to 97 and start again, so 600 values use each of them at
    // least six times.
    const long q = 1 + i % 97;
    // The size of each value lies from 140 up to just under 200, and every third one is negative.
    // For i = 1, q is 2 and p is 280 + 119 = 399, so the value is 399/2.
    const long p = (i % 3 == 0 ? -1 : 1) * (140 * q + (i * 7919) % (60 * q));
    texts.push_back(std::to_string(p) + "/" + std::to_string(q));
    exact.emplace_back(p, q);
    // GMP expects fractions in lowest terms for arithmetic and comparison, and p and q may share a
    // factor.
    exact.back().canonicalize();
  }
  auto s = summarise(texts);
  ASSERT_TRUE(s.has_value()) << s.error().debug();
  // The expected figures follow the plain definitions in GMP fractions, so they share no shortcut
  // with the summary under test.
  mpq_class sum = 0;
  for (const mpq_class& x : exact) sum += x;
  const mpq_class mean = sum / static_cast<long>(exact.size());
  mpq_class squares = 0;
  // Uses the exact mean. A rounded one would disturb the sum of squares, and the text comparison
  // below would fail.
  for (const mpq_class& x : exact) squares += (x - mean) * (x - mean);
  const auto text = [](const mpq_class& q) { return q.get_den() == 1 ? q.get_num().get_str() : q.get_str(); };
  EXPECT_EQ(N((*s)["sum"]), text(sum));
  EXPECT_EQ(N((*s)["mean"]), text(mean));
  EXPECT_EQ(N((*s)["varianceN"]), text(mpq_class(squares / static_cast<long>(exact.size()))));
  // Same sum of squares with n - 1 = 599 as the divisor; the line before divides by 600.
  EXPECT_EQ(N((*s)["varianceSample"]), text(mpq_class(squares / static_cast<long>(exact.size() - 1))));
  // Sorts a copy to find the two extremes and leaves exact in the order of the rows.
  std::vector<mpq_class> sorted = exact;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(N((*s)["minimum"]), text(sorted.front()));
  EXPECT_EQ(N((*s)["maximum"]), text(sorted.back()));

  std::vector<std::string> wide;
  mpz_class prime;
  mpz_ui_pow_ui(prime.get_mpz_t(), 2, 62);
  for (int k = 0; k < 9; ++k) {
    // Gives the next prime strictly above the last one, so the nine denominators differ and have
    // no common factor.
    mpz_nextprime(prime.get_mpz_t(), prime.get_mpz_t());
    wide.push_back("1/" + prime.get_str());
  }
  // The common denominator is the product of the primes: eight give about 496 bits, which fits,
  // and the ninth brings it to about 558. Each text is short by itself, so it is the running sum
  // that meets the limit.
  EXPECT_EQ(failure(summarise(wide)), error("arithmetic_limit", "Data arithmetic exceeds 512 bits."));
}

}  // namespace
}  // namespace lumaro::data::summary_tests
