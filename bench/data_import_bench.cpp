// The data import: an 8 MiB delimited table read and typed, beside Python's
// csv module with fractions.Fraction doing the same work.
//
// The table is the largest the import admits: a header and 10,000
// observations of 10 columns (100,000 cells), 8 MiB less a few bytes, CR LF
// line ends. Six columns are numbers (integers, one- and two-place decimals,
// fractions, exponent forms, negative decimals), four are texts: a name, a
// quoted city with an embedded comma, a quoted comment with doubled quotes and
// a line break, and long notes. Timed on the engine's side:
//   read            the delimited reader alone (records of field texts);
//   read and type   the reader, then every cell typed under the suggested
//                   dataset description: the same work as Python's csv.reader with
//                   Fraction on each numeric field;
//   interpret       the reader, then the typed rows with their provenance and
//                   the whole-table row validation.
// The goals: reading and typing at least 20 times Python's rate, and at least
// 50 MB/s of raw input on one core. Both sides' exact column sums are compared
// before any figure is printed. Python is handed the same bytes, decoding them
// in each round; the two sides alternate round by round.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/json.hpp"

namespace lumaro {
namespace {

using data::CellValue;
using data::Number;
using data::Parsed;
using data::Specification;

constexpr std::size_t kTarget = 8u * 1024u * 1024u - 16;
constexpr std::size_t kObservations = 10'000;
const std::vector<int> kNumeric = {0, 1, 2, 3, 4, 5};

const data::parsing::Cancel& never() {
  static const data::parsing::Cancel cancel = [] { return false; };
  return cancel;
}

// The table, the same on every run.
const std::string& table() {
  static const std::string text = [] {
    std::mt19937_64 random(20261227);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* const names[] = {"Ana", "Rui", "Inês", "João", "Maria", "Tomás", "Beatriz", "Zoë"};
    const char* const cities[] = {"Lisboa, Portugal", "Porto, Portugal", "São Paulo, Brasil", "Luanda, Angola"};
    std::vector<std::string> rows;
    std::size_t used = 0;
    std::string header = "id,height,weight,ratio,reading,temperature,name,city,comment,notes\r\n";
    used += header.size();
    for (std::size_t i = 0; i < kObservations; ++i) {
      std::string row = std::to_string(i + 1) + ",";
      row += std::to_string(pick(140, 199)) + "." + std::to_string(pick(0, 9)) + ",";
      row += std::to_string(pick(30, 120)) + "." + std::to_string(pick(10, 99)) + ",";
      row += std::to_string(pick(1, 999)) + "/" + std::to_string(pick(1, 100)) + ",";
      row += std::to_string(pick(1, 9)) + "." + std::to_string(pick(100, 999)) + "e-" + std::to_string(pick(1, 12)) + ",";
      row += (pick(0, 1) ? "-" : "") + std::to_string(pick(0, 40)) + "." + std::to_string(pick(0, 9)) + ",";
      row += std::string(names[pick(0, 7)]) + ",\"" + cities[pick(0, 3)] + "\",";
      row += "\"measured \"\"" + std::to_string(pick(1, 9)) + "\"\" times\nsecond line\",";
      used += row.size() + 2;  // and the line end
      rows.push_back(std::move(row));
    }
    // The notes fill the rest.
    const std::size_t left = kTarget - used;
    const std::string words = "the sample was taken at noon under a clear sky and written down at once ";
    std::string text = header;
    text.reserve(kTarget);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t length = left / rows.size() + (i < left % rows.size() ? 1 : 0);
      text += rows[i];
      for (std::size_t k = 0; k < length; ++k) text.push_back(words[k % words.size()]);
      text += "\r\n";
    }
    return text;
  }();
  return text;
}

Parsed read() {
  auto parsed = data::parsing::parse_delimited_guarded(table(), U',', true, never());
  if (!parsed) {
    std::fprintf(stderr, "the table was refused: %s\n", parsed.error().message.c_str());
    std::abort();
  }
  return std::move(*parsed);
}

const Specification& specification() {
  static const Specification s = data::parsing::suggest(read());
  return s;
}

// Every cell typed under the suggested dataset description; a text cell takes
// its field's string, as Python's typed row keeps the str that csv made.
std::vector<CellValue> read_and_type() {
  Parsed parsed = read();
  const Specification& s = specification();
  std::vector<CellValue> values;
  values.reserve(parsed.records.size() * s.columns.size());
  for (data::parsing::Record& record : parsed.records)
    for (std::size_t j = 0; j < record.size(); ++j)
      values.push_back(data::parsing::take_value(s.columns[j], std::move(record[j])));
  return values;
}

std::size_t interpret() {
  const Parsed parsed = read();
  auto rows = data::parsing::interpret(specification(), parsed.records, "bench");
  if (!rows) {
    std::fprintf(stderr, "the rows were refused: %s\n", rows.error().message.c_str());
    std::abort();
  }
  return rows->size();
}

void BM_Read(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table().size()));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_ReadAndType(benchmark::State& state) {
  (void)specification();
  for (auto _ : state) benchmark::DoNotOptimize(read_and_type());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table().size()));
}
BENCHMARK(BM_ReadAndType)->Unit(benchmark::kMillisecond);

void BM_Interpret(benchmark::State& state) {
  (void)specification();
  for (auto _ : state) benchmark::DoNotOptimize(interpret());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table().size()));
}
BENCHMARK(BM_Interpret)->Unit(benchmark::kMillisecond);

