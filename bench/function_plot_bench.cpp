// Plots per second from the plot sampler, on one core, for the request that
// draws the most: four curves at once, each with a quarter of the quotas. The
// curves are those a learner compares on one graph: a polynomial, a sine, a
// tangent with its poles and a hyperbola, over [-2 pi, 2 pi]. Each plot is the
// whole work of one curve: the grid of 512 cells, the enclosures that screen
// each cell, the halving near poles and domain edges.
//
// The goal: four plots of 512 cells in under 5 ms (more than 800 plots a
// second), so that a preview re-sampled at every step of a drag keeps up.
// Beside it, the numerical root search on the same curves, whose 1,024-cell
// scan is the fallback when the exact level roots cannot answer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/main.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/sampling.hpp"
#include "core/functions/search.hpp"

namespace lumaro {
namespace {

constexpr double kPi = 3.141592653589793;

std::vector<functions::FunctionSpec> curves() {
  std::vector<functions::FunctionSpec> out;
  for (const char* body : {"x^3/20 - x", "2*sin(x - pi/3) + 1", "tan(x)", "1/(x - 1)"}) {
    functions::FunctionSpec f;
    f.name = "f";
    f.argument = "x";
    f.body = functions::parser::parse(body).value();
    f.domain = functions::domain::RealDomain::all();
    f.codomain = functions::domain::RealDomain::all();
    out.push_back(std::move(f));
  }
  return out;
}

void BM_FourPlotsOfOneRequest(benchmark::State& state) {
  const auto functions_of_request = curves();
  const functions::sampling::View view{-2 * kPi, 2 * kPi, -6, 6};
  std::int64_t points = 0;
  for (auto _ : state) {
    for (const auto& f : functions_of_request) {
      auto budget = algebra::Budget::default_();
      auto plot = functions::sampling::sample_with_quota(f, {}, view, budget, 4);
      if (!plot) {
        state.SkipWithError(plot.error().message.c_str());
        return;
      }
      for (const auto& segment : plot->segments) points += static_cast<std::int64_t>(segment.size());
      benchmark::DoNotOptimize(plot);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(functions_of_request.size()));
  state.counters["points/plot"] =
      static_cast<double>(points) / static_cast<double>(state.iterations() * functions_of_request.size());
}
BENCHMARK(BM_FourPlotsOfOneRequest)->Unit(benchmark::kMillisecond);

void BM_RootSearch(benchmark::State& state) {
  const auto functions_of_request = curves();
  const auto window = functions::domain::RealDomain::interval(functions::parser::parse("-2pi").value(),
                                                             functions::parser::parse("2pi").value(), true, true);
  const auto level = functions::expression::Expr::zero();
  for (auto _ : state) {
    for (const auto& f : functions_of_request) {
      auto budget = algebra::Budget::default_();
      auto found = functions::search::search_roots(f, {}, level, window, budget);
      if (!found) {
        state.SkipWithError(found.error().message.c_str());
        return;
      }
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(functions_of_request.size()));
}
BENCHMARK(BM_RootSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
