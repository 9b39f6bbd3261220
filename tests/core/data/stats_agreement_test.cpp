// The data calculations beside Python's statistics module on fractions,
// collections.Counter and a hand-written binning, over 200 generated tables
// recorded in tests/cases/data_stats_python.json by python_stats.py beside
// this file: the same sums, means, variances, medians, quartiles, extremes,
// frequency bins, histogram counts and group summaries, or the same refusal.
// The quartiles are also computed here, straight from the convention
// h = (n - 1)p with GMP fractions, for every table (Python's quantiles need
// two values).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/json.hpp"
#include "tests/core/data/tables.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::data::stats_agreement_tests {
namespace {

using testing::N;

// The columns stand in the order x, g, f, and the records built in the test must list their cells
// in the same order.
Specification spec() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Generated";
  Column x{.id = "x", .name = "Height", .kind = ColumnKind::Numeric};
  Column g{.id = "g", .name = "Group", .kind = ColumnKind::Categorical};
  // The level ids mix upper and lower case, so an ordering that ignored case would differ from one
  // by bytes: "B" and "Zed" come before "a" by bytes.
  g.categoryLevels = {{"a", "Level a"}, {"B", "Level B"}, {"c3", "Level c3"}, {"Zed", "Level Zed"}};
  Column f{.id = "f", .name = "Flag", .kind = ColumnKind::Boolean};
  s.columns = {x, g, f};
  return s;
}

// Whole numbers are written without a denominator, 5 and not 5/1, to match the recorded texts. The
// fraction must be in lowest terms, as the strings are compared character by character.
std::string text_of(const mpq_class& q) { return q.get_den() == 1 ? q.get_num().get_str() : q.get_str(); }

// The quantile at p = k/4 by the convention, from the sorted values.
std::string convention_quantile(const std::vector<mpq_class>& sorted, unsigned k) {
  // Needs at least one value, because size() - 1 would wrap round on an empty vector; the caller
  // tests for that. With six values and k = 1, h is 5/4, so the quantile lies a quarter of the way
  // from sorted[1] to sorted[2].
  const mpq_class h = mpq_class(k, 4) * static_cast<unsigned long>(sorted.size() - 1);
  // Integer division cuts off the fraction, which is the floor here because h is not negative.
  const mpz_class whole = h.get_num() / h.get_den();
  const auto g = static_cast<std::size_t>(whole.get_ui());
  const mpq_class f = h - whole;
  // Returning early is more than a shortcut: with a single value h is 0, and sorted[g + 1] would
  // lie past the end.
  if (f == 0) return text_of(sorted[g]);
  mpq_class q = sorted[g] + f * (sorted[g + 1] - sorted[g]);
  // Lowest terms are needed before the text is taken, or an equal fraction could compare as a
  // different string.
  q.canonicalize();
  return text_of(q);
}

// Compares a summary with the recorded description (`expected`).
void same_description(const json::Value& summary, const json::Value& expected, const std::string& where) {
  // Used for the whole-table summary and for the summary of each group, so it reads just the
  // members that both kinds of record share.
  EXPECT_EQ(summary["n"], expected["n"]) << where;
  EXPECT_EQ(N(summary["sum"]), expected["sum"].get<std::string>()) << where;
  // Without values the sum is still compared, but the mean is null and there is nothing further to
  // compare.
  if (expected["n"].get<int>() == 0) {
    EXPECT_TRUE(summary["mean"].is_null()) << where;
    return;
  }
  for (const char* member : {"mean", "varianceN", "median", "minimum", "maximum"})
    EXPECT_EQ(N(summary[member]), expected[member].get<std::string>()) << where << " " << member;
  // The recorded table leaves the sample variance out where it is undefined, while the program
  // writes the member as null. With one value the divisor n - 1 would be 0.
  if (expected.contains("varianceSample")) {
    EXPECT_EQ(N(summary["varianceSample"]), expected["varianceSample"].get<std::string>()) << where;
  } else {
    EXPECT_TRUE(summary["varianceSample"].is_null()) << where;
  }
}

void same_refusal(const core::Result<json::Value>& got, const json::Value& refused, const std::string& where) {
  // ASSERT returns from this helper alone, not from the test that called it. It keeps the two
  // lines below from reading the error of a successful result.
  ASSERT_FALSE(got.has_value()) << where << " expected " << refused["code"];
  EXPECT_EQ(got.error().code, refused["code"].get<std::string>()) << where;
  EXPECT_EQ(got.error().message, refused["message"].get<std::string>()) << where;
}