// The exact sum of each numeric column of the typed cells.
std::vector<std::string> sums(const std::vector<CellValue>& values, std::size_t width) {
  std::vector<std::string> out;
  for (const int column : kNumeric) {
    Number sum;
    for (std::size_t i = static_cast<std::size_t>(column); i < values.size(); i += width) {
      const auto* numeric = std::get_if<CellValue::Numeric>(&values[i]);
      if (numeric == nullptr) return {};
      sum = sum.add(numeric->value).value();
    }
    out.push_back(sum.text());
  }
  return out;
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU seconds of one call of `work`.
std::pair<double, double> timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = thread_seconds();
  work();
  const double used = thread_seconds() - cpu;
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), used};
}

// Python is handed the table's bytes (a file it reads once, untimed, as the
// engine holds the table in memory) and decodes them as UTF-8 in each round,
// as the engine's reader checks their UTF-8. The accept step (the typed rows
// written to the store through the service) is not reachable from here: the
// engine's rows with provenance and row validation are timed alone. Answers
// false when Python could not measure.
bool compare_with_python(int rounds) {
  const std::string& text = table();
  const std::string path = (std::filesystem::temp_directory_path() / "lumaro-import-bench.csv").string();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
    std::fclose(file);
  }
  bench::SympySession python("python_csv_import.py", "--interleaved");
  const auto loaded = python.ask(json::Value{{"load", path}, {"delimiter", ","}, {"numeric", kNumeric}});
  std::remove(path.c_str());
  const std::vector<CellValue> values = read_and_type();
  const std::vector<std::string> ours = sums(values, specification().columns.size());
  std::printf("table: %zu bytes, %zu observations, %zu cells\n", text.size(), values.size() / 10, values.size());
  if (!loaded) return bench::python_failed();
  std::printf("load average before: %s\n", bench::load_average().c_str());
  std::vector<std::string> columns;
  for (std::size_t k = 0; k < ours.size(); ++k) columns.push_back("column " + std::to_string(k + 1) + " sum");
  namespace shape = bench::shape;
  const bench::Shape round_reply = shape::object({{"seconds", shape::number()},
                                                  {"cpu", shape::number()},
                                                  {"rows", shape::integer()},
                                                  {"sums", shape::cases(std::move(columns), shape::text())}});
  std::vector<double> read_wall, read_cpu, type_wall, type_cpu, rows_wall, rows_cpu, peer_wall, peer_cpu;
  std::vector<double> ratio_wall, ratio_cpu;
  for (int i = 0; i < rounds; ++i) {
    const auto r = timed([] { benchmark::DoNotOptimize(read()); });
    const auto t = timed([] { benchmark::DoNotOptimize(read_and_type()); });
    const auto v = timed([] { benchmark::DoNotOptimize(interpret()); });
    const auto answer = python.ask(json::Value{{"round", true}});
    if (!answer)
      return bench::peer_failed("Python", "failed on round " + std::to_string(i) + ": " + bench::last_peer_failure());
    if (!bench::answer_fits("Python", *answer, round_reply, "round " + std::to_string(i + 1))) return false;
    // Every timed answer is set beside the engine's, column by column.
    bench::Comparison answers("Python");
    const json::Value& theirs = (*answer)["sums"];
    const std::string round = "round " + std::to_string(i + 1);
    answers.check(round + " rows", (*answer)["rows"] == kObservations, std::to_string(kObservations),
                  json::write((*answer)["rows"]));
    answers.check(round + " columns", theirs.is_array() && theirs.size() == ours.size(), std::to_string(ours.size()),
                  std::to_string(theirs.size()));
    for (std::size_t k = 0; k < ours.size() && k < theirs.size(); ++k)
      answers.same_value(round + " column " + std::to_string(k + 1) + " sum", json::Value(ours[k]), theirs[k]);
    if (answers.differing() > 0) return answers.verdict();
    read_wall.push_back(r.first), read_cpu.push_back(r.second);
    type_wall.push_back(t.first), type_cpu.push_back(t.second);
    rows_wall.push_back(v.first), rows_cpu.push_back(v.second);
    peer_wall.push_back((*answer)["seconds"].get<double>()), peer_cpu.push_back((*answer)["cpu"].get<double>());
    ratio_wall.push_back(peer_wall.back() / t.first), ratio_cpu.push_back(peer_cpu.back() / t.second);
  }
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  const auto line = [&](const char* what, const std::vector<double>& cpu, const std::vector<double>& wall) {
    const double c = bench::median(cpu), w = bench::median(wall);
    std::printf("%s: %.1f ms CPU (%.0f MB/s), %.1f ms wall (%.0f MB/s)\n", what, c * 1e3, megabytes / c, w * 1e3,
                megabytes / w);
  };
  std::printf("%d alternating rounds of the engine's three steps and one Python round; medians\n", rounds);
  line("engine, read (UTF-8 checked)", read_cpu, read_wall);
  line("engine, read and type", type_cpu, type_wall);
  line("engine, typed rows with provenance and row validation", rows_cpu, rows_wall);
  line("Python, UTF-8 decoding, csv + Fraction, read and type", peer_cpu, peer_wall);
  std::printf("read and type, Python / engine: median %.1fx by CPU time (worst round %.1fx), %.1fx by the wall clock "
              "(worst round %.1fx); goal 20x\n",
              bench::median(ratio_cpu), *std::min_element(ratio_cpu.begin(), ratio_cpu.end()),
              bench::median(ratio_wall), *std::min_element(ratio_wall.begin(), ratio_wall.end()));
  std::printf("load average after: %s\n", bench::load_average().c_str());
  return true;
}

}  // namespace
}  // namespace lumaro

// --engine-only leaves out the side-by-side run (for profiling); --peer-only
// leaves out the Google Benchmark cases; --rounds=N sets the alternating
// rounds of the side-by-side run (7 unless told).
int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 7,
                            [](const lumaro::bench::Options& given) { return lumaro::compare_with_python(given.rounds); });
}
