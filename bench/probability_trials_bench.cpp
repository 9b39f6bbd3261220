// Seeded trial runs against their physical floor.
//
// A run of 100,000 trials with two measurements (an event and a variable of
// a fair die, drawn by rank; and of a weighted die conditioned on an even
// face, drawn by ticket) is timed beside the bare SHA-256 block stream the
// same trials consume: the blocks alone (one OpenSSL digest per block, as
// many blocks as the trials read) and the uniform integers drawn from them.
// The figure is run time / block-stream time (goal at most 3x), medians of
// interleaved repetitions so that both see the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/main.hpp"
#include "bench/support/timing.hpp"
#include "core/budget/budget.hpp"
#include "core/probability/model.hpp"
#include "core/probability/trials.hpp"

namespace lumaro {
namespace {

using probability::trials::BigUint;

constexpr std::uint64_t kTrials = 100'000;
constexpr const char* kSeed = "0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9e";

json::Value atom(char c) { return json::Value{{"id", std::string(1, c)}, {"kind", "atom"}}; }

struct Setup {
  probability::model::Specification spec;
  json::Value values;
  json::Value recipe;
};

// A die of six atoms with "six" and the face value; weighted 1..6 and
// conditioned on an even face when `weighted`.
Setup die(bool weighted) {
  json::Value outcomes = json::Value::array(), faces = json::Value::array(), weights = json::Value::array();
  json::Value values = json::Value::object();
  for (int i = 0; i < 6; ++i) {
    const char c = static_cast<char>('a' + i);
    outcomes.push_back({{"id", std::string(1, c)}, {"label", "face " + std::to_string(i + 1)}});
    faces.push_back({{"outcome", atom(c)}, {"inputId", "v" + std::to_string(i)}});
    weights.push_back({{"outcome", atom(c)}, {"inputId", "w" + std::to_string(i)}});
    values["v" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i + 1)}};
    values["w" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i + 1)}};
  }
  json::Value model{
      {"kind", "probabilityInvestigation"},
      {"name", "Die"},
      {"experiment", ""},
      {"parameters", json::Value::array()},
      {"space", {{"kind", "atoms"}, {"outcomes", outcomes}}},
      {"law", weighted ? json::Value{{"kind", "relativeWeights"}, {"entries", weights}} : json::Value{{"kind", "uniform"}}},
      {"events", json::Value::array({{{"id", "six"}, {"name", "Six"}, {"expression", {{"kind", "outcomes"}, {"keys", {atom('f')}}}}},
                                     {{"id", "even"}, {"name", "Even"},
                                      {"expression", {{"kind", "outcomes"}, {"keys", {atom('b'), atom('d'), atom('f')}}}}}})},
      {"variables", json::Value::array({{{"id", "face"}, {"name", "Face"}, {"definition", {{"kind", "valueTable"}, {"entries", faces}}}}})}};
  json::Value recipe{{"seed", kSeed},
                     {"startIndex", 0},
                     {"requestedCount", kTrials},
                     {"measurements", json::Value::array({{{"id", "six"}, {"kind", "event"}}, {{"id", "face"}, {"kind", "variable"}}})}};
  if (weighted) recipe["given"] = "even";
  return Setup{*probability::model::read_specification(model), values, recipe};
}

// A budget that nothing cancels and whose counters never stop a long run.
algebra::Budget open_budget() {
  struct Still final : core::MonotonicClock {
    Monotonic monotonic() const override { return Monotonic{}; }
  };
  return algebra::Budget::default_(std::make_shared<Still>());
}

json::Value run(const Setup& s) {
  auto budget = open_budget();
  auto record = probability::trials::run(s.spec, s.values, s.recipe, budget);
  if (!record || (*record)["status"] != "complete") {
    std::fprintf(stderr, "run failed: %s\n", record ? json::write((*record)["stoppingReason"]).c_str() : record.error().message.c_str());
    std::exit(1);
  }
  return *record;
}

// The blocks the trials read, hashed and nothing else.
std::size_t blocks_alone() {
  const probability::trials::Seed seed = *probability::trials::seed(kSeed);
  std::size_t blocks = 0;
  std::uint8_t sink = 0;
  for (std::uint64_t i = 0; i < kTrials; ++i) {
    // Every trial of a bound below 256 reads its first block; a second only
    // after 32 rejected bytes, which these bounds practically never reach.
    sink ^= probability::trials::block(seed, i, 0)[0];
    ++blocks;
  }
  benchmark::DoNotOptimize(sink);
  return blocks;
}

// The uniform integers the trials draw, from the same streams.
std::uint64_t integers_alone(std::uint64_t bound) {
  const probability::trials::Seed seed = *probability::trials::seed(kSeed);
  auto budget = open_budget();
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < kTrials; ++i) {
    budget.integer_visits = 0;
    probability::trials::Stream stream(seed, i);
    sum += *stream.integer(bound, budget);
  }
  return sum;
}

void BM_RunByRank(benchmark::State& state) {
  static const Setup s = die(false);
  for (auto _ : state) benchmark::DoNotOptimize(run(s));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTrials));
}
BENCHMARK(BM_RunByRank)->Unit(benchmark::kMillisecond);

void BM_RunByTicket(benchmark::State& state) {
  static const Setup s = die(true);
  for (auto _ : state) benchmark::DoNotOptimize(run(s));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTrials));
}
BENCHMARK(BM_RunByTicket)->Unit(benchmark::kMillisecond);

void BM_BlocksAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(blocks_alone());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTrials));
}
BENCHMARK(BM_BlocksAlone)->Unit(benchmark::kMillisecond);

void BM_IntegersAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(integers_alone(6));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTrials));
}
BENCHMARK(BM_IntegersAlone)->Unit(benchmark::kMillisecond);

template <class F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare() {
  const Setup rank = die(false), ticket = die(true);
  // Both runs draw below 6: six faces by rank; tickets 2 : 4 : 6 of the even
  // faces reduced to 1 : 2 : 3 by ticket.
  std::vector<double> by_rank, by_ticket, blocks, integers6;
  for (int r = 0; r < 15; ++r) {
    by_rank.push_back(seconds([&] { benchmark::DoNotOptimize(run(rank)); }));
    blocks.push_back(seconds([&] { benchmark::DoNotOptimize(blocks_alone()); }));
    integers6.push_back(seconds([&] { benchmark::DoNotOptimize(integers_alone(6)); }));
    by_ticket.push_back(seconds([&] { benchmark::DoNotOptimize(run(ticket)); }));
  }
  const double floor = bench::median(blocks);
  std::printf("100,000 trials, two measurements (medians of 15 interleaved repetitions):\n");
  std::printf("  SHA-256 blocks alone          %8.2f ms\n", floor * 1e3);
  std::printf("  uniform integers alone        %8.2f ms  (%.2fx the blocks)\n", bench::median(integers6) * 1e3,
              bench::median(integers6) / floor);
  std::printf("  run, rank sampling (fair die) %8.2f ms  (%.2fx the blocks; goal at most 3x)\n",
              bench::median(by_rank) * 1e3, bench::median(by_rank) / floor);
  std::printf("  run, ticket sampling (given)  %8.2f ms  (%.2fx the blocks)\n", bench::median(by_ticket) * 1e3,
              bench::median(by_ticket) / floor);
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) {
    lumaro::compare();
    return true;
  });
}
