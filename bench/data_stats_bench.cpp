// The data calculations over 10,000-row tables, beside Python's statistics
// module on fractions.Fraction doing the same descriptions
// (bench/python_stats_peer.py).
//
// Each table is the largest a dataset holds: 10,000 observations of a height
// in centimetres (one in a hundred missing) and a group of four levels. The
// heights are written three ways, as a learner's tables come:
//   decimal    one decimal place ("172.4");
//   mixed      fractions p/q of denominators 1 to 97 ("2311/13"), whose
//              common denominator is far past a machine word;
//   lesson     a lesson's mix: whole numbers, one or two decimals, halves,
//              thirds and quarters ("171", "172.4", "168.25", "343/2").
// Timed on the engine's side, each through the one entry `calculate` (schema
// check, table charge, recipe, selection, the result written as JSON values):
//   summary    "data_summary": sum, mean, both variances with their square
//              roots, quartiles with evidence, box plot, extremes;
//   quantiles  the column's values gathered, sorted and the three quartiles
//              taken (the summary's quantile part alone);
//   frequency  "data_frequency": the whole frequency table, one page written;
//   histogram  "data_histogram" over ten bins of exact edges;
//   groups     "data_group_summary": the summary of each of the four groups.
// Both sides are timed alike, case by case: one call of the engine, then one
// call of Python's (a script kept running and asked one case at a time), the
// pair repeated, each side's wall and CPU time of every call kept; the median
// of each side is reported per case with the ratio of medians, then the
// lowest of those ratios. The goal: every analysis on every table at least 100
// times Python's rate. Both sides' exact results are compared before any
// figure is printed. Run by bench/instructions.sh (under callgrind), each
// case's instructions on either side are printed too, with their ratio: the
// figure that depends neither on the machine's load nor on the cores the two
// sides were given.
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
#include <utility>
#include <vector>

#include "bench/support/instructions.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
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

enum class Kind { Decimal, Mixed, Lesson };
constexpr Kind kKinds[] = {Kind::Decimal, Kind::Mixed, Kind::Lesson};

const char* name_of(Kind kind) {
  return kind == Kind::Decimal ? "decimal" : kind == Kind::Mixed ? "mixed" : "lesson";
}

struct Table {
  std::vector<std::string> heights;
  std::vector<std::string> groups;
  Specification specification;
  std::vector<Row> rows;
  // The rows column by column, built once as a caller that keeps a table
  // does (the Python side likewise holds its values in lists).
  std::optional<data::Table> columns;
};

// A height between 140 and 200 written as the table's kind writes it.
std::string height_text(Kind kind, const std::function<int(int, int)>& pick) {
  const auto decimal = [&](int places) {
    std::string digits = std::to_string(pick(0, places == 1 ? 9 : 99));
    if (places == 2 && digits.size() < 2) digits.insert(0, "0");
    return std::to_string(pick(140, 199)) + "." + digits;
  };
  const auto fraction = [&](int low, int high) {
    const int q = pick(low, high);
    const int p = pick(140 * q, 199 * q);
    return q == 1 ? std::to_string(p) : std::to_string(p) + "/" + std::to_string(q);
  };
  switch (kind) {
    case Kind::Decimal:
      return decimal(1);
    case Kind::Mixed:
      return fraction(1, 97);
    case Kind::Lesson:
      switch (pick(0, 3)) {
        case 0:
          return std::to_string(pick(140, 199));
        case 1:
          return decimal(1);
        case 2:
          return decimal(2);
        default:
          return fraction(2, 4);
      }
  }
  return "";
}

