// Drag previews of a construction of 64 objects through the application
// service: how many "preview_geometry_inputs" answers per second a drag gets.
// The goal is at least 60 a second, so that the figure follows the pointer.
//
// The notebook holds one construction made by "accept_geometry_construction":
// sixteen free points P0…P15, a chain of 32 midpoints (M0 the midpoint of P0
// and P1, each next one the midpoint of the one before and the next point)
// and sixteen segments from the midpoints to the points. "Service" drags P0
// along the x axis, one exact position per preview, as the command runner
// does (routing, the geometry snapshot read from the store, a computation
// permit, the worker); "OnSnapshot" makes the same preview on a snapshot
// already read, "Prepare" only the edit the preview prepares (the next
// construction version and its settling), so the share of each is seen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/foundation/geometry/operations/preview.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "core/json/record.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

namespace fg = foundation::geometry;

constexpr int kPoints = 16;
constexpr int kMidpoints = 32;
constexpr int kSegments = 16;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

json::Value object(const std::string& id, json::Value constructor) {
  return json::Value{{"id", id}, {"label", id}, {"constructor", std::move(constructor)}};
}

json::Value objects() {
  json::Value list = json::Value::array();
  for (int i = 0; i < kPoints; ++i)
    list.push_back(object("P" + std::to_string(i), {{"kind", "freePoint"},
                                                   {"x", std::to_string(i)},
                                                   {"y", std::to_string((i * 7) % 5)}}));
  for (int i = 0; i < kMidpoints; ++i) {
    const std::string first = i == 0 ? "P0" : "M" + std::to_string(i - 1);
    const std::string second = "P" + std::to_string((i + 1) % kPoints);
    list.push_back(object("M" + std::to_string(i), {{"kind", "midpoint"}, {"first", first}, {"second", second}}));
  }
  for (int i = 0; i < kSegments; ++i)
    list.push_back(object("S" + std::to_string(i), {{"kind", "segment"},
                                                   {"first", "M" + std::to_string(2 * i)},
                                                   {"second", "P" + std::to_string((i + 3) % kPoints)}}));
  return list;
}

struct Notebook {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string id;
  json::Value document_id;
  json::Value construction_ref;

  Notebook() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    auto created = app->run("create_notebook", {{"commandId", "create"}, {"title", "Bench"}, {"notation", "en"}});
    if (!created) std::abort();
    id = (*created)["notebook"]["id"].get<std::string>();
    auto accepted = app->run("accept_geometry_construction",
                             {{"commandId", "chain"},
                              {"notebookId", id},
                              {"expectedRevision", 1},
                              {"payload",
                               {{"baseDocumentId", nullptr},
                                {"mappingConfirmed", true},
                                {"title", "A chain of midpoints"},
                                {"objects", objects()}}}});
    if (!accepted) {
      std::fprintf(stderr, "%s\n", accepted.error().message.c_str());
      std::abort();
    }
    auto guard = app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->geometry_snapshot({{"notebookId", id}});
    if (!snapshot || !snapshot->document || snapshot->document->constructions.size() != 1) std::abort();
    document_id = snapshot->document->id;
    construction_ref = json::to_value(snapshot->document->constructions.front());
  }
  ~Notebook() { app.reset(); }

  json::Value preview(int step) const {
    return json::Value{{"notebookId", id},
                       {"requestId", "drag"},
                       {"generation", step},
                       {"baseDocumentId", document_id},
                       {"constructionRef", construction_ref},
                       {"values", {{"@object:P0:x", std::to_string(step % 97) + "/7"}}},
                       {"bounds", {-10, 20, -10, 10}}};
  }
};

Notebook& notebook() {
  static Notebook book;
  return book;
}

void BM_Service(benchmark::State& state) {
  Notebook& book = notebook();
  int step = 0;
  for (auto _ : state) {
    service::Answer answer = book.app->run("preview_geometry_inputs", book.preview(++step));
    if (!answer) {
      std::fprintf(stderr, "%s\n", answer.error().message.c_str());
      std::abort();
    }
    benchmark::DoNotOptimize(answer);
  }
  state.counters["previews/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OnSnapshot(benchmark::State& state) {
  Notebook& book = notebook();
  auto guard = book.app->store();
  if (!guard) std::abort();
  const auto snapshot = (*guard)->geometry_snapshot(book.preview(0));
  if (!snapshot) std::abort();
  int step = 0;
  for (auto _ : state) {
    algebra::Budget budget = algebra::Budget::default_();
    auto answer = fg::operations::preview(*snapshot, book.preview(++step), budget);
    if (!answer) std::abort();
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Prepare(benchmark::State& state) {
  Notebook& book = notebook();
  auto guard = book.app->store();
  if (!guard) std::abort();
  const auto snapshot = (*guard)->geometry_snapshot(book.preview(0));
  if (!snapshot) std::abort();
  int step = 0;
  for (auto _ : state) {
    const json::Value asked = book.preview(++step);
    const json::Value edit{{"payload",
                            {{"baseDocumentId", asked["baseDocumentId"]},
                             {"constructionRef", asked["constructionRef"]},
                             {"values", asked["values"]}}}};
    algebra::Budget budget = algebra::Budget::default_();
    auto prepared = fg::review::prepare_bounded("set_geometry_inputs", edit, *snapshot, budget);
    if (!prepared) std::abort();
    benchmark::DoNotOptimize(prepared);
  }
}

BENCHMARK(BM_Service)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
