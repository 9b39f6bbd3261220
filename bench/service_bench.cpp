// Commands per second through AppService::command next to the same store calls
// made directly: what the service layer (hop onto the runtime, prologue, name
// match, store guard, argument checks, JSON answer) adds to a command.
//
// Two ways through the service: "Service" runs AppService::command on the
// benchmark thread (AppService::run, as the command runner does; these commands
// never suspend, so this is the service layer alone); "Posted" starts the
// command on a command thread of the runtime and waits for the answer, as the
// desktop shell does (the layer plus two hand-overs between threads). The direct calls
// are those the service's arm makes for the command: for rename_notebook the
// replay check and the application; for open_notebook the view (and, as the
// page receives it, its JSON value).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "app/model/view.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "core/json/record.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

using Folder = testing::TempDir;

json::Value create_args(const std::string& id) {
  return {{"commandId", id}, {"title", "Bench"}, {"notation", "pt"}};
}

json::Value rename_args(const std::string& notebook, std::uint64_t revision, std::uint64_t n) {
  return {{"commandId", "rename-" + std::to_string(n)},
          {"notebookId", notebook},
          {"expectedRevision", revision},
          {"payload", {{"title", "Title " + std::to_string(n)}}}};
}

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// A service over a fresh data folder, with one notebook.
struct Service {
  Folder folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string notebook;

  Service() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    auto created = app->run("create_notebook", create_args("create"));
    if (!created) std::abort();
    notebook = (*created)["notebook"]["id"].get<std::string>();
  }
  ~Service() { app.reset(); }
};

// Starts a command on a command thread and waits for its answer.
service::Answer posted(service::AppService& app, std::string name, json::Value args) {
  std::promise<service::Answer> answer;
  std::future<service::Answer> ready = answer.get_future();
  app.start(std::move(name), std::move(args), [&answer](service::Answer a) { answer.set_value(std::move(a)); });
  return ready.get();
}

// A store over a fresh folder, with one notebook.
struct Direct {
  Folder folder;
  std::optional<store::Store> store;
  std::string notebook;

  Direct() {
    auto opened = store::Store::open_in(folder.path());
    if (!opened) std::abort();
    store.emplace(std::move(*opened));
    auto created = store->apply_full("create_notebook", create_args("create"));
    if (!created) std::abort();
    notebook = (*created)["notebook"]["id"].get<std::string>();
  }
};

void BM_RenameNotebook_Store(benchmark::State& state) {
  Direct direct;
  std::uint64_t n = 0;
  for (auto _ : state) {
    const json::Value args = rename_args(direct.notebook, n + 1, n);
    auto replayed = direct.store->replay("rename_notebook", args);
    if (!replayed || *replayed) state.SkipWithError("replay");
    auto answer = direct.store->apply_full("rename_notebook", args);
    if (!answer) state.SkipWithError(answer.error().message.c_str());
    benchmark::DoNotOptimize(answer);
    ++n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_RenameNotebook_Service(benchmark::State& state) {
  Service service;
  std::uint64_t n = 0;
  for (auto _ : state) {
    auto answer = service.app->run("rename_notebook", rename_args(service.notebook, n + 1, n));
    if (!answer) state.SkipWithError(answer.error().message.c_str());
    benchmark::DoNotOptimize(answer);
    ++n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_RenameNotebook_Posted(benchmark::State& state) {
  Service service;
  std::uint64_t n = 0;
  for (auto _ : state) {
    auto answer = posted(*service.app, "rename_notebook", rename_args(service.notebook, n + 1, n));
    if (!answer) state.SkipWithError(answer.error().message.c_str());
    benchmark::DoNotOptimize(answer);
    ++n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_OpenNotebook_Store(benchmark::State& state) {
  Direct direct;
  for (auto _ : state) {
    auto view = direct.store->view(direct.notebook, std::nullopt, std::nullopt);
    if (!view) state.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same, with the view turned into the JSON value the page receives.
void BM_OpenNotebook_StoreAsJson(benchmark::State& state) {
  Direct direct;
  for (auto _ : state) {
    auto view = direct.store->view(direct.notebook, std::nullopt, std::nullopt);
    if (!view) state.SkipWithError(view.error().message.c_str());
    json::Value answer = json::to_value(*view);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenNotebook_Service(benchmark::State& state) {
  Service service;
  const json::Value args = {{"notebookId", service.notebook}};
  for (auto _ : state) {
    auto answer = service.app->run("open_notebook", args);
    if (!answer) state.SkipWithError(answer.error().message.c_str());
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenNotebook_Posted(benchmark::State& state) {
  Service service;
  const json::Value args = {{"notebookId", service.notebook}};
  for (auto _ : state) {
    auto answer = posted(*service.app, "open_notebook", args);
    if (!answer) state.SkipWithError(answer.error().message.c_str());
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_OpenNotebook_Store)->UseRealTime();
BENCHMARK(BM_OpenNotebook_StoreAsJson)->UseRealTime();
BENCHMARK(BM_OpenNotebook_Service)->UseRealTime();
BENCHMARK(BM_OpenNotebook_Posted)->UseRealTime();
BENCHMARK(BM_RenameNotebook_Store)->UseRealTime();
BENCHMARK(BM_RenameNotebook_Service)->UseRealTime();
BENCHMARK(BM_RenameNotebook_Posted)->UseRealTime();

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
