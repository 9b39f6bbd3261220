// The data calculations over a 10,000-row table, beside Python's statistics
// module on fractions.Fraction doing the same descriptions
// (bench/python_stats_peer.py).
//
// The table is the largest a dataset holds: 10,000 observations of a height
// in centimetres with one decimal place (one in a hundred missing) and a
// group of four levels. Timed on the engine's side, each through the one
// entry `calculate` (schema check, table charge, recipe, selection, the
// result written as JSON values):
//   summary    "data_summary": sum, mean, both variances with their square
//              roots, quartiles with evidence, box plot, extremes;
//   quantiles  the column's values gathered, sorted and the three quartiles
//              taken (the summary's quantile part alone);
//   frequency  "data_frequency": the whole frequency table, one page written;
//   histogram  "data_histogram" over ten bins of exact edges;
//   groups     "data_group_summary": the summary of each of the four groups.
// The goal: every analysis at least 100 times Python's rate. Both sides'
// exact results are compared before any figure is printed.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/sympy.hpp"
#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/table.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/operations/summary.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro {
namespace {

using data::Number;
using data::Row;
using data::Specification;

constexpr std::size_t kRows = 10'000;

struct Table {
  std::vector<std::string> heights;
  std::vector<std::string> groups;
  Specification specification;
  std::vector<Row> rows;
  // The rows column by column, built once as a caller that keeps a table
  // does (the Python side likewise holds its values in lists).
  std::optional<data::Table> columns;
};

const Table& table() {
  static Table t = [] {
    Table out;
    std::mt19937_64 random(20261227);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const levels[] = {"a", "b", "c", "d"};
    std::vector<data::parsing::Record> records;
    for (std::size_t i = 0; i < kRows; ++i) {
      std::string height = pick(1, 100) == 1 ? "" : std::to_string(pick(140, 199)) + "." + std::to_string(pick(0, 9));
      std::string group = levels[pick(0, 3)];
      records.push_back({height, group});
      out.heights.push_back(std::move(height));
      out.groups.push_back(std::move(group));
    }
    Specification& s = out.specification;
    s.kind = "dataInvestigation";
    s.name = "Heights";
    data::Column x{.id = "height", .name = "Height", .kind = data::ColumnKind::Numeric, .unitLabel = "cm"};
    data::Column g{.id = "group", .name = "Group", .kind = data::ColumnKind::Categorical};
    for (const char* level : levels) g.categoryLevels.push_back({level, std::string("Group ") + level});
    s.columns = {x, g};
    auto rows = data::parsing::interpret(s, records, "bench");
    if (!rows) {
      std::fprintf(stderr, "the table was refused: %s\n", rows.error().message.c_str());
      std::abort();
    }
    out.rows = std::move(*rows);
    return out;
  }();
  static const bool built = [] {
    t.columns.emplace(t.specification, t.rows);
    return true;
  }();
  (void)built;
  return t;
}

std::vector<std::string> edges() {
  std::vector<std::string> out;
  for (int e = 140; e <= 200; e += 6) out.push_back(std::to_string(e));
  return out;
}

json::Value arguments(std::string_view operation) {
  json::Value a = {{"recipe", {{"missing", "excludeWithCounts"}}}, {"columnId", "height"}};
  if (operation == "data_histogram") a["edges"] = edges();
  if (operation == "data_group_summary") {
    a["groupColumnId"] = "group";
    a["includeMissingGroup"] = false;
  }
  return a;
}

json::Value calculate(std::string_view operation) {
  static const json::Value summary = arguments("data_summary"), frequency = arguments("data_frequency"),
                           histogram = arguments("data_histogram"), groups = arguments("data_group_summary");
  const json::Value& given = operation == "data_summary"     ? summary
                             : operation == "data_frequency" ? frequency
                             : operation == "data_histogram" ? histogram
                                                             : groups;
  auto budget = algebra::Budget::default_();
  auto out = data::operations::calculate(*table().columns, operation, given, budget);
  if (!out) {
    std::fprintf(stderr, "%s failed: %s\n", std::string(operation).c_str(), out.error().message.c_str());
    std::abort();
  }
  return std::move(*out);
}

// The summary's quantile part: values gathered, sorted, three quartiles.
std::vector<std::string> quantiles() {
  const Table& t = table();
  data::operations::Selected selection;
  selection.rows.reserve(t.rows.size());
  selection.positions.reserve(t.rows.size());
  selection.table = &*t.columns;
  for (const Row& row : t.rows) {
    selection.positions.push_back(static_cast<std::uint32_t>(selection.rows.size()));
    selection.rows.push_back(&row);
  }
  data::Recipe recipe;
  recipe.missing = std::string(data::model::kExcludeWithCounts);
  auto budget = algebra::Budget::default_();
  auto gathered = data::operations::values(selection, t.specification.columns[0], recipe, budget);
  if (!gathered || !data::operations::sorted(gathered->pairs, budget)) std::abort();
  std::vector<std::string> out;
  for (const unsigned k : {1U, 2U, 3U}) {
    auto q = data::operations::quantile(gathered->pairs, k, 4);
    if (!q || !*q) std::abort();
    out.push_back((*q)->value.text());
  }
  return out;
}

void BM_Summary(benchmark::State& state) {
  (void)table();
  for (auto _ : state) benchmark::DoNotOptimize(calculate("data_summary"));
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

void BM_Quantiles(benchmark::State& state) {
  (void)table();
  for (auto _ : state) benchmark::DoNotOptimize(quantiles());
}
BENCHMARK(BM_Quantiles)->Unit(benchmark::kMillisecond);

void BM_Frequency(benchmark::State& state) {
  (void)table();
  for (auto _ : state) benchmark::DoNotOptimize(calculate("data_frequency"));
}
BENCHMARK(BM_Frequency)->Unit(benchmark::kMillisecond);

void BM_Histogram(benchmark::State& state) {
  (void)table();
  for (auto _ : state) benchmark::DoNotOptimize(calculate("data_histogram"));
}
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond);

void BM_GroupSummary(benchmark::State& state) {
  (void)table();
  for (auto _ : state) benchmark::DoNotOptimize(calculate("data_group_summary"));
}
BENCHMARK(BM_GroupSummary)->Unit(benchmark::kMillisecond);

struct Timing {
  double wall = 0;  // the fastest round, seconds
  double cpu = 0;   // the fastest round's CPU time of this thread, seconds
};

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The fastest of `rounds` rounds by the wall clock and by this thread's CPU
// time (the steadier figure on a loaded machine; Python reports both too).
Timing timed(const std::function<void()>& work, int rounds) {
  Timing best{1e9, 1e9};
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = thread_seconds();
    work();
    best.cpu = std::min(best.cpu, thread_seconds() - cpu);
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string text(const json::Value& number) {
  auto read = json::from_value<Number>(number);
  return read ? read->text() : "?";
}

// Whether the engine's answers are Python's.
bool agree(const json::Value& python) {
  const json::Value summary = calculate("data_summary");
  const json::Value& theirs = python["summary"]["result"];
  bool same = summary["n"] == theirs["n"];
  for (const char* member : {"sum", "mean", "varianceN", "varianceSample", "q1", "median", "q3", "minimum", "maximum"})
    same = same && text(summary[member]) == theirs[member].get<std::string>();
  same = same && text(summary["boxPlot"]["lowerFence"]) == theirs["lowerFence"].get<std::string>();
  same = same && summary["boxPlot"]["outlierCount"] == theirs["outliers"];
  const std::vector<std::string> q = quantiles();
  for (std::size_t i = 0; i < 3; ++i) same = same && q[i] == python["quantiles"]["result"][i].get<std::string>();
  const json::Value frequency = calculate("data_frequency");
  same = same && frequency["totalBins"] == python["frequency"]["result"]["totalBins"];
  same = same && text(frequency["bins"][0]["value"]["value"]) == python["frequency"]["result"]["first"].get<std::string>();
  same = same && frequency["bins"][0]["count"] == python["frequency"]["result"]["firstCount"];
  const json::Value histogram = calculate("data_histogram");
  for (std::size_t i = 0; i < histogram["bins"].size(); ++i)
    same = same && histogram["bins"][i]["count"] == python["histogram"]["result"]["counts"][i];
  const json::Value groups = calculate("data_group_summary");
  for (const json::Value& group : groups["groups"]) {
    const std::string level = group["value"]["value"].get<std::string>();
    same = same && text(group["summary"]["mean"]) == python["groups"]["result"][level].get<std::string>();
  }
  return same;
}

void compare_with_python() {
  constexpr int kRounds = 5;
  const Table& t = table();
  const auto python =
      bench::run_sympy("python_stats_peer.py", json::Value{{"x", t.heights}, {"g", t.groups}, {"edges", edges()}, {"rounds", kRounds}});
  constexpr int kEngineRounds = 30;
  struct Analysis {
    const char* name;
    std::function<void()> work;
  };
  const Analysis analyses[] = {
      {"summary", [] { benchmark::DoNotOptimize(calculate("data_summary")); }},
      {"quantiles", [] { benchmark::DoNotOptimize(quantiles()); }},
      {"frequency", [] { benchmark::DoNotOptimize(calculate("data_frequency")); }},
      {"histogram", [] { benchmark::DoNotOptimize(calculate("data_histogram")); }},
      {"groups", [] { benchmark::DoNotOptimize(calculate("data_group_summary")); }},
  };
  std::printf("table: %zu rows, %zu with a height\n", t.rows.size(),
              static_cast<std::size_t>(std::count_if(t.heights.begin(), t.heights.end(),
                                                     [](const std::string& h) { return !h.empty(); })));
  if (!python) {
    std::printf("Python could not be run (/usr/bin/python3 with its standard library)\n");
    return;
  }
  if (!agree(*python)) {
    std::printf("Python and the engine disagree on the table's statistics: no figures\n");
    return;
  }
  std::printf("%-10s %12s %12s %14s %14s %10s %10s\n", "analysis", "engine CPU", "engine wall", "Python CPU",
              "Python wall", "x by CPU", "x by wall");
  for (const Analysis& a : analyses) {
    const Timing ours = timed(a.work, kEngineRounds);
    const Timing theirs{(*python)[a.name]["seconds"].get<double>(), (*python)[a.name]["cpu"].get<double>()};
    std::printf("%-10s %9.3f ms %9.3f ms %11.2f ms %11.2f ms %9.0fx %9.0fx\n", a.name, ours.cpu * 1e3, ours.wall * 1e3,
                theirs.cpu * 1e3, theirs.wall * 1e3, theirs.cpu / ours.cpu, theirs.wall / ours.wall);
  }
  std::printf("goal: 100x for every analysis\n");
}

}  // namespace
}  // namespace lumaro

// --engine-only leaves out the side-by-side run (for profiling).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const bool engine_only = argc > 1 && std::string_view(argv[1]) == "--engine-only";
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!engine_only) lumaro::compare_with_python();
  return 0;
}
