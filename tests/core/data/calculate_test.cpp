/*
 * Runs whole calculations over small tables and compares the JSON result, the refusal and the
 * number of visits charged to the budget. Rows are built from short texts, passed with JSON
 * arguments through one helper to the calculation entry point, and read back by member. The tests
 * for the steps common to the operations come first: the schema check, the table charge, the
 * recipe and its filter. Those for listing rows and for data quality follow. Where a limit is
 * tested, a budget is prepared in advance and inspected after the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::calculate_tests {
namespace {

using testing::column_rows;
using testing::error;
using testing::failure;
using testing::J;
using testing::N;
using testing::table_row;
using testing::table_spec;

// Without a budget from the caller, each call gets a fresh default one, so charges from one
// expectation can't push a later one over the limit. Pass a budget to preset its visits or to read
// the charge afterwards; the same object is then updated in place.
core::Result<json::Value> calc(const std::vector<Row>& rows, std::string_view operation, std::string_view arguments,
                               algebra::Budget* budget = nullptr) {
  auto own = algebra::Budget::default_();
  return operations::calculate(table_spec(), rows, operation, J(arguments), budget ? *budget : own);
}

std::vector<std::string> ids(const json::Value& listing) {
  std::vector<std::string> out;
  for (const json::Value& row : listing["rows"]) out.push_back(row["id"].get<std::string>());
  return out;
}

// Cell texts count up from 0, so the row at position i has both the id r<i> and the value i. Page
// tests can therefore tell from an id alone where a page began.
std::vector<Row> numbered(std::size_t n) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) texts.push_back(std::to_string(i));
  return column_rows("x", texts);
}

// Results carry the complete recipe even if the arguments gave none: absent members come back as
// null, and the column selection as an empty list.
constexpr std::string_view kEmptyRecipe =
    R"({"binning":null,"comparison":null,"filter":null,"groupBy":null,"missing":null,"selectedColumns":[]})";

TEST(DataCalculate, CommonStepsAndTheStamp) {
  // One valid number, one blank, one invalid text and another valid number: r1 and r2 are the rows
  // that later expectations depend on.
  const std::vector<Row> rows = column_rows("x", {"1", "", "!", "4"});
  auto all = calc(rows, "data_quality", "{}");
  ASSERT_TRUE(all.has_value()) << all.error().debug();
  // With no filter every row is included, the blank and the invalid one too; cell validity plays
  // no part in these counts.
  EXPECT_EQ((*all)["counts"], J(R"({"totalRows":4,"filterIncluded":4,"filterFalse":0,"filterUnknown":0})"));
  EXPECT_EQ((*all)["profile"], J(R"({"id":"finite-data-v1","version":1})"));
  EXPECT_EQ((*all)["recipe"], J(kEmptyRecipe));

  // A filter keeps True rows and counts False and Unknown ones.
  const std::string ge2 =
      R"({"recipe":{"filter":{"kind":"compare","columnId":"x","op":"ge","typedValue":{"kind":"numeric","value":"2"}},
          "missing":"excludeWithCounts"},"columnId":"x"})";
  // Under x >= 2 the text 1 is false, the blank is unknown, and 3 and 4 are true.
  const std::vector<Row> mixed = column_rows("x", {"1", "", "3", "4"});
  auto summary = calc(mixed, "data_summary", ge2);
  ASSERT_TRUE(summary.has_value()) << summary.error().debug();
  // The blank row has already left with the filter, so missing is 0 even though the table holds a
  // blank. The mean then covers 3 and 4 alone: 7/2.
  EXPECT_EQ((*summary)["counts"], J(R"({"totalRows":4,"filterIncluded":2,"filterFalse":1,"filterUnknown":1,
                                        "contributing":2,"missing":0,"invalid":0})"));
  EXPECT_EQ(N((*summary)["mean"]), "7/2");
  EXPECT_EQ((*summary)["recipe"]["missing"], "excludeWithCounts");
  EXPECT_EQ((*summary)["recipe"]["filter"]["op"], "ge");
  EXPECT_EQ((*summary)["profile"]["id"], "finite-data-v1");

  // An invalid operand anywhere refuses the calculation.
  EXPECT_EQ(failure(calc(rows, "data_rows", ge2)),
            error("invalid_filter_value", "Correct or explicitly exclude invalid filter operands in rows r2."));

  struct Case {
    std::string operation;
    std::string arguments;
    MathError expected;
  };
  // These run against the first table. The last case counts one invalid value, since the blank in
  // r1 is not invalid, and its message shows the column's name, Height, where the argument used
  // the id x. Operation names must match exactly: a capital letter or a trailing space makes them
  // unknown.
  const std::vector<Case> cases = {
      {"data_rows", R"({"recipe":5})", error("invalid_recipe", "Supply a supported Data recipe.")},
      {"data_rows", R"({"recipe":{"missing":"dropAll"}})", error("invalid_recipe", "Choose a missing-value policy.")},
      {"data_rows", R"({"recipe":{"order":1}})", error("invalid_recipe", "Supply a supported Data recipe.")},
      {"data_rows", R"({"recipe":{"filter":{"kind":"Not"}}})", error("invalid_filter", "Unknown filter form.")},
      {"data_model_comparison", "{}", error("unavailable_operation", "Choose a supported data analysis.")},
      {"Data_rows", "{}", error("unavailable_operation", "Choose a supported data analysis.")},
      {"data_rows ", "{}", error("unavailable_operation", "Choose a supported data analysis.")},
      // The recipe is read before the operation's name is looked at.
      {"nothing", R"({"recipe":"x"})", error("invalid_recipe", "Supply a supported Data recipe.")},
      {"data_summary", "{}", error("invalid_analysis", "Choose columnId.")},
      {"data_summary", R"({"columnId":3})", error("invalid_analysis", "Choose columnId.")},
      {"data_frequency", R"({"columnId":"z"})", error("missing_column", "Choose a column in this captured schema.")},
      {"data_histogram", R"({"columnId":"g"})", error("numeric_column_required", "Choose a numeric column.")},
      {"data_summary", R"({"columnId":"x"})",
       error("invalid_cell", "Correct or explicitly exclude 1 invalid values in Height.")},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(calc(rows, c.operation, c.arguments)), c.expected) << c.arguments;

  // The dataset description is checked first.
  Specification broken = table_spec();
  broken.kind = "table";
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(operations::calculate(broken, rows, "data_rows", J("{}"), budget)).code, "invalid_data_schema");
  // The schema refusal comes before the table charge, so a rejected description costs nothing.
  EXPECT_EQ(budget.data_visits, 0u);

  // Arguments that are not an object read as if every member were null.
  EXPECT_TRUE(calc(rows, "data_quality", "[1]").has_value());
}

TEST(DataCalculate, FortyInvalidOperandsListThirtyTwoAndEveryRowIsCharged) {
  std::vector<std::string> texts(40, "!");
  // Row r40 is the one valid operand. It shows that invalid rows refuse the whole calculation even
  // when another row would pass the filter.
  texts.push_back("1");
  const std::vector<Row> rows = column_rows("x", texts);
  auto budget = algebra::Budget::default_();
  auto out = calc(rows, "data_rows",
                  R"({"recipe":{"filter":{"kind":"compare","columnId":"x","op":"eq","typedValue":{"kind":"numeric","value":"1"}}}})",
                  &budget);
  std::string listed;
  // Builds "r0, r1, ..., r31": the separator is left out before the first id. The message stops
  // after 32 ids and gives no sign that eight more rows failed.
  for (int i = 0; i < 32; ++i) listed += (i ? ", r" : "r") + std::to_string(i);
  EXPECT_EQ(failure(out), error("invalid_filter_value",
                                "Correct or explicitly exclude invalid filter operands in rows " + listed + "."));
  // The table charge and one visit per row for the filter's single node.
  EXPECT_EQ(budget.data_visits, 82u);
}

TEST(DataCalculate, TableChargeAtTheMillion) {
  const std::vector<Row> rows = numbered(10);
  auto budget = algebra::Budget::default_();
  // Ten rows bring the count exactly to the limit, which is still allowed; the limit is inclusive.
  budget.data_visits = algebra::Budget::kVisitLimit - 10;
  EXPECT_TRUE(calc(rows, "data_rows", "{}", &budget).has_value());
  EXPECT_EQ(budget.data_visits, algebra::Budget::kVisitLimit);
  auto over = algebra::Budget::default_();
  // One visit less in reserve: limit - 9 + 10 = limit + 1. The charge is added before it is
  // refused, so the budget stays above the limit afterwards.
  over.data_visits = algebra::Budget::kVisitLimit - 9;
  EXPECT_EQ(failure(calc(rows, "data_rows", "{}", &over)),
            error("computation_limit", "Data calculation reached one million operations."));
  EXPECT_EQ(over.data_visits, algebra::Budget::kVisitLimit + 1);
  // A cancelled budget stops at the table charge.
  auto cancelled = algebra::Budget::default_();
  // The flag is an atomic reached through a pointer, so it can be raised while the budget itself
  // is in use elsewhere.
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(calc(rows, "data_rows", "{}", &cancelled)).code, "canceled");
}

TEST(DataRows, Pages) {
  const std::vector<Row> rows = numbered(250);
  struct Case {
    std::string arguments;
    std::size_t size;
    std::string first;
    std::uint64_t offset;
  };
  // A count above 200 is cut to 200 and 0 is honoured, but -1 and "5" are not clamped or
  // converted: they fall back to the default of 100. An offset written 2.0 is likewise ignored,
  // giving 0. An offset past the end is no error; the page is empty and the offset is echoed as
  // given.
  const std::vector<Case> cases = {
      {"{}", 100, "r0", 0},
      {R"({"count":500})", 200, "r0", 0},
      {R"({"count":0})", 0, "", 0},
      {R"({"count":-1})", 100, "r0", 0},
      {R"({"count":"5"})", 100, "r0", 0},
      {R"({"count":5,"offset":248})", 2, "r248", 248},
      {R"({"offset":250})", 0, "", 250},
      {R"({"offset":900})", 0, "", 900},
      {R"({"offset":2.0})", 100, "r0", 0},
  };
  for (const Case& c : cases) {
    auto out = calc(rows, "data_rows", c.arguments);
    ASSERT_TRUE(out.has_value()) << c.arguments;
    EXPECT_EQ((*out)["rows"].size(), c.size) << c.arguments;
    // An empty page has no first row to compare.
    if (c.size > 0) {
      EXPECT_EQ((*out)["rows"][0]["id"], c.first) << c.arguments;
    }
    EXPECT_EQ((*out)["offset"], c.offset) << c.arguments;
    EXPECT_EQ((*out)["total"], 250) << c.arguments;
    EXPECT_EQ((*out)["preview"], false) << c.arguments;
  }
  // The rows are written in the JSON form of rows.
  auto first = calc(rows, "data_rows", R"({"count":1})");
  EXPECT_EQ((*first)["rows"][0], json::to_value(rows[0]));
}

TEST(DataRows, ByteLimit) {
  const std::vector<Row> rows = numbered(60);
  // Used only in the failure message, to show how large a typical row is.
  const std::size_t one = json::write(json::to_value(rows[10])).size();
  // 10 is raised to 4,096; the page stops before the row that passes it.
  auto low = calc(rows, "data_rows", R"({"maxRowBytes":10})");
  ASSERT_TRUE(low.has_value());
  std::size_t total = 0, fit = 0;
  // Repeats the page rule independently: add up the compact JSON size of each row, without
  // separators or brackets, and stop at the row that takes the sum above 4,096. A sum of exactly
  // 4,096 would still fit.
  for (const Row& r : rows) {
    total += json::write(json::to_value(r)).size();
    if (total > 4096) break;
    ++fit;
  }
  // Keeps the comparison meaningful: if all 60 rows fitted, or hardly any, it would say little
  // about where the page is cut.
  EXPECT_GT(fit, 4u);
  EXPECT_LT(fit, 60u);
  EXPECT_EQ((*low)["rows"].size(), fit) << one;
  // 1,000,000 is lowered to 131,072 (which these rows stay well within).
  auto high = calc(rows, "data_rows", R"({"maxRowBytes":1000000})");
  EXPECT_EQ((*high)["rows"].size(), 60u);

  // A single row larger than the limit comes alone.
  std::vector<Row> big = {table_row("big", {{"t", "t:" + std::string(4000, 'a')}, {"x", "1"}}),
                          table_row("next", {{"x", "2"}})};
  // With 4,000 bytes in t and 3,000 in y, this row alone passes 4,096. Returning it anyway lets a
  // reader who pages by offset move on, where an empty page would leave them stuck.
  big[0].cells.at("y").rawText = std::string(3000, 'b');
  auto alone = calc(big, "data_rows", R"({"maxRowBytes":4096})");
  ASSERT_TRUE(alone.has_value());
  ASSERT_EQ((*alone)["rows"].size(), 1u);
  EXPECT_EQ((*alone)["rows"][0]["id"], "big");
}

TEST(DataRows, SortOrder) {
  // r1 and r4 hold the same value, 1/2 and 0.5, so they show how ties are ordered; r2 is blank and
  // r3 invalid.
  const std::vector<Row> rows = column_rows("x", {"2", "1/2", "", "!", "0.5"});
  auto up = calc(rows, "data_rows", R"({"sort":{"columnId":"x"}})");
  ASSERT_TRUE(up.has_value()) << up.error().debug();
  EXPECT_EQ(ids(*up), (std::vector<std::string>{"r2", "r1", "r4", "r0", "r3"}));
  // Descending is the exact reverse of ascending, ties and special cells included: r4 now precedes
  // r1, the invalid r3 leads and the blank r2 ends the list.
  auto down = calc(rows, "data_rows", R"({"sort":{"columnId":"x","descending":true}})");
  EXPECT_EQ(ids(*down), (std::vector<std::string>{"r3", "r0", "r4", "r1", "r2"}));
  // Only a JSON boolean turns the order round; the text "yes" leaves it ascending.
  auto yes = calc(rows, "data_rows", R"({"sort":{"columnId":"x","descending":"yes"}})");
  EXPECT_EQ(ids(*yes), ids(*up));
  auto none = calc(rows, "data_rows", R"({"sort":null})");
  EXPECT_EQ(ids(*none), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));

  // Categories and texts by their bytes, false before true.
  const std::vector<Row> cats = column_rows("g", {"c:b", "c:a", "", "c:c"});
  // The blank r2 comes last here, although a blank sorts before the numbers above. Where missing
  // cells land depends on the kind of the values they are compared with.
  EXPECT_EQ(ids(*calc(cats, "data_rows", R"({"sort":{"columnId":"g"}})")),
            (std::vector<std::string>{"r1", "r0", "r3", "r2"}));
  const std::vector<Row> flags = column_rows("f", {"b:true", "", "b:false"});
  EXPECT_EQ(ids(*calc(flags, "data_rows", R"({"sort":{"columnId":"f"}})")),
            (std::vector<std::string>{"r2", "r0", "r1"}));

  EXPECT_EQ(failure(calc(rows, "data_rows", R"({"sort":"x"})")), error("invalid_analysis", "Choose columnId."));
  EXPECT_EQ(failure(calc(rows, "data_rows", R"({"sort":{"columnId":"q"}})")).code, "missing_column");

  // The sort is charged n(floor(log2 n) + 1) on top of the table.
  auto budget = algebra::Budget::default_();
  ASSERT_TRUE(calc(rows, "data_rows", R"({"sort":{"columnId":"x"}})", &budget).has_value());
  // For five rows floor(log2 5) is 2, so the sort costs 5 * (2 + 1) = 15, next to 5 for the table.
  EXPECT_EQ(budget.data_visits, 5u + 15u);
}

TEST(DataRows, Preview) {
  // Each character takes two bytes in UTF-8, so this is 128 characters in 256 bytes. A cut inside
  // a character would leave invalid text.
  const std::string e128 = [] {
    std::string s;
    for (int i = 0; i < 128; ++i) s += "\xc3\xa9";
    return s;
  }();
  std::vector<Row> rows = {table_row("long", {{"t", "t:" + e128 + "z"}, {"x", "1"}}),
                           table_row("exact", {{"t", "t:" + e128}})};
  // The raw text is set to the same string as the value, so both can be checked against the same
  // shortened form.
  rows[0].cells.at("t").rawText = e128 + "z";
  rows[1].cells.at("t").rawText = e128;
  rows[0].origin = J(R"({"kind":"import","line":2})");
  rows[0].cells.at("x").origin = J(R"({"kind":"typed"})");
  auto out = calc(rows, "data_rows", R"({"preview":true})");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ((*out)["preview"], true);
  const json::Value& first = (*out)["rows"][0];
  // A preview replaces the stored origin of rows and cells with this marker, whatever they held;
  // both origins were set above to make the replacement visible.
  EXPECT_EQ(first["origin"], J(R"({"kind":"inspectCellForFullOrigin"})"));
  EXPECT_EQ(first["cells"]["t"]["rawText"], e128);
  EXPECT_EQ(first["cells"]["t"]["value"]["value"], e128);
  EXPECT_EQ(first["cells"]["t"]["previewTruncated"], true);
  EXPECT_EQ(first["cells"]["x"]["previewTruncated"], false);
  EXPECT_EQ(first["cells"]["x"]["origin"], J(R"({"kind":"inspectCellForFullOrigin"})"));
  EXPECT_EQ(first["cells"]["x"]["value"], J(R"({"kind":"numeric","value":{"denominator":"1","numerator":"1"}})"));
  const json::Value& second = (*out)["rows"][1];
  // Text of exactly the permitted length is kept whole and not marked as truncated.
  EXPECT_EQ(second["cells"]["t"]["previewTruncated"], false);
  EXPECT_EQ(second["cells"]["t"]["value"]["value"], e128);
}

TEST(DataQuality, CountsDiagnosticsAndDuplicates) {
  // Rows a, b and c agree in value though a is written 1.0. Rows d and e are both invalid in x and
  // start with different raw texts.
  std::vector<Row> rows = {
      table_row("a", {{"x", "1.0"}, {"g", "c:a"}}), table_row("b", {{"x", "1"}, {"g", "c:a"}}),
      table_row("c", {{"x", "1"}, {"g", "c:a"}}),   table_row("d", {{"x", "!"}, {"g", "c:b"}}),
      table_row("e", {{"x", "!"}, {"g", "c:b"}}),
  };
  rows[3].cells.at("x").rawText = "1,5";
  rows[4].cells.at("x").rawText = "2,5";
  auto out = calc(rows, "data_quality", "{}");
  ASSERT_TRUE(out.has_value());
  // Counts the repeats after the first row of a group: b and c repeat a, giving 2. Valid cells are
  // compared by value, while d and e stay distinct because their raw texts differ.
  EXPECT_EQ((*out)["duplicateValueRows"], 2);
  EXPECT_EQ((*out)["columns"][0], J(R"({"columnId":"x","valid":3,"missing":0,"invalid":2,"diagnostics":[
      {"rowId":"d","columnId":"x","code":"invalid_number"},{"rowId":"e","columnId":"x","code":"invalid_number"}]})"));
  // No row was given a value for the second column, so all five count as missing.
  EXPECT_EQ((*out)["columns"][1]["missing"], 5);
  EXPECT_EQ((*out)["columns"].size(), 5u);

  // Same code and same raw text: the signatures agree.
  rows[4].cells.at("x").rawText = "1,5";
  // Row e now repeats d, which adds one to the two repeats of a.
  EXPECT_EQ((*calc(rows, "data_quality", "{}"))["duplicateValueRows"], 3);

  // 40 invalid cells: 40 counted, 32 described. Charges: the table, one per
  // cell, one per column per row for the signatures.
  const std::vector<Row> bad = column_rows("x", std::vector<std::string>(40, "!"));
  auto budget = algebra::Budget::default_();
  auto many = calc(bad, "data_quality", "{}", &budget);
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ((*many)["columns"][0]["invalid"], 40);
  EXPECT_EQ((*many)["columns"][0]["diagnostics"].size(), 32u);
  // The table has five columns, so 40 rows give 200 cells, and 200 again for the signatures.
  EXPECT_EQ(budget.data_visits, 40u + 200u + 200u);
}

}  // namespace
}  // namespace lumaro::data::calculate_tests
