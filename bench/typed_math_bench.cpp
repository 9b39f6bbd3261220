// Typed mathematics through the service, beside the store's command frame
// alone: accept_expression of a quadratic block followed by open_notebook
// (parsing, compiling and evaluating on a computation worker, storing the
// revision, its origin and its cached result, then a view that finds the
// result cached) against rename_notebook followed by open_notebook (the same
// frame, replay check, transaction, receipt and view, with no engine work).
//
// "Side by side" runs both pairs in alternation on two notebooks of one store
// and reports each as pairs per second and their ratio ("engine_over_frame"),
// with what the typed pair adds over the frame in frames ("added_over_frame",
// the ratio less one) and the engine's own work for such a block in frames
// ("compute_over_frame": parsing, compiling and evaluating called directly on
// the typed notebook's context, after each round and apart from its time,
// without the store, the view or the hand-off to a computation worker).
// "One notebook" runs both pairs on the same notebook, so that both views
// show the same history page and result. Each accepted block gives c a new
// value, so every accept stores a new revision; a fresh notebook (or pair)
// every 20 rounds keeps the history page at 20 revisions or fewer. The first
// two benchmarks keep one notebook each (the typed one's view then carries a
// full history page of 100 revisions). The notebooks live under TMPDIR:
// TMPDIR=/dev/shm shows the CPU cost without fsync.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/store.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

struct Bench {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::uint64_t next = 0;

  Bench() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
  }
  ~Bench() { app.reset(); }

  struct Notebook {
    std::string id;
    std::uint64_t revision = 1;
  };

  Notebook create() {
    auto created = app->run("create_notebook", {{"commandId", "create-" + std::to_string(++next)},
                                                 {"title", "Bench"},
                                                 {"notation", "en"}});
    if (!created) std::abort();
    return {(*created)["notebook"]["id"].get<std::string>(), 1};
  }

  // One command on the notebook and then its view; false on any failure.
  bool change_and_open(Notebook& notebook, const std::string& name, json::Value payload) {
    auto changed = app->run(name, {{"commandId", "cmd-" + std::to_string(++next)},
                                   {"notebookId", notebook.id},
                                   {"expectedRevision", notebook.revision},
                                   {"payload", std::move(payload)}});
    if (!changed) return false;
    notebook.revision = (*changed)["notebook"]["revision"].get<std::uint64_t>();
    auto view = app->run("open_notebook", {{"notebookId", notebook.id}});
    return view && (*view)["computationDiagnostic"].is_null();
  }

  std::string block() const { return "x^2 - 3x + c\nc = " + std::to_string(next % 997) + "/7\nx = -1/2"; }

  bool accept(Notebook& notebook) { return change_and_open(notebook, "accept_expression", {{"expression", block()}}); }

  // The engine's work for the block the next accept would carry, timed alone:
  // the context is read first, outside the time.
  std::optional<std::chrono::steady_clock::duration> compute_alone(const Notebook& notebook) {
    const json::Value args = {{"commandId", "alone"},
                              {"notebookId", notebook.id},
                              {"expectedRevision", notebook.revision},
                              {"payload", {{"expression", block()}}}};
    auto guard = app->store();
    if (!guard) return std::nullopt;
    auto context = (*guard)->command_math_context("accept_expression", args);
    if (!context) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    auto prepared = store::v3::prepare_math("accept_expression", args, std::move(*context));
    const auto took = std::chrono::steady_clock::now() - start;
    if (!prepared || !prepared->result) return std::nullopt;
    return took;
  }

  bool rename(Notebook& notebook) {
    return change_and_open(notebook, "rename_notebook", {{"title", "Title " + std::to_string(next)}});
  }
};