Table build(Kind kind) {
  Table out;
  std::mt19937_64 random(20261227 + static_cast<int>(kind));
  const std::function<int(int, int)> pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const char* const levels[] = {"a", "b", "c", "d"};
  std::vector<data::parsing::Record> records;
  for (std::size_t i = 0; i < kRows; ++i) {
    std::string height = pick(1, 100) == 1 ? "" : height_text(kind, pick);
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
}

const Table& table(Kind kind) {
  // Built in place: the column form refers to the description and rows.
  static Table tables[] = {build(Kind::Decimal), build(Kind::Mixed), build(Kind::Lesson)};
  static const bool built = [] {
    for (Table& t : tables) t.columns.emplace(t.specification, t.rows);
    return true;
  }();
  (void)built;
  return tables[static_cast<int>(kind)];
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

json::Value calculate(Kind kind, std::string_view operation) {
  static const json::Value summary = arguments("data_summary"), frequency = arguments("data_frequency"),
                           histogram = arguments("data_histogram"), groups = arguments("data_group_summary");
  const json::Value& given = operation == "data_summary"     ? summary
                             : operation == "data_frequency" ? frequency
                             : operation == "data_histogram" ? histogram
                                                             : groups;
  auto budget = algebra::Budget::default_();
  auto out = data::operations::calculate(*table(kind).columns, operation, given, budget);
  if (!out) {
    std::fprintf(stderr, "%s failed: %s\n", std::string(operation).c_str(), out.error().message.c_str());
    std::abort();
  }
  return std::move(*out);
}

// The summary's quantile part: values gathered, sorted, three quartiles.
std::vector<std::string> quantiles(Kind kind) {
  const Table& t = table(kind);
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
  if (!gathered || !data::operations::sorted(*gathered, budget)) std::abort();
  std::vector<std::string> out;
  for (const unsigned k : {1U, 2U, 3U}) {
    auto q = data::operations::quantile(gathered->pairs, k, 4);
    if (!q || !*q) std::abort();
    out.push_back((*q)->value.text());
  }
  return out;
}

struct Analysis {
  const char* name;
  const char* operation;  // nullptr for the quantiles
};
constexpr Analysis kAnalyses[] = {
    {"summary", "data_summary"},       {"quantiles", nullptr},           {"frequency", "data_frequency"},
    {"histogram", "data_histogram"},   {"groups", "data_group_summary"},
};

void run(Kind kind, const Analysis& analysis) {
  if (analysis.operation == nullptr)
    benchmark::DoNotOptimize(quantiles(kind));
  else
    benchmark::DoNotOptimize(calculate(kind, analysis.operation));
}

void BM_Analysis(benchmark::State& state) {
  const Kind kind = kKinds[state.range(0)];
  const Analysis& analysis = kAnalyses[state.range(1)];
  (void)table(kind);
  state.SetLabel(std::string(name_of(kind)) + " " + analysis.name);
  for (auto _ : state) run(kind, analysis);
}
BENCHMARK(BM_Analysis)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})
    ->ArgNames({"table", "analysis"})
    ->Unit(benchmark::kMillisecond);

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string text(const json::Value& number) {
  auto read = json::from_value<Number>(number);
  return read ? read->text() : "?";
}

