#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/table.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/operations/frequency.hpp"
#include "core/data/operations/groups.hpp"
#include "core/data/operations/summary.hpp"
#include "tests/core/data/support.hpp"
#include "tests/core/data/tables.hpp"

namespace lumaro::data::table_tests {
namespace {

using algebra::Budget;
using testing::J;
using testing::N;
using testing::select_all;
using testing::table_row;
using testing::table_spec;

Recipe excluding() {
  Recipe r;
  r.missing = std::string(model::kExcludeWithCounts);
  return r;
}

TEST(DataTable, SlotsHoldEveryCellOfAColumnInRowOrder) {
  const Specification s = table_spec();
  std::vector<Row> rows = {table_row("r0", {{"x", "3/4"}, {"g", "c:b"}, {"f", "b:true"}}),
                           table_row("r1", {{"x", "!"}, {"g", "c:zz"}, {"f", "b:false"}}),
                           table_row("r2", {{"x", "t:words"}, {"g", "7"}}),
                           table_row("r3", {{"x", "1180591620717411303424"}})};
  rows[3].cells.erase("g");  // a row outside the validated contract
  const Table table(s, rows);

  const std::vector<Slot>& x = *table.slots(s.columns[0]);
  ASSERT_EQ(x.size(), 4U);
  EXPECT_EQ(x[0].kind, SlotKind::Numeric);
  EXPECT_EQ(x[0].number.text(), "3/4");
  EXPECT_EQ(x[0].value, &rows[0].cells.at("x").value);
  EXPECT_EQ(x[1].kind, SlotKind::Invalid);
  EXPECT_EQ(x[2].kind, SlotKind::Text);
  EXPECT_EQ(x[3].kind, SlotKind::Numeric);
  EXPECT_FALSE(x[3].number.is_short());
  EXPECT_EQ(x[3].number.text(), "1180591620717411303424");

  const std::vector<Slot>& g = *table.slots(s.columns[2]);
  EXPECT_EQ(g[0].kind, SlotKind::Categorical);
  EXPECT_EQ(g[0].level, 1);
  EXPECT_EQ(g[1].level, -1);  // not a declared level
  EXPECT_EQ(g[2].kind, SlotKind::Numeric);
  EXPECT_EQ(g[3].kind, SlotKind::Missing);
  EXPECT_EQ(*g[3].value, CellValue::missing("blank"));

  const std::vector<Slot>& f = *table.slots(s.columns[3]);
  EXPECT_TRUE(f[0].truth);
  EXPECT_FALSE(f[1].truth);
  EXPECT_EQ(f[2].kind, SlotKind::Missing);

  const Column elsewhere = s.columns[0];  // equal, but not the table's own
  EXPECT_EQ(table.slots(elsewhere), nullptr);
}

// The number x as exact text for the table cells, and the value the test
// computes with.
struct Value {
  std::string text;
  mpq_class exact;
};

Value value(const std::string& text) {
  mpq_class q(text);
  q.canonicalize();
  return Value{text, q};
}

// Columns of numbers that take each way through the operations: few
// denominators over a narrow range, a wide range, the bounds of the scaled
// integers (2^50 in, 2^50 + 1 out), denominators whose common multiple passes
// 2^40, values held in GMP fractions, many rows sharing a value with
// identities out of byte order, and missing and invalid cells between them.
std::vector<std::vector<std::string>> columns() {
  std::mt19937_64 random(42);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::vector<std::string>> out;
  const auto make = [&](std::size_t n, auto&& text) {
    std::vector<std::string> column;
    for (std::size_t i = 0; i < n; ++i) column.push_back(text(i));
    out.push_back(std::move(column));
  };
  make(400, [&](std::size_t) {
    return std::to_string(pick(-30, 30)) + "/" + std::to_string(std::vector<int>{1, 2, 5, 10}[pick(0, 3)]);
  });
  make(300, [&](std::size_t) { return pick(1, 20) == 1 ? std::string() : std::to_string(pick(0, 3)); });
  make(200, [&](std::size_t i) { return i % 3 == 0 ? "1000000000000" : i % 3 == 1 ? "-1000000000000" : "1/7"; });
  make(60, [&](std::size_t i) { return i % 2 == 0 ? "1125899906842624" : "-1125899906842624"; });
  make(60, [&](std::size_t i) { return i % 4 == 0 ? "1125899906842625" : std::to_string(pick(0, 5)); });
  make(80, [&](std::size_t) {
    const int primes[] = {1009, 1013, 1019, 1021, 1031};
    return std::to_string(pick(1, 3000)) + "/" + std::to_string(primes[pick(0, 4)]);
  });
  make(50, [&](std::size_t i) {
    return i % 5 == 0 ? "1180591620717411303424" : i % 5 == 1 ? "-1/1180591620717411303424" : std::to_string(pick(-9, 9));
  });
  make(700, [&](std::size_t) { return pick(1, 10) == 1 ? "5/2" : "7"; });
  make(1, [&](std::size_t) { return "-9"; });
  // Denominators 1 to 97, negative values among them and many shared ones:
  // no scaled form, ordered by exact integer keys.
  make(600, [&](std::size_t) {
    const int q = pick(1, 97);
    return std::to_string(pick(-3 * q, 3 * q)) + "/" + std::to_string(q);
  });
  // The bounds of those keys: a denominator of 2^24 is within them, one of
  // 2^24 + 1 and a numerator whose product passes 2^62 are not.
  // Keys past 2^53, found by division of words rather than of doubles.
  make(90, [&](std::size_t i) {
    return i % 3 == 0   ? std::string("35184372088832/97")
           : i % 3 == 1 ? std::string("-35184372088831/89")
                        : std::to_string(pick(-4, 4)) + (i % 2 == 0 ? "/83" : "/79");
  });
  for (const char* past : {"1/16777215", "1/16777217", "4611686018427387903/97"})
    make(90, [&](std::size_t i) {
      return i % 3 == 0 ? std::string(past) : i % 3 == 1 ? "1/16777216" : std::to_string(pick(-4, 4)) + "/3";
    });
  return out;
}

std::vector<Row> rows_of(const std::vector<std::string>& xs) {
  const char* const groups[] = {"c:a", "c:b", "c:zz", "", "b:true"};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < xs.size(); ++i)
    rows.push_back(table_row("r" + std::to_string(i), {{"x", xs[i]}, {"g", groups[i % 5]}, {"f", i % 3 ? "b:true" : "b:false"}}));
  return rows;
}

json::Value stripped(json::Value calculated) {
  calculated.erase("profile");
  calculated.erase("recipe");
  return calculated;
}

// Every operation gives on the table's slots what it gives looking up each
// row's cell: the same figures, orders, pages, counts and charges.
TEST(DataTable, TheColumnSlotsAndTheRowLookupsGiveTheSameResults) {
  const Specification s = table_spec();
  const Column& x = s.columns[0];
  for (const std::vector<std::string>& xs : columns()) {
    SCOPED_TRACE(xs.front());
    const std::vector<Row> rows = rows_of(xs);
    const Table table(s, rows);
    const auto both = [&](std::string_view operation, const json::Value& arguments, auto&& looked_up) {
      SCOPED_TRACE(std::string(operation));
      auto tabled = algebra::Budget::default_();
      auto by_rows = algebra::Budget::default_();
      auto calculated = operations::calculate(table, operation, arguments, tabled);
      ASSERT_TRUE(by_rows.data_visit(rows.size()).has_value());
      auto direct = looked_up(select_all(rows), by_rows);
      ASSERT_EQ(calculated.has_value(), direct.has_value());
      if (calculated)
        EXPECT_EQ(stripped(*calculated), *direct);
      else
        EXPECT_EQ(calculated.error(), direct.error());
      EXPECT_EQ(tabled.data_visits, by_rows.data_visits);
    };
    const json::Value recipe = {{"missing", "excludeWithCounts"}};
    both("data_summary", {{"recipe", recipe}, {"columnId", "x"}}, [&](const operations::Selected& all, Budget& b) {
      auto gathered = operations::values(all, x, excluding(), b);
      if (!gathered) return core::Result<json::Value>(std::unexpected(gathered.error()));
      return operations::summary(gathered->pairs, gathered->counts, x.unitLabel, b);
    });
    for (const char* page : {R"({})", R"({"offset":1,"count":2})", R"({"offset":3})"}) {
      json::Value arguments = J(page);
      arguments["recipe"] = recipe;
      arguments["columnId"] = "x";
      both("data_frequency", arguments, [&](const operations::Selected& all, Budget& b) {
        return operations::frequency(all, x, excluding(), arguments, b);
      });
    }
    // Edges of several denominators; a column past them is refused alike.
    for (const char* edges : {R"(["-2000000000000","-1/2","0","1/3","5/2","7","2000000000000"])",
                              R"(["-1125899906842624","1125899906842624"])", R"(["-9","-1/1009","100000"])"}) {
      const json::Value arguments = {{"recipe", recipe}, {"columnId", "x"}, {"edges", J(edges)}};
      both("data_histogram", arguments, [&](const operations::Selected& all, Budget& b) {
        return operations::histogram(all, x, excluding(), arguments, b);
      });
    }
    for (const bool include : {false, true})
      for (const char* grouping : {"g", "f"}) {
        const json::Value arguments = {
            {"recipe", recipe}, {"columnId", "x"}, {"groupColumnId", grouping}, {"includeMissingGroup", include}};
        both("data_group_summary", arguments, [&](const operations::Selected& all, Budget& b) {
          return operations::group_summary(s, all, excluding(), arguments, b);
        });
      }
  }
}

// A frequency over a table of several blocks of rows charges every row: a
// budget with room for all of its charges answers, one with a charge less, or
// running out in the middle of the rows, is refused.
TEST(DataTable, FrequencyChargesEveryRow) {
  const Specification s = table_spec();
  std::vector<std::string> xs;
  for (int i = 0; i < 600; ++i) xs.push_back(std::to_string(i % 7));
  const std::vector<Row> rows = rows_of(xs);
  const Table table(s, rows);
  const json::Value arguments = {{"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}};
  auto full = Budget::default_();
  ASSERT_TRUE(operations::calculate(table, "data_frequency", arguments, full).has_value());
  const std::uint64_t used = full.data_visits;
  EXPECT_GE(used, 2 * rows.size());
  for (const std::uint64_t room : {used, used - 1, used - 300}) {
    auto budget = Budget::default_();
    budget.data_visits = Budget::kVisitLimit - room;
    const auto out = operations::calculate(table, "data_frequency", arguments, budget);
    if (room == used) {
      EXPECT_TRUE(out.has_value());
    } else {
      ASSERT_FALSE(out.has_value()) << room;
      EXPECT_EQ(out.error().code, "computation_limit") << room;
    }
  }
}

// A histogram over a table charges every value as it is binned: a value no
// bin covers is refused once the charges up to and with its own are made,
// and a budget that runs out before then refuses on the limit instead.
TEST(DataTable, HistogramChargesUpToTheUncoveredValue) {
  const Specification s = table_spec();
  std::vector<std::string> xs;
  for (int i = 0; i < 600; ++i) xs.push_back(std::to_string(i % 7));
  xs[450] = "9";  // past the last edge
  const std::vector<Row> rows = rows_of(xs);
  const Table table(s, rows);
  const json::Value arguments = {
      {"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}, {"edges", J(R"(["0","3","7"])")}};
  // The charges before the binning, then three per value binned.
  auto before = Budget::default_();
  const json::Value covering = {
      {"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}, {"edges", J(R"(["0","3","10"])")}};
  ASSERT_TRUE(operations::calculate(table, "data_histogram", covering, before).has_value());
  const std::uint64_t all = before.data_visits;
  const std::uint64_t upto = all - 3 * (rows.size() - 451);
  for (const std::uint64_t room : {all, upto + 5, upto, upto - 1, upto - 3, upto - 4, upto - 700}) {
    auto budget = Budget::default_();
    budget.data_visits = Budget::kVisitLimit - room;
    const auto out = operations::calculate(table, "data_histogram", arguments, budget);
    ASSERT_FALSE(out.has_value()) << room;
    if (room >= upto) {
      EXPECT_EQ(out.error(), (MathError{"uncovered_observation", "Histogram edges do not cover row r450."})) << room;
      EXPECT_EQ(budget.data_visits, Budget::kVisitLimit - room + upto) << room;
    } else {
      EXPECT_EQ(out.error().code, "computation_limit") << room;
    }
  }
}

// The summary's exact figures and its order of the values (by value, equal
// values by the rows' identities as bytes) against fractions computed here.
TEST(DataTable, SummariesAgreeWithExactFractionsOnEveryWay) {
  const Specification s = table_spec();
  for (const std::vector<std::string>& xs : columns()) {
    SCOPED_TRACE(xs.front());
    const std::vector<Row> rows = rows_of(xs);
    struct Present {
      mpq_class value;
      std::string id;
    };
    std::vector<Present> present;
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (!xs[i].empty()) present.push_back({value(xs[i]).exact, rows[i].id});
    std::stable_sort(present.begin(), present.end(), [](const Present& a, const Present& b) {
      return a.value < b.value || (a.value == b.value && a.id < b.id);
    });
    const std::size_t n = present.size();
    mpq_class sum = 0;
    for (const Present& p : present) sum += p.value;
    const mpq_class mean = sum / n;
    mpq_class squares = 0;
    for (const Present& p : present) squares += (p.value - mean) * (p.value - mean);

    auto budget = algebra::Budget::default_();
    auto result = operations::calculate(s, rows, "data_summary",
                                        {{"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}}, budget);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    const json::Value& r = *result;
    const auto text = [](const mpq_class& q) { return q.get_str(); };
    EXPECT_EQ(N(r["sum"]), text(sum));
    EXPECT_EQ(N(r["mean"]), text(mean));
    EXPECT_EQ(N(r["varianceN"]), text(mpq_class(squares / n)));
    if (n >= 2) {
      EXPECT_EQ(N(r["varianceSample"]), text(mpq_class(squares / (n - 1))));
    }
    EXPECT_EQ(N(r["minimum"]), text(present.front().value));
    EXPECT_EQ(N(r["maximum"]), text(present.back().value));
    for (const char* q : {"q1", "median", "q3"}) {
      const json::Value& evidence = r["quantileEvidence"][q];
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t at = evidence["positions"][k].get<std::size_t>();
        EXPECT_EQ(evidence["rowIds"][k].get<std::string>(), present[at].id) << q;
      }
    }

    // The whole order, through the sort on its own.
    std::vector<operations::ValuePair> pairs;
    for (const Row& row : rows)
      if (const auto* number = std::get_if<CellValue::Numeric>(&row.cells.at("x").value))
        pairs.push_back({&row, number->value});
    ASSERT_TRUE(operations::sorted(pairs, budget).has_value());
    ASSERT_EQ(pairs.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(pairs[i].row->id, present[i].id) << i;
      EXPECT_EQ(pairs[i].value.gmp(), present[i].value) << i;
    }
  }
}

// The frequency table of each column, page by page, against exact fractions:
// each distinct value once, in value order, with its count and its first
// rows in table order.
TEST(DataTable, FrequencyPagesAgreeWithExactFractionsOnEveryWay) {
  const Specification s = table_spec();
  for (const std::vector<std::string>& xs : columns()) {
    SCOPED_TRACE(xs.front());
    const std::vector<Row> rows = rows_of(xs);
    struct Bin {
      mpq_class value;
      std::uint64_t count = 0;
      std::vector<std::string> ids;
    };
    std::vector<std::pair<mpq_class, std::size_t>> present;
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (!xs[i].empty()) present.emplace_back(value(xs[i]).exact, i);
    std::stable_sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Bin> bins;
    for (const auto& [v, i] : present) {
      if (bins.empty() || bins.back().value != v) bins.push_back(Bin{v, 0, {}});
      ++bins.back().count;
      if (bins.back().ids.size() < operations::kBinRowIds) bins.back().ids.push_back(rows[i].id);
    }
    const Table table(s, rows);
    for (std::size_t offset = 0; offset <= bins.size(); offset += operations::kFrequencyPage) {
      auto budget = algebra::Budget::default_();
      auto result = operations::calculate(
          table, "data_frequency",
          {{"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}, {"offset", offset}}, budget);
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ((*result)["totalBins"], bins.size());
      const json::Value& page = (*result)["bins"];
      ASSERT_EQ(page.size(), std::min(bins.size() - offset, operations::kFrequencyPage)) << offset;
      for (std::size_t k = 0; k < page.size(); ++k) {
        const Bin& bin = bins[offset + k];
        EXPECT_EQ(N(page[k]["value"]["value"]), bin.value.get_str()) << offset + k;
        EXPECT_EQ(page[k]["count"], bin.count) << offset + k;
        EXPECT_EQ(page[k]["rowIds"], json::Value(bin.ids)) << offset + k;
      }
    }
  }
}

// A value shared by more rows than a bin lists, on a later page: the page's
// bins list the first rows of their values in table order, and count all.
TEST(DataTable, FrequencyPagesListTheFirstRowsOfASharedValue) {
  const Specification s = table_spec();
  std::vector<std::string> xs;
  for (int i = 0; i < 900; ++i) xs.push_back(i % 3 == 0 ? "1" : i % 3 == 1 ? "2.5" : "3");
  const std::vector<Row> rows = rows_of(xs);
  auto budget = algebra::Budget::default_();
  auto result = operations::calculate(
      s, rows, "data_frequency",
      {{"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "x"}, {"offset", 1}, {"count", 1}}, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_EQ((*result)["bins"].size(), 1U);
  const json::Value& bin = (*result)["bins"][0];
  EXPECT_EQ(N(bin["value"]["value"]), "5/2");
  EXPECT_EQ(bin["count"], 300);
  ASSERT_EQ(bin["rowIds"].size(), operations::kBinRowIds);
  for (std::size_t k = 0; k < operations::kBinRowIds; ++k) EXPECT_EQ(bin["rowIds"][k], "r" + std::to_string(3 * k + 1));
  EXPECT_EQ((*result)["totalBins"], 3);
}


// The frequency table of a column counted straight from its scaled
// numerators gives what the row lookups give: the same bins, pages, row
// identities, counts, refusals and charges, with and without a filter, on
// the edges of its way (no rows, one value, a value on more rows than a bin
// lists, negative values, the widest range it counts and one past it) and on
// random columns.
TEST(DataTable, FrequencyCountedFromTheScaledColumnAgreesWithTheRowLookups) {
  const Specification s = table_spec();
  const Column& x = s.columns[0];
  std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"7"},
      {"-3", "-3", "-1/2", "", "-3"},
      std::vector<std::string>(700, "5/2"),
      {"0", "4103"},  // the widest range two values are counted over
      {"0", "4104"},  // one past it: sorted instead
      {"1", "!", "2"},
      {"0.1", "0.25", "1/3", "0.1"},
  };
  std::mt19937_64 random(20261228);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int c = 0; c < 40; ++c) {
    const int n = pick(0, 900);
    const int spread = std::vector<int>{3, 40, 700, 5000}[pick(0, 3)];
    const int denominator = std::vector<int>{1, 2, 10, 4}[pick(0, 3)];
    const int blanks = pick(0, 1) * 20, invalid = pick(0, 6) == 0 ? 300 : 0;
    std::vector<std::string> xs;
    for (int i = 0; i < n; ++i) {
      if (blanks != 0 && pick(1, blanks) == 1)
        xs.emplace_back();
      else if (invalid != 0 && pick(1, invalid) == 1)
        xs.emplace_back("!");
      else
        xs.push_back(std::to_string(pick(-spread, spread)) + "/" + std::to_string(denominator));
    }
    cases.push_back(std::move(xs));
  }
  const json::Value truths = J(R"({"kind":"compare","columnId":"f","op":"eq","typedValue":{"kind":"boolean","value":true}})");
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const std::vector<Row> rows = rows_of(cases[c]);
    const Table table(s, rows);
    for (const bool filtered : {false, true})
      for (const char* missing : {"excludeWithCounts", "requireComplete"})
        for (const char* page : {R"({})", R"({"offset":1,"count":2})", R"({"offset":3,"count":64})", R"({"offset":60})",
                                 R"({"count":0})", R"({"offset":1000})"}) {
          SCOPED_TRACE(std::string(page) + (filtered ? " filtered " : " ") + missing);
          json::Value arguments = J(page);
          arguments["recipe"] = {{"missing", missing}};
          if (filtered) arguments["recipe"]["filter"] = truths;
          arguments["columnId"] = "x";
          auto tabled = Budget::default_();
          const auto calculated = operations::calculate(table, "data_frequency", arguments, tabled);

          // The rows the filter keeps, looked up one by one.
          operations::Selected kept;
          for (std::size_t i = 0; i < rows.size(); ++i)
            if (!filtered || i % 3 != 0) kept.rows.push_back(&rows[i]);
          Recipe recipe;
          recipe.missing = missing;
          auto by_rows = Budget::default_();
          const auto direct = operations::frequency(kept, x, recipe, arguments, by_rows);
          ASSERT_EQ(calculated.has_value(), direct.has_value());
          if (!calculated) {
            EXPECT_EQ(calculated.error(), direct.error());
            continue;
          }
          json::Value ours = stripped(*calculated), theirs = *direct;
          for (const char* count : {"contributing", "invalid", "missing"}) EXPECT_EQ(ours["counts"][count], theirs["counts"][count]);
          EXPECT_EQ(ours["counts"]["filterIncluded"], kept.rows.size());
          ours.erase("counts");
          theirs.erase("counts");
          EXPECT_EQ(ours, theirs);
          // The filter's charges aside, each selected row is charged alike.
          if (!filtered) {
            ASSERT_TRUE(by_rows.data_visit(rows.size()).has_value());
            EXPECT_EQ(tabled.data_visits, by_rows.data_visits);
          }
        }
  }
}

}  // namespace
}  // namespace lumaro::data::table_tests
