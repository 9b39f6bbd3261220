// The counting engine's exact counts, unrankings and outcome pages, beside
// SymPy doing the same work: nP / nC / powers / multinomials for the counts,
// Permutation.unrank_lex for the outcome at a rank, and variations / subsets
// listed into Python lists for a page of outcomes.
//
// The counts are of draws and arrangements of every kind, from small pools to
// pools of a million members and up to 128 positions; the unrankings are of
// permutations of 12 members at spread ranks; a page is the first 32 outcomes
// of a draw, written as the engine's JSON window. The goal is at least 100
// times SymPy's rate for each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"

namespace lumaro {
namespace {

using counting::BigUint;
using counting::Primitive;
using counting::Resolved;

struct CountCase {
  std::string kind;
  std::uint64_t n;
  std::uint64_t k;
  std::vector<std::uint64_t> multiplicities;
};

const std::vector<CountCase>& count_cases() {
  static const std::vector<CountCase> cases = {
      {"power", 6, 10, {}},           {"power", 1'000'000, 12, {}},    {"fallingProduct", 52, 5, {}},
      {"fallingProduct", 1'000, 25, {}}, {"binomial", 49, 6, {}},      {"binomial", 1'000'000, 20, {}},
      {"binomial", 200, 100, {}},     {"multisetSelection", 10, 8, {}}, {"multisetSelection", 5'000, 30, {}},
      {"multinomial", 0, 0, {2, 3, 4}}, {"multinomial", 0, 0, {10, 10, 10, 10}}, {"multinomial", 0, 0, {1, 2, 3, 4, 5, 6, 7}},
  };
  return cases;
}

Resolved node_of(const CountCase& c) {
  Resolved node;
  node.id = "d";
  Primitive& p = node.primitive;
  p.n = c.n;
  p.k = c.k;
  p.ordered = c.kind == "power" || c.kind == "fallingProduct" || c.kind == "multinomial";
  p.repetition = c.kind == "power" || c.kind == "multisetSelection" || c.kind == "multinomial";
  if (c.kind == "multinomial") {
    p.n = c.multiplicities.size();
    p.k = 0;
    for (const auto m : c.multiplicities) p.k += m;
    p.multiplicities = c.multiplicities;
    for (std::size_t t = 0; t < p.n; ++t) p.members.push_back(json::Value{{"typeId", "t" + std::to_string(t)}});
  } else {
    p.pool = "p";
  }
  return node;
}

const std::vector<Resolved>& count_nodes() {
  static const std::vector<Resolved> nodes = [] {
    std::vector<Resolved> out;
    for (const CountCase& c : count_cases()) out.push_back(node_of(c));
    return out;
  }();
  return nodes;
}

constexpr std::uint64_t kPermutationSize = 12;
const std::vector<std::uint64_t>& ranks() {
  static const std::vector<std::uint64_t> spread = {0, 1, 4'790'015, 39'916'799, 123'456'789, 479'001'599};
  return spread;
}

struct PageCase {
  std::uint64_t n, k;
  bool ordered, repetition;
};
const std::vector<PageCase>& page_cases() {
  static const std::vector<PageCase> cases = {{30, 5, true, false}, {10, 4, true, true}, {40, 6, false, false}, {20, 5, false, true}};
  return cases;
}

const json::Value& page_request() {
  static const json::Value request = json::Value{{"count", 32}};
  return request;
}

std::vector<Resolved> page_nodes() {
  std::vector<Resolved> out;
  for (const PageCase& c : page_cases()) {
    Resolved node;
    node.id = "d";
    node.primitive.n = c.n;
    node.primitive.k = c.k;
    node.primitive.ordered = c.ordered;
    node.primitive.repetition = c.repetition;
    node.primitive.pool = "p";
    out.push_back(std::move(node));
  }
  return out;
}

Resolved permutation_node() {
  Resolved node;
  node.id = "d";
  node.primitive.n = node.primitive.k = kPermutationSize;
  node.primitive.ordered = true;
  node.primitive.pool = "p";
  return node;
}

void count_all() {
  for (const Resolved& node : count_nodes()) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::exact_count(node, counting::counting_ceiling(), budget));
  }
}

void unrank_all(const Primitive& p) {
  for (const std::uint64_t rank : ranks()) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::traversal::unrank_primitive(p, counting::big(rank), budget));
  }
}

void page_all(const std::vector<Resolved>& nodes) {
  for (const Resolved& node : nodes) {
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(counting::traversal::window(node, page_request(), budget));
  }
}

void BM_ExactCounts(benchmark::State& state) {
  for (auto _ : state) count_all();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count_cases().size()));
}
BENCHMARK(BM_ExactCounts)->Unit(benchmark::kMicrosecond);

void BM_UnrankPermutations(benchmark::State& state) {
  const Resolved node = permutation_node();
  for (auto _ : state) unrank_all(node.primitive);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ranks().size()));
}
BENCHMARK(BM_UnrankPermutations)->Unit(benchmark::kMicrosecond);

void BM_OutcomePages(benchmark::State& state) {
  const std::vector<Resolved> nodes = page_nodes();
  for (auto _ : state) page_all(nodes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_OutcomePages)->Unit(benchmark::kMicrosecond);

// Rounds of `work` per second from a plain timed loop.
double rounds_per_second(const std::function<void()>& work) {
  return bench::per_second(
      [&] {
        work();
        return std::size_t{1};
      },
      std::chrono::milliseconds(500));
}

void compare_with_sympy() {
  constexpr int kRounds = 20;
  json::Value counts = json::Value::array();
  for (const CountCase& c : count_cases()) counts.push_back(json::Value::array({c.kind, c.n, c.k, c.multiplicities}));
  json::Value permutations = json::Value::array();
  for (const std::uint64_t rank : ranks()) permutations.push_back(json::Value::array({kPermutationSize, rank}));
  json::Value pages = json::Value::array();
  for (const PageCase& c : page_cases()) pages.push_back(json::Value::array({c.n, c.k, c.ordered, c.repetition, 32}));
  const auto sympy = bench::run_sympy(
      "sympy_counting.py",
      json::Value{{"counts", counts}, {"permutations", permutations}, {"pages", pages}, {"rounds", kRounds}});
  if (!sympy) {
    std::printf("SymPy could not be run (is python3-sympy installed for /usr/bin/python3?)\n");
    return;
  }
  const Resolved permutation = permutation_node();
  const std::vector<Resolved> nodes = page_nodes();
  const double ours[] = {rounds_per_second(count_all), rounds_per_second([&] { unrank_all(permutation.primitive); }),
                         rounds_per_second([&] { page_all(nodes); })};
  const char* names[] = {"counts", "unranks", "pages"};
  const char* what[] = {"exact counts (12 primitives)", "permutation unrankings (6 ranks of 12 members)",
                        "outcome pages (4 draws, 32 rows)"};
  for (int i = 0; i < 3; ++i) {
    const double seconds = (*sympy)[names[i]].get<double>();
    const double theirs = seconds > 0 ? kRounds / seconds : 0;
    std::printf("%s, rounds per second: engine %.0f; SymPy (number backend %s) %.1f, %.0fx\n", what[i], ours[i],
                (*sympy)["ground"].get<std::string>().c_str(), theirs, theirs > 0 ? ours[i] / theirs : 0.0);
  }
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumaro::compare_with_sympy();
  return 0;
}
