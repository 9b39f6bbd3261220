// Writing a page one line at a time, as the corrector keeps it.
//
// "write_page" through the command runner, end to end (the replay check, the
// notebook's notation, the marking, the marking composed and kept), for the
// same 50 typed lines that bench/frontend/corrector-write.mjs keeps: each keep
// sends every row of the page, so the page grows from 1 to 50 lines and each
// keep marks the whole page again. One iteration is one page of 50 keeps in a
// fresh notebook.
//
// The second benchmark asks, before each keep, the live mark of the same lines
// ("mark_lines"), as the corrector does while the line is written, untimed in
// the keep: the keep then finds the page's marking in the service's memo.
//
// BM_WritePageOfLines keeps one page of 10, 20, 25, 40, 50, 80 or 100 lines at
// once, each in a fresh notebook, to show how the marking grows with the page:
// every line of such a page is a text of its own (the same calculation with
// another number added to both sides), so that the growth is the marking's
// of new lines, not the answers it finds again for a line seen above;
// after the benchmarks, the exponent of that growth from 25 to 50 lines and
// from 50 to 100 (log of the ratio of the median times over log 2) is printed,
// and, run by bench/instructions.sh (under callgrind), the same exponent by
// the instructions of the write_page command, which the load does not move.
//
// Counters: the median, the 95th percentile and the longest keep in
// milliseconds, and the keep of the fiftieth line, over every keep of every
// iteration; with the live mark, its median and 95th percentile too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/marking/commands.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 50;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// A calculation whose lines stay equivalent, with a slip now and then.
std::string line_of(int n) {
  if (n == 0) return "2x + 3 = 7";
  if (n % 10 == 7) return "x = 3";
  return n % 2 ? "2x = 4" : "x = 2";
}

// The n-th line of a page whose lines are all distinct: the calculation
// above with n added to both sides, the slip now and then likewise.
std::string distinct_line_of(int n) {
  if (n == 0) return "2x + 3 = 7";
  const std::string added = " + " + std::to_string(n) + " = ";
  if (n % 10 == 7) return "x" + added + std::to_string(3 + n);
  return n % 2 ? "2x" + added + std::to_string(4 + n) : "x" + added + std::to_string(2 + n);
}

struct Notebook {
  testing::TempDir dir;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string notebook;
  std::string failure;

  json::Value run(std::string name, json::Value args) {
    service::Answer answer = app->run(name, std::move(args));
    if (!answer && failure.empty()) failure = name + ": " + answer.error().code + " " + answer.error().message;
    return answer ? *answer : json::Value();
  }

  std::uint64_t revision() {
    auto guard = app->store();
    if (!guard) return 0;
    auto found = (*guard)->connection().query_row("SELECT revision FROM notebooks WHERE id=?1", notebook,
                                                  [](const base::Row& row) { return row.get<std::int64_t>(0); });
    return found ? static_cast<std::uint64_t>(*found) : 0;
  }

  Notebook() {
    auto opened = service::AppService::open_with_provider_file(
        dir.path() / "data", std::nullopt, {},
        service::AppService::Base{
            .runtime = &runtime, .environment = no_environment, .arms = service::marking::commands()});
    if (!opened) {
      failure = opened.error().message;
      return;
    }
    app = std::move(*opened);
    notebook = run("create_notebook", {{"commandId", "create"}, {"title", "Escrita"}})["notebook"]["id"]
                   .get<std::string>();
  }
};