// The engine's answers on the table set beside Python's (`python` holds its
// answer to each analysis, by name), each printed when it differs.
bool agree(Kind kind, const std::string& name, const json::Value& python) {
  const json::Value summary = calculate(kind, "data_summary");
  const json::Value histogram = calculate(kind, "data_histogram");
  const json::Value groups = calculate(kind, "data_group_summary");
  namespace shape = bench::shape;
  std::vector<std::pair<std::string, bench::Shape>> summary_keys{{"n", shape::integer()},
                                                                 {"lowerFence", shape::text()},
                                                                 {"outliers", shape::integer()}};
  for (const char* member : {"sum", "mean", "varianceN", "varianceSample", "q1", "median", "q3", "minimum", "maximum"})
    summary_keys.emplace_back(member, shape::text());
  std::vector<std::pair<std::string, bench::Shape>> levels;
  for (const json::Value& group : groups["groups"])
    levels.emplace_back(group["value"]["value"].get<std::string>(), shape::text());
  const bench::Shape expected = shape::object({
      {"summary", shape::object(std::move(summary_keys))},
      {"quantiles", shape::cases(3, name + " quantile", shape::text())},
      {"frequency",
       shape::object({{"totalBins", shape::integer()}, {"first", shape::text()}, {"firstCount", shape::integer()}})},
      {"histogram", shape::object({{"counts", shape::cases(histogram["bins"].size(), name + " histogram bin",
                                                           shape::integer())}})},
      {"groups", shape::object(std::move(levels))},
  });
  if (!bench::answer_fits("Python", python, expected, name)) return false;
  bench::Comparison answers("Python");
  const auto same = [&](const std::string& what, const json::Value& ours, const json::Value& theirs) {
    answers.same_value(name + " " + what, ours, theirs);
  };
  const json::Value& theirs = python["summary"];
  same("summary n", summary["n"], theirs["n"]);
  for (const char* member : {"sum", "mean", "varianceN", "varianceSample", "q1", "median", "q3", "minimum", "maximum"})
    same(std::string("summary ") + member, json::Value(text(summary[member])), theirs[member]);
  same("summary lowerFence", json::Value(text(summary["boxPlot"]["lowerFence"])), theirs["lowerFence"]);
  same("summary outliers", summary["boxPlot"]["outlierCount"], theirs["outliers"]);
  const std::vector<std::string> q = quantiles(kind);
  for (std::size_t i = 0; i < 3; ++i) same("quantile " + std::to_string(i + 1), json::Value(q[i]), python["quantiles"][i]);
  const json::Value frequency = calculate(kind, "data_frequency");
  same("frequency totalBins", frequency["totalBins"], python["frequency"]["totalBins"]);
  same("frequency first", json::Value(text(frequency["bins"][0]["value"]["value"])), python["frequency"]["first"]);
  same("frequency firstCount", frequency["bins"][0]["count"], python["frequency"]["firstCount"]);
  for (std::size_t i = 0; i < histogram["bins"].size(); ++i)
    same("histogram bin " + std::to_string(i + 1), histogram["bins"][i]["count"], python["histogram"]["counts"][i]);
  for (const json::Value& group : groups["groups"]) {
    const std::string level = group["value"]["value"].get<std::string>();
    same("group " + level + " mean", json::Value(text(group["summary"]["mean"])), python["groups"][level]);
  }
  return answers.verdict();
}

std::string label_of(const std::string& table, const Analysis& a) { return table + " " + a.name; }

