// Accepting a reviewed batch of ten typed lines, whole and in its two halves:
//
//   PrepareAndAccept  prepare_math_items then accept_math_items through the
//                     service (snapshots, preparation on a computation
//                     worker, both commits and their receipts);
//   Preparation       the edit pipeline alone: foundation::prepare of the
//                     acceptance on a snapshot held in memory (the engine:
//                     reading ten lines and building their contexts);
//   Commit            the store alone: applying that prepared acceptance in
//                     the command's transaction (stale checks, source checks,
//                     the inserts, the head, the receipt with its projection).
//
// Each reports batches per second (in wall time where the service works on
// threads of its own). A notebook takes nine batches before the document
// limit, so a fresh one is made every nine rounds. The store lives under
// TMPDIR: TMPDIR=/dev/shm shows the CPU cost without fsync.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/foundation/edit/prepare.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

constexpr int kBatchesPerNotebook = 9;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

std::string ten_lines(std::uint64_t round) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "x^2 + " + std::to_string(round % 97 + i) + "x - 3 = 0\n";
  return text;
}

json::Value ten_choices() {
  json::Value choices = json::Value::array();
  for (int i = 0; i < 10; ++i) choices.push_back(json::Value{{"mode", "acceptMeaning"}});
  return choices;
}

struct ServiceBench {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::uint64_t next = 0;
  std::string notebook;
  std::uint64_t revision = 0;
  int batches = kBatchesPerNotebook;

  ServiceBench() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
  }
  ~ServiceBench() { app.reset(); }

  json::Value change(const std::string& command, json::Value payload) {
    json::Value args = {{"commandId", "c-" + std::to_string(++next)},
                        {"notebookId", notebook},
                        {"expectedRevision", revision},
                        {"payload", std::move(payload)}};
    auto answer = app->run(command, std::move(args));
    if (!answer) std::abort();
    revision = (*answer)["notebook"]["revision"].get<std::uint64_t>();
    return *answer;
  }

  // A notebook with room for another batch, whose draft holds ten new lines.
  void ready_draft() {
    if (batches == kBatchesPerNotebook) {
      auto created = app->run("create_notebook", {{"commandId", "create-" + std::to_string(++next)},
                                                   {"title", "Bench"},
                                                   {"notation", "en"}});
      if (!created) std::abort();
      notebook = (*created)["notebook"]["id"].get<std::string>();
      revision = 1;
      batches = 0;
    }
    ++batches;
    change("save_expression_draft", {{"expression", ten_lines(next)}, {"baseDraftId", nullptr}});
  }
};

void BM_PrepareAndAccept(benchmark::State& state) {
  ServiceBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    bench.ready_draft();
    state.ResumeTiming();
    const json::Value prepared = bench.change("prepare_math_items", json::Value::object());
    const std::string batch = prepared["changes"]["mathReviewBatchId"].get<std::string>();
    benchmark::DoNotOptimize(bench.change("accept_math_items", {{"batchId", batch}, {"choices", ten_choices()}}));
  }
  state.counters["batches_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareAndAccept)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store's half needs a prepared acceptance for the notebook's current
// state each round; the engine's half reuses one snapshot.
struct StoreBench {
  ServiceBench service;

  struct Round {
    json::Value args;
    foundation::Snapshot snapshot;
  };

  Round next_round() {
    service.ready_draft();
    const json::Value prepared = service.change("prepare_math_items", json::Value::object());
    Round round;
    round.args = {{"commandId", "c-" + std::to_string(++service.next)},
                  {"notebookId", service.notebook},
                  {"expectedRevision", service.revision},
                  {"payload", {{"batchId", prepared["changes"]["mathReviewBatchId"]}, {"choices", ten_choices()}}}};
    auto guard = service.app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->foundation_snapshot(round.args);
    if (!snapshot) std::abort();
    round.snapshot = std::move(*snapshot);
    return round;
  }
};

void BM_Preparation(benchmark::State& state) {
  StoreBench bench;
  const StoreBench::Round round = bench.next_round();
  for (auto _ : state) {
    auto prepared = foundation::prepare("accept_math_items", round.args, round.snapshot);
    if (!prepared) std::abort();
    benchmark::DoNotOptimize(prepared);
  }
  state.counters["batches_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Preparation)->Unit(benchmark::kMillisecond);

void BM_Commit(benchmark::State& state) {
  StoreBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    StoreBench::Round round = bench.next_round();
    auto prepared = foundation::prepare("accept_math_items", round.args, round.snapshot);
    if (!prepared) std::abort();
    auto guard = bench.service.app->store();
    if (!guard) std::abort();
    state.ResumeTiming();
    auto applied = (*guard)->apply_foundation("accept_math_items", round.args, std::move(*prepared));
    if (!applied) std::abort();
    state.PauseTiming();
    bench.service.revision = (*applied)["notebook"]["revision"].get<std::uint64_t>();
    state.ResumeTiming();
  }
  state.counters["batches_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Commit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