TEST(DataStatsAgreement, PythonStatisticsCounterAndBinningAgree) {
  const json::Value tables = test::case_table("data_stats_python.json");
  // Fixes the size of the recorded table, so that a shortened file cannot pass by comparing less.
  ASSERT_EQ(tables.size(), 200u);
  const Specification s = spec();
  // Counts how often each kind of comparison was reached; the totals are checked after the loop.
  std::size_t summaries = 0, quartiles = 0, bins = 0, groups = 0, refusals = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const json::Value& c = tables[t];
    const std::string where = "table " + std::to_string(t);
    // Adds the table number to failures of the assertions below that carry no message of their
    // own.
    SCOPED_TRACE(where);
    std::vector<parsing::Record> records;
    // The three columns are recorded as parallel arrays, so index i picks the cells of one row.
    for (std::size_t i = 0; i < c["x"].size(); ++i)
      records.push_back({c["x"][i].get<std::string>(), c["g"][i].get<std::string>(), c["f"][i].get<std::string>()});
    auto rows = parsing::interpret(s, records, "t" + std::to_string(t));
    ASSERT_TRUE(rows.has_value()) << rows.error().debug();

    json::Value recipe = json::Value::object();
    // A null policy or filter in the record means that the member is left out of the recipe, not
    // that it is passed as null.
    if (!c["policy"].is_null()) recipe["missing"] = c["policy"];
    if (!c["keep"].is_null()) recipe["filter"] = {{"kind", "inCategories"}, {"columnId", "g"}, {"categoryIds", c["keep"]}};
    // Takes the arguments by value, because the recipe is added to them before the call.
    const auto run = [&](std::string_view operation, json::Value arguments) {
      arguments["recipe"] = recipe;
      // A fresh budget for each call, so the cost of one operation cannot use up the limit of the
      // next.
      auto budget = algebra::Budget::default_();
      return operations::calculate(s, *rows, operation, arguments, budget);
    };

    auto summary = run("data_summary", {{"columnId", "x"}});
    if (c.contains("refused")) {
      // The whole table is refused, so a second operation must give the same code and message, and
      // the rest of the loop is skipped.
      ++refusals;
      same_refusal(summary, c["refused"], where);
      same_refusal(run("data_frequency", {{"columnId", "g"}}), c["refused"], where);
      continue;
    }

    // Summary.
    if (c["summary"].contains("refused")) {
      ++refusals;
      same_refusal(summary, c["summary"]["refused"], where + " summary");
    } else {
      ASSERT_TRUE(summary.has_value()) << summary.error().debug();
      ++summaries;
      const json::Value& e = c["summary"];
      same_description(*summary, e, where);
      EXPECT_EQ((*summary)["counts"]["filterIncluded"], c["selected"]);
      // The two filter counts are compared just for the tables that record them.
      if (c.contains("filterFalse")) {
        EXPECT_EQ((*summary)["counts"]["filterFalse"], c["filterFalse"]);
        EXPECT_EQ((*summary)["counts"]["filterUnknown"], c["filterUnknown"]);
      }
      // Recorded where Python can compute them, from two values upwards; the check by convention
      // below also covers a single value.
      if (e.contains("quartiles")) {
        ++quartiles;
        EXPECT_EQ(N((*summary)["q1"]), e["quartiles"][0].get<std::string>());
        EXPECT_EQ(N((*summary)["median"]), e["quartiles"][1].get<std::string>());
        EXPECT_EQ(N((*summary)["q3"]), e["quartiles"][2].get<std::string>());
      }
      // The convention, independently, and the square roots of the variances.
      std::vector<mpq_class> sorted;
      // Rebuilds the contributing values from the interpreted rows, without using the summary: the
      // cell must hold a number and the row must pass the filter.
      for (const Row& row : *rows) {
        const auto* number = std::get_if<CellValue::Numeric>(&row.cells.at("x").value);
        const std::string& group = row.cells.at("g").rawText;
        // Compares the raw text with the kept category ids, which works because the spec above
        // maps no tokens, so a group is written as its id.
        const bool kept = c["keep"].is_null() || std::find(c["keep"].begin(), c["keep"].end(), group) != c["keep"].end();
        if (number && kept) sorted.push_back(number->value.gmp());
      }
      std::sort(sorted.begin(), sorted.end());
      // Must agree before the quantiles mean anything: a different selection of rows would give
      // different quartiles.
      ASSERT_EQ(sorted.size(), e["n"].get<std::size_t>());
      if (!sorted.empty()) {
        EXPECT_EQ(N((*summary)["q1"]), convention_quantile(sorted, 1));
        EXPECT_EQ(N((*summary)["median"]), convention_quantile(sorted, 2));
        EXPECT_EQ(N((*summary)["q3"]), convention_quantile(sorted, 3));
        const json::Value& root = (*summary)["standardDeviationN"];
        // A square root that is a fraction is given as "exact", and squaring it must return the
        // variance: 3/2 for a variance of 9/4. Otherwise the result keeps the variance itself as
        // the radicand.
        if (root.contains("exact")) {
          auto exact = json::from_value<Number>(root["exact"]);
          ASSERT_TRUE(exact.has_value());
          EXPECT_EQ(exact->mul(*exact)->text(), e["varianceN"].get<std::string>());
        } else {
          EXPECT_EQ(N(root["radicand"]), e["varianceN"].get<std::string>());
        }
      }
    }

    // Frequencies of the three columns.
    for (const char* column : {"x", "g", "f"}) {
      auto got = run("data_frequency", {{"columnId", column}});
      const json::Value& e = c["frequency"][column];
      if (e.contains("refused")) {
        same_refusal(got, e["refused"], where + " frequency " + column);
        // Skips this column alone; the other columns may still have bins to compare.
        continue;
      }
      ASSERT_TRUE(got.has_value()) << got.error().debug();
      // The stated total and the length of the list are checked apart, so a list that was cut
      // short would show.
      ASSERT_EQ((*got)["totalBins"], e["bins"].size()) << column;
      ASSERT_EQ((*got)["bins"].size(), e["bins"].size()) << column;
      for (std::size_t i = 0; i < e["bins"].size(); ++i) {
        ++bins;
        // Compares by position, so the order of the bins is part of the agreement.
        EXPECT_EQ((*got)["bins"][i]["key"], e["bins"][i]["key"]) << column << " " << i;
        EXPECT_EQ((*got)["bins"][i]["count"], e["bins"][i]["count"]) << column << " " << i;
      }
    }

    // The histogram.
    auto histogram = run("data_histogram", {{"columnId", "x"}, {"edges", c["edges"]}});
    // A refusal here, as in the frequencies and groups, is compared but not added to refusals,
    // which counts refused tables and summaries.
    if (c["histogram"].contains("refused")) {
      same_refusal(histogram, c["histogram"]["refused"], where + " histogram");
    } else {
      ASSERT_TRUE(histogram.has_value()) << histogram.error().debug();
      const json::Value& counts = c["histogram"]["counts"];
      ASSERT_EQ((*histogram)["bins"].size(), counts.size());
      for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ((*histogram)["bins"][i]["count"], counts[i]) << i;
    }

    // The grouped summary.
    auto grouped = run("data_group_summary", {{"groupColumnId", c["groupColumn"]},
                                              {"columnId", "x"},
                                              {"includeMissingGroup", c["includeMissingGroup"]}});
    if (c["groups"].contains("refused")) {
      same_refusal(grouped, c["groups"]["refused"], where + " groups");
    } else {
      ASSERT_TRUE(grouped.has_value()) << grouped.error().debug();
      const json::Value& e = c["groups"];
      EXPECT_EQ((*grouped)["excludedMissingKeys"], e["excludedMissingKeys"]);
      ASSERT_EQ((*grouped)["groups"].size(), e["groups"].size());
      for (std::size_t i = 0; i < e["groups"].size(); ++i) {
        ++groups;
        const json::Value& got = (*grouped)["groups"][i];
        EXPECT_EQ(got["key"], e["groups"][i]["key"]);
        EXPECT_EQ(got["rows"], e["groups"][i]["rows"]);
        // The recorded group holds its figures beside its key and row count, so the entry itself
        // serves as the expected description.
        same_description(got["summary"], e["groups"][i], where + " group " + std::to_string(i));
      }
    }
  }
  // The table exercises every side.
  EXPECT_GT(summaries, 150u);
  // These are lower bounds and not exact totals. They guard against a recorded table that seldom
  // reaches a branch, where the loop would pass with little compared.
  EXPECT_GT(quartiles, 100u);
  EXPECT_GT(bins, 1500u);
  EXPECT_GT(groups, 400u);
  EXPECT_GT(refusals, 20u);
}

}  // namespace
}  // namespace lumaro::data::stats_agreement_tests