// Answers false when Python could not measure.
bool compare_with_python(int rounds) {
  bench::SympySession python("python_stats_peer.py", "--interleaved");
  namespace shape = bench::shape;
  const bench::Shape timed_reply = shape::object({{"seconds", shape::number()},
                                                  {"cpu", shape::number()},
                                                  {"instructions", shape::or_null(shape::number())},
                                                  {"result", shape::any()}});
  std::printf("load average before: %s\n", bench::load_average().c_str());
  std::printf("each case: %d alternating pairs of one engine call and one Python call; medians\n", rounds);
  const bool counting = bench::instructions::counting();
  std::printf("%-8s %-10s %11s %11s %12s %12s %9s %9s", "table", "analysis", "engine CPU", "engine wall",
              "Python CPU", "Python wall", "x by CPU", "x by wall");
  if (counting) std::printf(" %14s %14s %9s", "engine instr.", "Python instr.", "x by instr.");
  std::printf("\n");
  std::vector<double> ratios_instructions;
  double worst_cpu = 1e300, worst_wall = 1e300;
  std::string worst_cpu_case, worst_wall_case;
  std::vector<double> ratios_cpu, ratios_wall;
  for (const Kind kind : kKinds) {
    const Table& t = table(kind);
    const std::string name = name_of(kind);
    const auto loaded =
        python.ask(json::Value{{"name", name}, {"load", {{"x", t.heights}, {"g", t.groups}, {"edges", edges()}}}});
    if (!loaded) return bench::python_failed();
    json::Value answers = json::Value::object();
    for (const Analysis& a : kAnalyses) {
      const auto answer = python.ask(json::Value{{"name", name}, {"analysis", a.name}});
      if (!answer) return bench::peer_failed("Python", "failed on " + label_of(name, a) + ": " + bench::last_peer_failure());
      if (!bench::answer_fits("Python", *answer, timed_reply, label_of(name, a))) return false;
      answers[a.name] = (*answer)["result"];
    }
    if (!agree(kind, name, answers)) return false;
    for (const Analysis& a : kAnalyses) {
      std::vector<double> ours_cpu, ours_wall, theirs_cpu, theirs_wall, ours_instructions, theirs_instructions;
      for (int i = 0; i < rounds; ++i) {
        bench::instructions::border();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = thread_seconds();
        run(kind, a);
        ours_cpu.push_back(thread_seconds() - cpu);
        ours_wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bench::instructions::border();
        if (const auto counted = bench::instructions::last_call()) ours_instructions.push_back(static_cast<double>(*counted));
        const auto answer = python.ask(json::Value{{"name", name}, {"analysis", a.name}});
        if (!answer)
          return bench::peer_failed("Python", "failed on " + label_of(name, a) + ": " + bench::last_peer_failure());
        if (!bench::answer_fits("Python", *answer, timed_reply, label_of(name, a) + " round " + std::to_string(i + 1)))
          return false;
        // Every timed answer is the one set beside the engine's above.
        if (!json::equal((*answer)["result"], answers[a.name])) {
          bench::Comparison timed("Python");
          timed.same_value(label_of(name, a) + " round " + std::to_string(i + 1), answers[a.name], (*answer)["result"]);
          return timed.verdict();
        }
        theirs_cpu.push_back((*answer)["cpu"].get<double>());
        theirs_wall.push_back((*answer)["seconds"].get<double>());
        if ((*answer)["instructions"].is_number()) theirs_instructions.push_back((*answer)["instructions"].get<double>());
      }
      const double oc = bench::median(ours_cpu), ow = bench::median(ours_wall);
      const double tc = bench::median(theirs_cpu), tw = bench::median(theirs_wall);
      const double by_cpu = tc / oc, by_wall = tw / ow;
      ratios_cpu.push_back(by_cpu);
      ratios_wall.push_back(by_wall);
      const std::string label = name + " " + a.name;
      if (by_cpu < worst_cpu) worst_cpu = by_cpu, worst_cpu_case = label;
      if (by_wall < worst_wall) worst_wall = by_wall, worst_wall_case = label;
      std::printf("%-8s %-10s %8.3f ms %8.3f ms %9.2f ms %9.2f ms %8.0fx %8.0fx", name.c_str(), a.name, oc * 1e3,
                  ow * 1e3, tc * 1e3, tw * 1e3, by_cpu, by_wall);
      if (counting) {
        const double oi = bench::median(ours_instructions), ti = bench::median(theirs_instructions);
        ratios_instructions.push_back(oi > 0 ? ti / oi : 0.0);
        std::printf(" %14.0f %14.0f %10.0fx", oi, ti, ratios_instructions.back());
      }
      std::printf("\n");
    }
  }
  std::printf("median ratio over the %zu cases: %.0fx by CPU, %.0fx by wall\n", ratios_cpu.size(),
              bench::median(ratios_cpu), bench::median(ratios_wall));
  if (counting && !ratios_instructions.empty())
    std::printf("by instructions: median %.0fx, lowest %.0fx\n", bench::median(ratios_instructions),
                *std::min_element(ratios_instructions.begin(), ratios_instructions.end()));
  std::printf("worst case: %.0fx by CPU (%s), %.0fx by wall (%s)\n", worst_cpu, worst_cpu_case.c_str(), worst_wall,
              worst_wall_case.c_str());
  std::printf("load average after: %s\n", bench::load_average().c_str());
  std::printf("goal: 100x for every analysis on every table\n");
  return true;
}

}  // namespace
}  // namespace lumaro

// --engine-only leaves out the side-by-side run (for profiling); --rounds=N
// sets the pairs per case of that run (15 unless told).
int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 15,
                            [](const lumaro::bench::Options& given) { return lumaro::compare_with_python(given.rounds); });
}
