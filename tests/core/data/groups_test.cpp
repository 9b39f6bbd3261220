/*
 * Checks group summaries and paired columns through operations::calculate, which picks the
 * operation by name and reads columns, recipe and paging from JSON arguments. The calc helper
 * supplies the standard table and a fresh budget unless a test passes its own. Tests pass a budget
 * when they need to see how far the work got before a refusal, or what a page cost. Expected
 * values are exact rationals, compared as text or as JSON.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/operations/calculate.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::groups_tests {
namespace {

using testing::error;
using testing::failure;
using testing::J;
using testing::N;
using testing::table_row;
using testing::table_spec;

// A single JSON member and not a whole object: callers splice it in after a comma and close the
// brace themselves. It must become a std::string before it can be joined with +.
constexpr std::string_view kExclude = R"("recipe":{"missing":"excludeWithCounts"})";

// Without a budget the call uses its own, and its charge is lost. The default specification is a
// temporary that lives until the calling expression ends, long enough for the call.
core::Result<json::Value> calc(const std::vector<Row>& rows, std::string_view operation, const std::string& arguments,
                               algebra::Budget* budget = nullptr, const Specification& s = table_spec()) {
  auto own = algebra::Budget::default_();
  return operations::calculate(s, rows, operation, J(arguments), budget ? *budget : own);
}

// Keeps the order of the groups, so comparing the list also checks the sorting.
std::vector<std::string> keys(const json::Value& result) {
  std::vector<std::string> out;
  for (const json::Value& g : result["groups"]) out.push_back(g["key"].get<std::string>());
  return out;
}

TEST(DataGroupSummary, DeclaredGroupsInKeyOrder) {
  // The first row belongs to c:c, so an output in order of appearance would differ from the
  // expected key order. Row r3 has no group key but does have a value.
  const std::vector<Row> rows = {table_row("r0", {{"g", "c:c"}, {"x", "1"}}), table_row("r1", {{"g", "c:a"}, {"x", "2"}}),
                                 table_row("r2", {{"g", "c:c"}, {"x", "5"}}), table_row("r3", {{"g", ""}, {"x", "7"}})};
  const std::string args = R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":false})";
  auto out = calc(rows, "data_group_summary", args);
  ASSERT_TRUE(out.has_value()) << out.error().debug();
  // No row holds c:b; it appears because the column declares that level.
  EXPECT_EQ(keys(*out), (std::vector<std::string>{"c:a", "c:b", "c:c"}));
  EXPECT_EQ((*out)["totalGroups"], 3);
  EXPECT_EQ((*out)["excludedMissingKeys"], 1);
  // Row r3 is left out of the groups but still counts here, so the groups' rows add up to 3 and
  // not 4.
  EXPECT_EQ((*out)["counts"], J(R"({"totalRows":4,"filterIncluded":4,"filterFalse":0,"filterUnknown":0})"));
  const json::Value& b = (*out)["groups"][1];
  EXPECT_EQ(b["rows"], 0);
  EXPECT_EQ(b["rowIds"], json::Value::array());
  EXPECT_EQ(b["value"], J(R"({"kind":"categorical","value":"b"})"));
  EXPECT_EQ(b["summary"]["n"], 0);
  // An empty group is summarised with n = 0, and its mean is null because there is nothing to
  // divide by.
  EXPECT_TRUE(b["summary"]["mean"].is_null());
  const json::Value& c = (*out)["groups"][2];
  EXPECT_EQ(c["rows"], 2);
  EXPECT_EQ(c["rowIds"], J(R"(["r0","r2"])"));
  // Rows r0 and r2 give (1 + 5)/2 = 3.
  EXPECT_EQ(N(c["summary"]["mean"]), "3");
  // The counts inside a summary cover the group's own two rows, unlike the table-wide counts
  // above.
  EXPECT_EQ(c["summary"]["counts"], J(R"({"totalRows":2,"filterIncluded":2,"filterFalse":0,"filterUnknown":0,
                                          "contributing":2,"missing":0,"invalid":0})"));
  EXPECT_EQ(c["summary"]["unitLabel"], "cm");
  EXPECT_EQ((*out)["profile"]["id"], "finite-data-v1");

  // Missing keys as a group of their own, last, with the first missing value met.
  std::vector<Row> more = rows;
  more.push_back(table_row("r4", {{"g", ""}, {"x", "9"}}));
  // Gives r3 a reason of its own while r4 keeps the one table_row sets, so the group's value shows
  // which row it was taken from.
  more[3].cells.at("g").value = CellValue::missing("notRecorded");
  auto grouped = calc(more, "data_group_summary", R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":true})");
  ASSERT_TRUE(grouped.has_value());
  EXPECT_EQ(keys(*grouped), (std::vector<std::string>{"c:a", "c:b", "c:c", "missing"}));
  // The rows without a key now sit in their own group, so none is reported as excluded.
  EXPECT_EQ((*grouped)["excludedMissingKeys"], 0);
  EXPECT_EQ((*grouped)["groups"][3]["value"], J(R"({"kind":"missing","reason":"notRecorded"})"));
  EXPECT_EQ((*grouped)["groups"][3]["rowIds"], J(R"(["r3","r4"])"));
  // 7 from r3 plus 9 from r4.
  EXPECT_EQ(N((*grouped)["groups"][3]["summary"]["sum"]), "16");

  // Boolean groups: false before true, both present.
  const std::vector<Row> flags = {table_row("r0", {{"f", "b:true"}, {"x", "1"}}),
                                  table_row("r1", {{"f", "b:true"}, {"x", "3"}})};
  auto truth = calc(flags, "data_group_summary", R"({"groupColumnId":"f","columnId":"x","includeMissingGroup":false})");
  ASSERT_TRUE(truth.has_value());
  EXPECT_EQ(keys(*truth), (std::vector<std::string>{"b:false", "b:true"}));
  EXPECT_EQ((*truth)["groups"][0]["rows"], 0);
  // With the two values 1 and 3 the median is their midpoint.
  EXPECT_EQ(N((*truth)["groups"][1]["summary"]["median"]), "2");
}

TEST(DataGroupSummary, Refusals) {
  const std::vector<Row> rows = {table_row("r0", {{"g", "c:a"}, {"x", "1"}, {"t", "t:n"}, {"f", "b:true"}})};
  struct Case {
    std::string arguments;
    MathError expected;
  };
  const MathError policy = error("group_policy_required", "Choose whether to include a missing-key group.");
  const MathError kind = error("categorical_column_required", "Choose a categorical or Boolean grouping column.");
  // The missing-group choice must be a real JSON Boolean; "true", 1, null and leaving it out are
  // refused alike. Several cases have two faults and so fix the order of checks: an unknown column
  // or a text grouping column is reported even though the choice is missing as well. A value
  // column of the wrong kind is noticed only after these checks.
  const std::vector<Case> cases = {
      {R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":"true"})", policy},
      {R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":1})", policy},
      {R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":null})", policy},
      {R"({"groupColumnId":"g","columnId":"x"})", policy},
      {R"({"groupColumnId":"t","columnId":"x"})", kind},
      {R"({"groupColumnId":"x","columnId":"x","includeMissingGroup":true})", kind},
      {R"({"columnId":"x","includeMissingGroup":true})", error("invalid_analysis", "Choose groupColumnId.")},
      {R"({"groupColumnId":"g","includeMissingGroup":true})", error("invalid_analysis", "Choose columnId.")},
      {R"({"groupColumnId":"q","columnId":"x"})", error("missing_column", "Choose a column in this captured schema.")},
      {R"({"groupColumnId":"g","columnId":"q"})", error("missing_column", "Choose a column in this captured schema.")},
      // The value column is checked when the first group is summarised.
      {R"({"groupColumnId":"f","columnId":"g","includeMissingGroup":true})",
       error("numeric_column_required", "Choose a numeric column.")},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(calc(rows, "data_group_summary", c.arguments)), c.expected) << c.arguments;
  // ... so a page without groups succeeds.
  auto empty = calc(rows, "data_group_summary", R"({"groupColumnId":"f","columnId":"g","includeMissingGroup":true,"offset":2})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ((*empty)["groups"], json::Value::array());
  // Asking for a missing-key group adds none when every row has a key, so the total stays 2.
  EXPECT_EQ((*empty)["totalGroups"], 2);

  // An invalid key stops at its row; missing values in the value column follow the policy.
  std::vector<Row> bad = {table_row("r0", {{"g", "c:a"}, {"x", "1"}}), table_row("r1", {{"g", "!"}, {"x", "1"}}),
                          table_row("r2", {{"g", "c:a"}, {"x", ""}})};
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(calc(bad, "data_group_summary", R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":true})",
                         &budget)),
            error("invalid_group", "Correct or exclude invalid group keys."));
  // Three visits for the table, then two for assigning rows to groups: r0, and r1 where the
  // invalid key stops the work. Row r2 is not reached.
  EXPECT_EQ(budget.data_visits, 3u + 2u);
  // Removes r1, the row with the invalid key, so that the missing value in r2 becomes the next
  // thing to be refused.
  bad.erase(bad.begin() + 1);
  EXPECT_EQ(failure(calc(bad, "data_group_summary", R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":true})")),
            error("missing_policy_required", "Height has 1 missing values. Choose whether this analysis excludes them."));
  // The same rows succeed once the recipe excludes missing values.
  EXPECT_TRUE(calc(bad, "data_group_summary",
                   R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":true,)" + std::string(kExclude) + "}")
                  .has_value());
}

TEST(DataGroupSummary, PagesOfSixtyFourAndOnlyThePageIsSummarised) {
  Specification s = table_spec();
  // Replaces the standard levels, so the table has exactly the 70 groups added below.
  s.columns[2].categoryLevels.clear();
  std::vector<Row> rows;
  for (int i = 0; i < 70; ++i) {
    // The padding to two digits makes the byte order of the keys match the numbers; without it L10
    // would sort before L2.
    const std::string id = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    s.columns[2].categoryLevels.push_back({id, "Level " + std::to_string(i)});
    rows.push_back(table_row("r" + std::to_string(i), {{"x", std::to_string(i)}}));
    // Sets the key directly in a cell that the row must already hold, although only x was named
    // when it was built.
    rows.back().cells.at("g").value = CellValue::categorical(id);
  }
  // The closing brace is left off so that a paging member can be appended before it.
  const std::string base = R"({"groupColumnId":"g","columnId":"x","includeMissingGroup":false)";
  struct Case {
    std::string offset;
    std::size_t size;
    std::string first;
  };
  // Of 70 groups, offset 64 leaves 6 and offset 70 leaves none; a negative offset is taken as 0.
  for (const Case& c : std::vector<Case>{{"", 64, "c:L00"}, {R"(,"offset":64)", 6, "c:L64"}, {R"(,"offset":70)", 0, ""},
                                         {R"(,"offset":-3)", 64, "c:L00"}}) {
    // A new budget for each case, so the charge checked below belongs to one page.
    auto budget = algebra::Budget::default_();
    auto out = calc(rows, "data_group_summary", base + c.offset + "}", &budget, s);
    ASSERT_TRUE(out.has_value()) << out.error().debug();
    EXPECT_EQ((*out)["groups"].size(), c.size) << c.offset;
    EXPECT_EQ((*out)["totalGroups"], 70);
    if (c.size > 0) {
      EXPECT_EQ((*out)["groups"][0]["key"], c.first);
    }
    // The table, the assignment, and per summarised group of one value:
    // values 1, sort 1, sum 1, deviations 3.
    EXPECT_EQ(budget.data_visits, 70u + 70u + 6u * c.size) << c.offset;
  }
}

TEST(DataPairs, PointsCountsAndPolicy) {
  // The four rows cover the possible states of a pair: both values, y only, x only, neither.
  const std::vector<Row> rows = {table_row("a", {{"x", "1"}, {"y", "2"}}), table_row("b", {{"y", "3"}}),
                                 table_row("c", {{"x", "4"}}), table_row("d", {})};
  auto out = calc(rows, "data_pairs", R"({"xColumnId":"x","yColumnId":"y",)" + std::string(kExclude) + "}");
  ASSERT_TRUE(out.has_value()) << out.error().debug();
  // Only row a has both values, so it is the only point; the other three rows show up in the
  // counts alone.
  EXPECT_EQ((*out)["points"], J(R"([{"rowId":"a","x":{"denominator":"1","numerator":"1"},
                                      "y":{"denominator":"1","numerator":"2"}}])"));
  EXPECT_EQ((*out)["counts"], J(R"({"totalRows":4,"filterIncluded":4,"filterFalse":0,"filterUnknown":0,
                                     "contributing":1,"missingXOnly":1,"missingYOnly":1,"bothMissing":1})"));
  EXPECT_EQ((*out)["xColumnId"], "x");
  EXPECT_EQ((*out)["yColumnId"], "y");
  EXPECT_EQ((*out)["offset"], 0);
  // Incomplete pairs need an explicit policy; without one the call is refused rather than dropping
  // them silently.
  EXPECT_EQ(failure(calc(rows, "data_pairs", R"({"xColumnId":"x","yColumnId":"y"})")),
            error("missing_policy_required", "Choose whether to exclude incomplete pairs."));

  // The same column twice.
  auto same = calc(rows, "data_pairs", R"({"xColumnId":"x","yColumnId":"x",)" + std::string(kExclude) + "}");
  ASSERT_TRUE(same.has_value());
  // Rows a and c have an x, so both make points even though a y is missing in c: column y isn't
  // read here.
  EXPECT_EQ((*same)["points"].size(), 2u);
  EXPECT_EQ((*same)["points"][1]["x"], (*same)["points"][1]["y"]);
  // With one column in both roles a pair is complete or wholly missing, so b and d count as
  // bothMissing.
  EXPECT_EQ((*same)["counts"]["bothMissing"], 2);

  // The same error is expected whichever of the two columns is not numeric.
  const MathError two = error("numeric_column_required", "Select two numeric columns.");
  EXPECT_EQ(failure(calc(rows, "data_pairs", R"({"xColumnId":"g","yColumnId":"y"})")), two);
  EXPECT_EQ(failure(calc(rows, "data_pairs", R"({"xColumnId":"x","yColumnId":"t"})")), two);
  EXPECT_EQ(failure(calc(rows, "data_pairs", R"({"yColumnId":"y"})")), error("invalid_analysis", "Choose xColumnId."));
  EXPECT_EQ(failure(calc(rows, "data_pairs", R"({"xColumnId":"x"})")), error("invalid_analysis", "Choose yColumnId."));

  // An invalid value stops at its row, whatever the policy.
  const std::vector<Row> bad = {table_row("a", {{"x", "1"}, {"y", "2"}}), table_row("b", {{"x", "!"}, {"y", "3"}}),
                                table_row("c", {{"x", "1"}, {"y", "2"}})};
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(calc(bad, "data_pairs", R"({"xColumnId":"x","yColumnId":"y",)" + std::string(kExclude) + "}", &budget)),
            error("invalid_cell", "Correct or exclude invalid pair values."));
  // Three visits for the table, then two cells for each of rows a and b. The invalid x in b ends
  // the work, so c adds nothing.
  EXPECT_EQ(budget.data_visits, 3u + 4u);
}

TEST(DataPairs, PagesOf256) {
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i)
    rows.push_back(table_row("p" + std::to_string(i), {{"x", std::to_string(i)}, {"y", std::to_string(2 * i)}}));
  // Of 300 points, the second page holds 300 - 256 = 44. The arguments need no recipe because the
  // pairs here are complete.
  for (const auto& [offset, size, first] : std::vector<std::tuple<std::string, std::size_t, std::string>>{
           {"", 256, "p0"}, {R"(,"offset":256)", 44, "p256"}, {R"(,"offset":300)", 0, ""}}) {
    auto out = calc(rows, "data_pairs", R"({"xColumnId":"x","yColumnId":"y")" + offset + "}");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ((*out)["points"].size(), size);
    // Contributing counts the pairs of the whole table and not of the page, so it stays 300 even
    // on the empty page.
    EXPECT_EQ((*out)["counts"]["contributing"], 300);
    if (size > 0) {
      EXPECT_EQ((*out)["points"][0]["rowId"], first);
    }
  }
}

}  // namespace
}  // namespace lumaro::data::groups_tests
