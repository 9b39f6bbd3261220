// Book mode: the book's standard solution of school equations, one benchmark
// per equation, and like equations drawn from 1,000 seeds.
//
// BM_Standard/i reads equation i and writes its solution with the check put
// back (what the book-work command does for "full" on one line). BM_LikeWorst
// makes the like equation of a worked equation for each of the seeds 0 to 999
// and reports, besides the mean time per seed, the slowest seed ("worst_ms")
// and the number of seeds refused ("refused"). `like` makes at most 4,000
// attempts, so its worst case is bounded; it must stay under 100 ms on one
// core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/main.hpp"
#include "core/working/book.hpp"
#include "core/working/like.hpp"
#include "core/working/lines.hpp"

namespace lumaro::working::book {
namespace {

const std::vector<std::string> kEquations = {
    "2x+3=7",     "3x+2=x+8",  "5x-4=2x+8",  "2(x+3)=10", "x/2+x/3=5",     "x/3+1=x/2",    "3=2x",
    "x/2=-3/4",   "-2x-x=6",   "5-(x-1)=2",  "3(x-2)=-(x+2)", "2x+3=2x+5", "7(2x-1)=3(x+5)", "x/4-2/3=5x/6+1",
};

void BM_Standard(benchmark::State& state) {
  const std::string& equation = kEquations[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(equation);
  for (auto _ : state) {
    auto line = read(equation);
    auto solution = standard(*line);
    auto shown = worked(solution, {});
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_Standard)->DenseRange(0, static_cast<int>(kEquations.size()) - 1);

const std::vector<std::vector<std::string>> kWorkings = {
    {"2x+3=7", "2x=7-3", "2x=4", "x=2"},
    {"3x+2=x+8", "2x+2=8", "2x=6", "x=3"},
    {"x/2+x/3=5", "3x+2x=30", "5x=30", "x=6"},
    {"2(x+3)=10", "2x+6=10", "2x=4", "x=2"},
};

void BM_LikeWorst(benchmark::State& state) {
  const auto& working = kWorkings[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(working.front());
  double worst = 0;
  int refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
      auto start = std::chrono::steady_clock::now();
      auto made = like(working, seed);
      std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      worst = std::max(worst, took.count());
      if (!made) ++refused;
      benchmark::DoNotOptimize(made);
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["refused"] = refused;
  state.counters["seeds"] = 1000;
}
BENCHMARK(BM_LikeWorst)->DenseRange(0, static_cast<int>(kWorkings.size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bound itself: a working whose literals all hold a decimal point draws
// nothing, so every one of the 4,000 attempts works the same equation and fails.
void BM_LikeAllAttemptsFail(benchmark::State& state) {
  const std::vector<std::string> working = {"2.5x=2"};
  for (auto _ : state) benchmark::DoNotOptimize(like(working, 1));
}
BENCHMARK(BM_LikeAllAttemptsFail)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro::working::book

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
