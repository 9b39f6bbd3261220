/*
 * Checks the frequency and histogram operations on small tables that hold one column of cell
 * texts. The two helpers turn texts into rows, parse the JSON arguments and run the operation on a
 * fresh default budget, so most tests only compare result JSON or the error code and message.
 * Tests that check the budget's charge, or that need a histogram of another column, call the
 * operation directly. Unless a test passes its own recipe, missing cells are excluded and counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/operations/frequency.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::frequency_tests {
namespace {

using testing::column_rows;
using testing::error;
using testing::failure;
using testing::J;
using testing::N;
using testing::select_all;

// Default recipe of both helpers. Without it a missing cell is refused, so tests of the refusal
// pass Recipe{} or their own recipe instead.
Recipe excluding() {
  Recipe r;
  r.missing = std::string(model::kExcludeWithCounts);
  return r;
}

// Takes the specification as a parameter so that a test can change the declared levels first. The
// budget is local, so its charge can't be read by the caller.
core::Result<json::Value> tabulate(const Specification& s, std::string_view column, const std::vector<std::string>& texts,
                                   std::string_view arguments = "{}", const Recipe& recipe = excluding()) {
  // Rows are named r0, r1, ... in the order of the texts, which the rowIds expectations below rely
  // on. An empty text gives a missing cell and "!" an invalid one.
  const std::vector<Row> rows = column_rows(column, texts);
  auto budget = algebra::Budget::default_();
  return operations::frequency(select_all(rows), testing::column_of(s, column), recipe, J(arguments), budget);
}

// Bound to column x of the standard table; a histogram of another column has to call the operation
// itself.
core::Result<json::Value> bin(const std::vector<std::string>& texts, std::string_view arguments,
                              const Recipe& recipe = excluding()) {
  const Specification s = testing::table_spec();
  const std::vector<Row> rows = column_rows("x", texts);
  auto budget = algebra::Budget::default_();
  return operations::histogram(select_all(rows), testing::column_of(s, "x"), recipe, J(arguments), budget);
}

// Works on frequency results only, since histogram bins carry edges and no key. The order of the
// bins is kept, so comparing the list also checks the sorting.
std::vector<std::string> keys(const json::Value& result) {
  std::vector<std::string> out;
  for (const json::Value& b : result["bins"]) out.push_back(b["key"].get<std::string>());
  return out;
}

TEST(DataFrequency, BinsOfEachKindInValueOrder) {
  const Specification s = testing::table_spec();
  // Boolean, no rows: both values, false first.
  auto flags = tabulate(s, "f", {});
  // ASSERT leaves the test on failure, so the dereferences below don't touch a result that holds
  // an error.
  ASSERT_TRUE(flags.has_value());
  // With nothing contributing there is no denominator, so the frequency is null and not 0.
  EXPECT_EQ(*flags, J(R"({"bins":[
      {"count":0,"frequency":null,"key":"b:false","memberCount":0,"rowIds":[],"value":{"kind":"boolean","value":false}},
      {"count":0,"frequency":null,"key":"b:true","memberCount":0,"rowIds":[],"value":{"kind":"boolean","value":true}}],
    "counts":{"contributing":0,"filterFalse":0,"filterIncluded":0,"filterUnknown":0,"invalid":0,"missing":0,"totalRows":0},
    "offset":0,"totalBins":2})"));

  // Categorical: every declared level, in the byte order of the identities.
  Specification levels = s;
  // Declared out of order on purpose: "B" sorts before "a" because upper case has the smaller
  // bytes, and "a" sorts before "ab" as its prefix.
  levels.columns[2].categoryLevels = {{"b", "B"}, {"ab", "AB"}, {"B", "Big B"}, {"a", "A"}};
  auto cats = tabulate(levels, "g", {"c:b", "c:a", "c:b", ""});
  ASSERT_TRUE(cats.has_value());
  EXPECT_EQ(keys(*cats), (std::vector<std::string>{"c:B", "c:a", "c:ab", "c:b"}));
  EXPECT_EQ((*cats)["bins"][3]["count"], 2);
  EXPECT_EQ((*cats)["bins"][3]["rowIds"], J(R"(["r0","r2"])"));
  // The missing fourth cell is left out of the denominator, which gives 2/3 and not 2/4.
  EXPECT_EQ(N((*cats)["bins"][3]["frequency"]), "2/3");
  EXPECT_EQ((*cats)["bins"][0]["count"], 0);
  // A declared level without rows gets a frequency of 0 here, not null, because other rows
  // contribute.
  EXPECT_EQ(N((*cats)["bins"][0]["frequency"]), "0");
  EXPECT_EQ((*cats)["counts"]["missing"], 1);
  EXPECT_EQ((*cats)["counts"]["contributing"], 3);

  // Numeric: one bin per exact value, smallest first (the keys' byte order
  // would put 10 before 9).
  auto numbers = tabulate(s, "x", {"10", "0.5", "9", "-1", "1/2", "2/4"});
  ASSERT_TRUE(numbers.has_value());
  // 0.5, 1/2 and 2/4 are the same rational and share the key n:1/2, so six texts make four bins.
  EXPECT_EQ(keys(*numbers), (std::vector<std::string>{"n:-1", "n:1/2", "n:9", "n:10"}));
  EXPECT_EQ((*numbers)["bins"][1]["memberCount"], 3);
  EXPECT_EQ((*numbers)["bins"][1]["rowIds"], J(R"(["r1","r4","r5"])"));
  EXPECT_EQ((*numbers)["bins"][1]["value"], J(R"({"kind":"numeric","value":{"denominator":"2","numerator":"1"}})"));
  // Three of six contributing rows, reduced from 3/6.
  EXPECT_EQ(N((*numbers)["bins"][1]["frequency"]), "1/2");
  EXPECT_EQ((*numbers)["totalBins"], 4);

  // Numbers too close for a double are still told apart, in value order.
  auto close = tabulate(s, "x", {"1.000000000000000000000000000001", "1", "0.999999999999999999999999999999", "1"});
  ASSERT_TRUE(close.has_value());
  // The neighbours differ from 1 by 1e-30, far below the spacing of doubles near 1 (about 2e-16);
  // compared as doubles, the four texts would fall into one bin.
  EXPECT_EQ((*close)["totalBins"], 3);
  EXPECT_EQ((*close)["bins"][1]["key"], "n:1");
  EXPECT_EQ((*close)["bins"][1]["rowIds"], J(R"(["r1","r3"])"));
  EXPECT_EQ((*close)["bins"][2]["rowIds"], J(R"(["r0"])"));

  // A value held by 300 rows lists 256 of them.
  auto many = tabulate(s, "f", std::vector<std::string>(300, "b:true"));
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ((*many)["bins"][1]["count"], 300);
  EXPECT_EQ((*many)["bins"][1]["memberCount"], 300);
  // Only the list of ids is capped; count, memberCount and the frequency 300/300 still cover the
  // whole bin.
  EXPECT_EQ((*many)["bins"][1]["rowIds"].size(), 256u);
  // The ids kept are the first 256 in row order, r0 to r255.
  EXPECT_EQ((*many)["bins"][1]["rowIds"][255], "r255");
  EXPECT_EQ(N((*many)["bins"][1]["frequency"]), "1");
}

TEST(DataFrequency, Pages) {
  const Specification s = testing::table_spec();
  std::vector<std::string> texts;
  // One hundred distinct values give the bins n:0 to n:99, so a bin's position equals its value.
  for (int i = 0; i < 100; ++i) texts.push_back(std::to_string(i));
  struct Case {
    std::string arguments;
    std::size_t size;
    std::string first;  // the first bin's key, or empty
    // The offset the result reports, which is the one actually applied: a request for -1 comes
    // back as 0.
    std::uint64_t offset;
  };
  // A page holds at most 64 bins, also when no count is given. Offset 95 with count 10 leaves only
  // bins 95 to 99. At the largest 64-bit offset, adding the count would wrap round to a small
  // number, yet the page must be empty. An unusable argument falls back to its default on its own:
  // offset -1 becomes 0 while count 3 still holds. 2.0 and 1e1 are whole numbers written as
  // floating point, and are treated as unusable too.
  const std::vector<Case> cases = {
      {"{}", 64, "n:0", 0},
      {R"({"count":0})", 0, "", 0},
      {R"({"count":100})", 64, "n:0", 0},
      {R"({"count":10,"offset":95})", 5, "n:95", 95},
      {R"({"offset":100})", 0, "", 100},
      {R"({"offset":18446744073709551615})", 0, "", 18446744073709551615u},
      {R"({"offset":-1,"count":3})", 3, "n:0", 0},
      {R"({"offset":1.5,"count":"3"})", 64, "n:0", 0},
      {R"({"offset":2,"count":-5})", 64, "n:2", 2},
      {R"({"offset":2.0,"count":1e1})", 64, "n:0", 0},
  };
  for (const Case& c : cases) {
    auto page = tabulate(s, "x", texts, c.arguments);
    ASSERT_TRUE(page.has_value()) << c.arguments;
    EXPECT_EQ((*page)["bins"].size(), c.size) << c.arguments;
    // An empty page has no first bin to look at.
    if (!c.first.empty()) {
      EXPECT_EQ((*page)["bins"][0]["key"], c.first) << c.arguments;
    }
    EXPECT_EQ((*page)["offset"], c.offset) << c.arguments;
    // The total counts bins before paging, so it stays 100 even when the offset lies past the end.
    EXPECT_EQ((*page)["totalBins"], 100) << c.arguments;
  }
}

TEST(DataFrequency, Refusals) {
  const Specification s = testing::table_spec();
  Recipe complete;
  complete.missing = std::string(model::kRequireComplete);
  EXPECT_EQ(failure(tabulate(s, "t", {"t:a"})),
            error("typed_column_required", "Review this column as numeric, categorical or Boolean."));
  // The cells are one missing and one invalid, with no policy chosen; the invalid one decides the
  // error.
  EXPECT_EQ(failure(tabulate(s, "x", {"", "!"}, "{}", Recipe{})),
            error("invalid_cell", "Correct or explicitly exclude invalid values."));
  EXPECT_EQ(failure(tabulate(s, "g", {"c:a", ""}, "{}", Recipe{})),
            error("missing_policy_required", "Choose a missing-value policy."));
  // Requiring complete data gives the same refusal as choosing no policy once a cell is missing.
  EXPECT_EQ(failure(tabulate(s, "g", {"c:a", ""}, "{}", complete)),
            error("missing_policy_required", "Choose a missing-value policy."));

  // Every row is charged before the invalid cells are reported.
  const std::vector<Row> rows = column_rows("x", {"!", "1", "2"});
  auto budget = algebra::Budget::default_();
  EXPECT_EQ(failure(operations::frequency(select_all(rows), testing::column_of(s, "x"), excluding(), J("{}"), budget)).code,
            "invalid_cell");
  // The invalid cell is in the first row, so a charge of 3 shows that the scan did not stop there.
  EXPECT_EQ(budget.data_visits, 3u);
}

TEST(DataHistogram, WorkedExampleAndEdges) {
  // Edges may be rational texts or numerator and denominator objects, mixed in one list.
  auto h = bin({"1", "2", "3", "4"}, R"({"edges":["0",{"numerator":"2","denominator":"1"},"4"]})");
  ASSERT_TRUE(h.has_value()) << h.error().debug();
  // Density is frequency divided by bin width: (1/4)/2 = 1/8 and (3/4)/2 = 3/8. The value 2 lies
  // on the inner edge and goes to the upper bin; 4 is kept because the last bin is closed.
  EXPECT_EQ((*h)["bins"], J(R"([
      {"count":1,"density":{"denominator":"8","numerator":"1"},"frequency":{"denominator":"4","numerator":"1"},
       "lower":{"denominator":"1","numerator":"0"},"memberCount":1,"rowIds":["r0"],
       "upper":{"denominator":"1","numerator":"2"},"upperClosed":false},
      {"count":3,"density":{"denominator":"8","numerator":"3"},"frequency":{"denominator":"4","numerator":"3"},
       "lower":{"denominator":"1","numerator":"2"},"memberCount":3,"rowIds":["r1","r2","r3"],
       "upper":{"denominator":"1","numerator":"4"},"upperClosed":true}])"));
  EXPECT_EQ((*h)["counts"]["contributing"], 4);

  // The last bin is closed; the others hold their lower edge only.
  auto one = bin({"10", "0", "3.5"}, R"({"edges":["0","10"]})");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ((*one)["bins"][0]["count"], 3);
  // One value outside the edges refuses the whole histogram, and the message names its row.
  EXPECT_EQ(failure(bin({"1", "10.5"}, R"({"edges":["0","10"]})")),
            error("uncovered_observation", "Histogram edges do not cover row r1."));
  EXPECT_EQ(failure(bin({"-1/3"}, R"({"edges":["0","10"]})")),
            error("uncovered_observation", "Histogram edges do not cover row r0."));
  auto split = bin({"5", "10", "0"}, R"({"edges":["0","5","10"]})");
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ((*split)["bins"][0]["rowIds"], J(R"(["r2"])"));
  EXPECT_EQ((*split)["bins"][1]["rowIds"], J(R"(["r0","r1"])"));
  // Two of three values over a width of 5: (2/3)/5 = 2/15.
  EXPECT_EQ(N((*split)["bins"][1]["density"]), "2/15");

  // Numerators and denominators on both sides of 2^31, one value on an edge
  // and one a hair below it.
  auto near = bin({"2147483647/2147483646", "2147483648/2147483647", "1", "4294967295/2147483648"},
                  R"({"edges":["1","2147483647/2147483646","2"]})");
  // The value in r1 is 1 + 1/(2^31 - 1) and the inner edge is 1 + 1/(2^31 - 2). They differ by
  // about 2e-19, which a double can't show, so r1 lands below the edge only if the comparison is
  // exact. r0 equals the edge and belongs to the upper bin.
  ASSERT_TRUE(near.has_value()) << near.error().debug();
  EXPECT_EQ((*near)["bins"][0]["rowIds"], J(R"(["r1","r2"])"));
  EXPECT_EQ((*near)["bins"][1]["rowIds"], J(R"(["r0","r3"])"));

  // Left without its closing brackets so that a refused case below can append a 66th edge.
  std::string edges65 = R"({"edges":[)";
  for (int i = 0; i < 65; ++i) edges65 += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  auto wide = bin({"64"}, edges65 + "]}");
  ASSERT_TRUE(wide.has_value());
  // The edges 0 to 64 are the largest list accepted and make 64 bins; the value 64 sits on the
  // closed end of the last one.
  EXPECT_EQ((*wide)["bins"].size(), 64u);
  EXPECT_EQ((*wide)["bins"][63]["count"], 1);

  const MathError order = error("invalid_bins", "Choose 2\u201365 strictly increasing edges.");
  const MathError unreadable = error("invalid_bins", "Supply rational bin edges.");
  // A list that can be read but is too short, too long, or not strictly increasing gets the first
  // error, and that includes the empty list. Anything that can't be read as rationals gets the
  // second: plain JSON numbers, a zero denominator, or arguments that aren't an object.
  const std::vector<std::pair<std::string, MathError>> refused = {
      {edges65 + R"(,"65"]})", order},
      {R"({"edges":["1"]})", order},
      {R"({"edges":[]})", order},
      {R"({"edges":["1","1","2"]})", order},
      {R"({"edges":["2","1"]})", order},
      {R"({})", unreadable},
      {R"({"edges":"0,1"})", unreadable},
      {R"({"edges":[0,1]})", unreadable},
      {R"({"edges":["0","1.5e"]})", unreadable},
      {R"({"edges":["0",{"numerator":"1","denominator":"0"}]})", unreadable},
      {R"([])", unreadable},
  };
  // The single value is valid, so the column checks pass and the error must come from the edges.
  for (const auto& [arguments, expected] : refused) EXPECT_EQ(failure(bin({"1"}, arguments)), expected) << arguments;
}

TEST(DataHistogram, ValuesComeFirstAndEveryValueIsCharged) {
  const std::string edges = R"({"edges":["0","5","10"]})";
  // Missing values under the policy leave empty bins without frequencies.
  auto empty = bin({"", ""}, edges);
  ASSERT_TRUE(empty.has_value());
  // Nothing contributes, so a frequency would divide by zero; it is null, and so is the density
  // derived from it.
  for (const json::Value& b : (*empty)["bins"]) {
    EXPECT_EQ(b["count"], 0);
    EXPECT_TRUE(b["frequency"].is_null());
    EXPECT_TRUE(b["density"].is_null());
  }
  EXPECT_EQ((*empty)["counts"]["missing"], 2);

  // The column's checks come before the edges.
  EXPECT_EQ(failure(bin({"1", "!"}, "{}")),
            error("invalid_cell", "Correct or explicitly exclude 1 invalid values in Height."));
  // The arguments hold no edges either, so this error shows that the missing-value policy is
  // checked first.
  EXPECT_EQ(failure(bin({"1", ""}, "{}", Recipe{})).code, "missing_policy_required");
  const Specification s = testing::table_spec();
  const std::vector<Row> notes = column_rows("t", {"t:a"});
  auto budget = algebra::Budget::default_();
  // The edges are valid here, which leaves the kind of the column as the only reason to refuse.
  EXPECT_EQ(failure(operations::histogram(select_all(notes), testing::column_of(s, "t"), excluding(), J(edges), budget)),
            error("numeric_column_required", "Choose a numeric column."));

  // Three values over three edges: 3 + 3 x 3.
  const std::vector<Row> rows = column_rows("x", {"1", "6", "9"});
  auto charged = algebra::Budget::default_();
  ASSERT_TRUE(
      operations::histogram(select_all(rows), testing::column_of(s, "x"), excluding(), J(edges), charged).has_value());
  // The value 1 belongs to the first bin but is still charged for three edges, so the cost doesn't
  // depend on where a value falls.
  EXPECT_EQ(charged.data_visits, 12u);
}

}  // namespace
}  // namespace lumaro::data::frequency_tests