void BM_AcceptExpressionAndOpen(benchmark::State& state) {
  Bench bench;
  Bench::Notebook notebook = bench.create();
  for (auto _ : state) {
    if (!bench.accept(notebook)) state.SkipWithError("accept_expression");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RenameNotebookAndOpen(benchmark::State& state) {
  Bench bench;
  Bench::Notebook notebook = bench.create();
  for (auto _ : state) {
    if (!bench.rename(notebook)) state.SkipWithError("rename_notebook");
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr std::int64_t kRevisionsPerNotebook = 20;

using Clock = std::chrono::steady_clock;

// The time of each pair summed over the rounds, reported as pairs per second
// and the typed pair's cost in frames.
struct PairTimes {
  Clock::duration engine{};
  Clock::duration frame{};
  // Under bench/instructions.sh, each pair's instructions summed.
  std::uint64_t engine_instructions = 0;
  std::uint64_t frame_instructions = 0;

  void round(benchmark::State& state, Bench& bench, Bench::Notebook& typed, Bench::Notebook& renamed) {
    lumaro::bench::instructions::border();
    const auto start = Clock::now();
    if (!bench.accept(typed)) state.SkipWithError("accept_expression");
    const auto middle = Clock::now();
    lumaro::bench::instructions::border();
    const auto accepted = lumaro::bench::instructions::last_call();
    lumaro::bench::instructions::border();
    const auto renaming = Clock::now();
    if (!bench.rename(renamed)) state.SkipWithError("rename_notebook");
    frame += Clock::now() - renaming;
    engine += middle - start;
    lumaro::bench::instructions::border();
    const auto renamed_count = lumaro::bench::instructions::last_call();
    if (accepted && renamed_count) {
      engine_instructions += *accepted;
      frame_instructions += *renamed_count;
    }
  }

  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    const double engine_s = std::chrono::duration<double>(engine).count();
    const double frame_s = std::chrono::duration<double>(frame).count();
    state.counters["accept_open_per_s"] = n / engine_s;
    state.counters["rename_open_per_s"] = n / frame_s;
    state.counters["engine_over_frame"] = engine_s / frame_s;
    state.counters["added_over_frame"] = engine_s / frame_s - 1;
    if (frame_instructions > 0)
      state.counters["engine_over_frame_instructions"] =
          static_cast<double>(engine_instructions) / static_cast<double>(frame_instructions);
  }
};

void BM_SideBySide(benchmark::State& state) {
  Bench bench;
  Bench::Notebook typed = bench.create();
  Bench::Notebook renamed = bench.create();
  PairTimes times;
  Clock::duration alone{};
  std::int64_t round = 0;
  for (auto _ : state) {
    // A fresh pair of notebooks now and then keeps the typed notebook's view
    // short: what is compared is the engine and the cache, not a history page
    // of a hundred revisions against an empty one.
    if (++round % kRevisionsPerNotebook == 0) {
      typed = bench.create();
      renamed = bench.create();
    }
    times.round(state, bench, typed, renamed);
    // Timed apart from the pairs, after them, so that it warms nothing of theirs.
    const auto compute = bench.compute_alone(typed);
    if (!compute) state.SkipWithError("prepare_math");
    alone += compute.value_or(Clock::duration{});
  }
  times.report(state);
  state.counters["compute_over_frame"] =
      std::chrono::duration<double>(alone).count() / std::chrono::duration<double>(times.frame).count();
}

// Both pairs on one notebook, one after the other: the rename's view then
// shows the same history page and cached result as the accept's, so the
// ratio is what accepting a block costs over any change to that notebook.
void BM_OneNotebook(benchmark::State& state) {
  Bench bench;
  Bench::Notebook notebook = bench.create();
  PairTimes times;
  std::int64_t round = 0;
  for (auto _ : state) {
    if (++round % kRevisionsPerNotebook == 0) notebook = bench.create();
    times.round(state, bench, notebook, notebook);
  }
  times.report(state);
}

BENCHMARK(BM_AcceptExpressionAndOpen)->UseRealTime();
BENCHMARK(BM_RenameNotebookAndOpen)->UseRealTime();
BENCHMARK(BM_SideBySide)->UseRealTime()->Iterations(400);
BENCHMARK(BM_OneNotebook)->UseRealTime()->Iterations(400);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
