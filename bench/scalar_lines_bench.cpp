// Reading school lines: scalar::interpret and the LaTeX of the reading, over
// the 1,000 typed lines of scalar_lines.txt (equations, fractions, powers,
// roots, trigonometry in degrees and radians, mmc/mdc, percentages, counts,
// ellipses, definitions, joined relations, approximations, set-builder answers
// and integer-parameter tails). The items_per_second counter is lines per
// second on one core; the target is at least 100,000.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/main.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro {
namespace {

const std::vector<std::string>& corpus() {
  static const std::vector<std::string> lines = [] {
    std::ifstream in(LUMARO_BENCH_DIR "/scalar_lines.txt");
    if (!in) throw std::runtime_error("cannot open " LUMARO_BENCH_DIR "/scalar_lines.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }();
  return lines;
}

void BM_InterpretAndRender(benchmark::State& state) {
  const auto& lines = corpus();
  std::size_t refused = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    refused = 0;
    for (const std::string& line : lines) {
      auto reading = scalar::interpret(line, "s");
      if (!reading) {
        ++refused;
        continue;
      }
      std::string latex = reading->item.latex();
      bytes += latex.size();
      benchmark::DoNotOptimize(latex);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.counters["refused"] = static_cast<double>(refused);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_InterpretAndRender)->Unit(benchmark::kMillisecond);

// The reading alone, without the LaTeX.
void BM_InterpretOnly(benchmark::State& state) {
  const auto& lines = corpus();
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(scalar::interpret(line, "s"));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_InterpretOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