// The nearest-rank percentile, as bench/frontend/harness.mjs takes it.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// One page of 50 keeps; with `preview`, each keep follows the live mark of
// the same lines ("mark_lines", every line after the first joined), as the
// corrector asks it while the line is written.
void write_pages(benchmark::State& state, bool preview) {
  std::vector<double> keeps, fiftieth, previews;
  int page = 0;
  for (auto _ : state) {
    Notebook book;
    if (!book.failure.empty()) return state.SkipWithError(book.failure.c_str());
    ++page;
    json::Value rows = json::Value::array();
    json::Value lines = json::Value::array();
    double total = 0;
    for (int n = 0; n < kLines; ++n) {
      rows.push_back(line_of(n));
      lines.push_back(n == 0 ? json::Value{{"text", line_of(n)}} : json::Value{{"text", line_of(n)}, {"joined", true}});
      if (preview) {
        const auto asked = Clock::now();
        const json::Value live = book.run("mark_lines", {{"lines", lines}, {"notation", "pt"}});
        previews.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        if (!book.failure.empty()) return state.SkipWithError(book.failure.c_str());
        if (live["lines"].size() != lines.size()) return state.SkipWithError("a line had no live mark");
      }
      json::Value args{{"commandId", "write-" + std::to_string(page) + "-" + std::to_string(n)},
                       {"notebookId", book.notebook},
                       {"expectedRevision", book.revision()},
                       {"payload", {{"lines", rows}}}};
      const auto start = Clock::now();
      const json::Value kept = book.run("write_page", std::move(args));
      const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!book.failure.empty()) return state.SkipWithError(book.failure.c_str());
      if (kept["exercises"][0]["lines"].size() != rows.size()) return state.SkipWithError("a line was not marked");
      keeps.push_back(took);
      total += took;
      if (n == kLines - 1) fiftieth.push_back(took);
    }
    state.SetIterationTime(total / 1000.0);
  }
  state.counters["median_ms"] = percentile(keeps, 50);
  state.counters["p95_ms"] = percentile(keeps, 95);
  state.counters["longest_ms"] = percentile(keeps, 100);
  state.counters["line50_ms"] = percentile(fiftieth, 50);
  if (preview) {
    state.counters["preview_median_ms"] = percentile(previews, 50);
    state.counters["preview_p95_ms"] = percentile(previews, 95);
  }
}

// Each page size's keep times, for the growth printed after the benchmarks.
std::map<int, std::vector<double>>& page_times() {
  static std::map<int, std::vector<double>> times;
  return times;
}

// Each page size's instructions per keep, under bench/instructions.sh.
std::map<int, std::vector<double>>& page_instructions() {
  static std::map<int, std::vector<double>> counted;
  return counted;
}

// One "write_page" of N distinct typed lines in a fresh notebook (made
// untimed), as a page that arrives whole: how the cost of a page grows with
// its lines.
// "per_line" should stay about the same from 10 to 100 lines.
void BM_WritePageOfLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  json::Value rows = json::Value::array();
  for (int n = 0; n < lines; ++n) rows.push_back(distinct_line_of(n));
  for (auto _ : state) {
    Notebook book;
    if (!book.failure.empty()) return state.SkipWithError(book.failure.c_str());
    json::Value args{{"commandId", "write"},
                     {"notebookId", book.notebook},
                     {"expectedRevision", book.revision()},
                     {"payload", {{"lines", rows}}}};
    bench::instructions::border();
    const auto start = Clock::now();
    const json::Value kept = book.run("write_page", std::move(args));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    bench::instructions::border();
    state.SetIterationTime(took);
    if (const auto counted = bench::instructions::last_call())
      page_instructions()[lines].push_back(static_cast<double>(*counted));
    if (!book.failure.empty()) return state.SkipWithError(book.failure.c_str());
    if (kept["exercises"][0]["lines"].size() != rows.size()) return state.SkipWithError("a line was not marked");
    page_times()[lines].push_back(took * 1000.0);
  }
  state.counters["per_line"] =
      benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WritePageLineByLine(benchmark::State& state) { write_pages(state, false); }
void BM_WritePageAfterLiveMark(benchmark::State& state) { write_pages(state, true); }

BENCHMARK(BM_WritePageOfLines)
    ->Arg(10)
    ->Arg(20)
    ->Arg(25)
    ->Arg(40)
    ->Arg(50)
    ->Arg(80)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_WritePageLineByLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_WritePageAfterLiveMark)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  const int status = lumaro::bench::run(argc, argv);
  // The growth exponent between two page sizes twice apart: 1 is linear.
  auto& times = lumaro::page_times();
  for (const auto& [small, large] : {std::pair{25, 50}, std::pair{50, 100}}) {
    if (!times.contains(small) || !times.contains(large)) continue;
    const double a = lumaro::percentile(times[small], 50);
    const double b = lumaro::percentile(times[large], 50);
    std::printf("write_page %d -> %d lines: median %.1f -> %.1f ms, exponent %.2f\n", small, large, a, b,
                std::log(b / a) / std::log(2.0));
    auto& counted = lumaro::page_instructions();
    if (!counted.contains(small) || !counted.contains(large)) continue;
    const double i = lumaro::percentile(counted[small], 50);
    const double j = lumaro::percentile(counted[large], 50);
    std::printf("  by instructions: %.1f M -> %.1f M, exponent %.2f\n", i * 1e-6, j * 1e-6,
                std::log(j / i) / std::log(2.0));
  }
  return status;
}
