// Reading one command line at the command entries: the largest legal command
// (a stroke of 100,000 samples, written the way the page writes it) against a
// line over the bound, which is refused by its length before any reading.
// Compare the peak_rss_growth_MiB counters: the refused line adds nothing to
// the memory its own text already takes, the largest legal one a few times
// its size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>

#include "app/service/runner.hpp"
#include "bench/support/main.hpp"

namespace lumaro {
namespace {

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// An apply_ink_edit line whose stroke holds `samples` samples with
// full-precision coordinates, as JSON.stringify writes doubles.
std::string ink_line(int samples) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(0, 1000), pressure(0, 1);
  std::string line =
      R"({"command":"apply_ink_edit","args":{"commandId":"c-1","notebookId":"n-1","expectedRevision":1,)"
      R"("payload":{"activeStrokeIds":["s-1"],"addStroke":{"id":"s-1","pointerType":"pen",)"
      R"("surface":{"width":1000,"height":1400},"samples":[)";
  double elapsed = 0;
  for (int i = 0; i < samples; ++i) {
    if (i > 0) line += ',';
    elapsed += 7.5;
    line += R"({"x":)" + std::to_string(coordinate(random)) + R"(,"y":)" + std::to_string(coordinate(random)) +
            R"(,"elapsedMs":)" + std::to_string(elapsed) + R"(,"pressure":)" + std::to_string(pressure(random)) + "}";
  }
  line += "]}}}}";
  return line;
}

void run(benchmark::State& state, const std::string& line, bool expect_read) {
  const double before = peak_rss_mib();
  for (auto _ : state) {
    auto read = service::read_command_line(line);
    if (!read || static_cast<bool>(*read) != expect_read) state.SkipWithError("unexpected outcome");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
  state.counters["line_MiB"] = static_cast<double>(line.size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - before;
}

void BM_LineOverTheBound(benchmark::State& state) {
  // Four times the bound; refused by its length.
  static const std::string line = [] {
    std::string text = ink_line(1000);
    text.resize(4 * json::kMaxCommandBytes, ' ');
    return text;
  }();
  run(state, line, false);
}

void BM_LargestLegalCommand(benchmark::State& state) {
  static const std::string line = ink_line(100000);
  run(state, line, true);
}

// The refused line first, so that the legal one's growth does not hide it.
BENCHMARK(BM_LineOverTheBound)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_LargestLegalCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
