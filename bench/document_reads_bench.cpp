// open_notebook of a notebook whose mathematical document holds 100 items and
// 50 working steps, next to open_notebook of a notebook without a document:
// what showing the document (its projection: the first 50 item summaries, the
// view states, the topic parts) adds to opening a notebook. "Side by side"
// opens both in alternation and reports their ratio ("document_over_empty";
// the goal is at most 5). The document is
// built through the commands the page sends: 50 typed lines accepted with
// their meanings, then 50 working steps, each of which checks its step and
// keeps its typed conclusion as a new line. Also the reads the page makes
// next: a page of 50 item summaries and a page of 50 working steps with their
// premise currency.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "bench/support/kept.hpp"
#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

json::Value must(service::Answer answer, const char* what) {
  if (!answer) {
    std::fprintf(stderr, "%s: %s %s\n", what, answer.error().code.c_str(), answer.error().message.c_str());
    std::abort();
  }
  return std::move(*answer);
}

// A service with two notebooks: one without a document, one with 100 items
// and 50 steps.
struct Notebooks {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string empty;
  std::string full;
  std::string document;
  std::int64_t revision = 0;

  json::Value change(const std::string& command, json::Value payload) {
    const std::string id = command + "-" + std::to_string(revision);
    json::Value args = {{"commandId", id}, {"notebookId", full}, {"expectedRevision", revision}, {"payload", std::move(payload)}};
    json::Value answer = must(app->run(command, std::move(args)), command.c_str());
    revision = answer["notebook"]["revision"].get<std::int64_t>();
    return answer;
  }

  Notebooks() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    empty = must(app->run("create_notebook", {{"commandId", "empty"}, {"title", "Empty"}, {"notation", "en"}}),
                 "create")["notebook"]["id"];
    json::Value created = must(app->run("create_notebook", {{"commandId", "full"}, {"title", "Full"}, {"notation", "en"}}),
                               "create");
    full = created["notebook"]["id"];
    revision = created["notebook"]["revision"];

    // 50 lines: two batches of 25 (a review holds at most 32).
    json::Value document_now;
    for (int batch = 0; batch < 2; ++batch) {
      std::string text;
      for (int i = 0; i < 25; ++i) {
        const int k = batch * 25 + i + 1;
        text += std::to_string(k) + "x + " + std::to_string(2 * k) + " = " + std::to_string(5 * k) + "\n";
      }
      change("save_expression_draft", {{"expression", text}, {"baseDraftId", nullptr}});
      const json::Value prepared = change("prepare_math_items", json::Value::object());
      json::Value choices = json::Value::array();
      for (int i = 0; i < 25; ++i) choices.push_back({{"mode", "acceptMeaning"}});
      document_now = change("accept_math_items", {{"batchId", prepared["changes"]["mathReviewBatchId"]}, {"choices", choices}})
                         ["changes"]["mathDocument"];
    }
    // One step from each line: k x + 2k = 5k gives k x = 3k.
    const json::Value lines = document_now["document"]["items"];
    for (std::size_t i = 0; i < 50; ++i) {
      const int k = static_cast<int>(i) + 1;
      document_now = change("append_working_step", {{"item", lines[i]},
                                                    {"conclusion", std::to_string(k) + "x = " + std::to_string(3 * k)},
                                                    {"relation", "equivalent"}})["changes"]["mathDocument"];
    }
    if (document_now["itemCount"] != 100 || document_now["document"]["workingStepIds"].size() != 50) std::abort();
    document = document_now["document"]["id"];
  }
  ~Notebooks() { app.reset(); }
};

Notebooks& notebooks() {
  static Notebooks& made = bench::keep(std::make_unique<Notebooks>());
  return made;
}

void open(benchmark::State& state, const std::string& notebook) {
  service::AppService& app = *notebooks().app;
  const json::Value args = {{"notebookId", notebook}};
  for (auto _ : state) {
    json::Value answer = must(app.run("open_notebook", args), "open_notebook");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenNotebook_Empty(benchmark::State& state) { open(state, notebooks().empty); }
void BM_OpenNotebook_100Items50Steps(benchmark::State& state) { open(state, notebooks().full); }

// Both opens in alternation, each timed on its own, and the ratio of their
// sums: the two share the machine's state of the moment, so the ratio holds
// better than two separate runs' times do.
void BM_OpenNotebook_SideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  service::AppService& app = *notebooks().app;
  const json::Value empty = {{"notebookId", notebooks().empty}};
  const json::Value full = {{"notebookId", notebooks().full}};
  Clock::duration empty_time{};
  Clock::duration full_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    json::Value a = must(app.run("open_notebook", empty), "open_notebook");
    const auto middle = Clock::now();
    json::Value b = must(app.run("open_notebook", full), "open_notebook");
    full_time += Clock::now() - middle;
    empty_time += middle - start;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  const double n = static_cast<double>(state.iterations());
  const double empty_s = std::chrono::duration<double>(empty_time).count();
  const double full_s = std::chrono::duration<double>(full_time).count();
  state.counters["empty_us"] = empty_s / n * 1e6;
  state.counters["document_us"] = full_s / n * 1e6;
  state.counters["document_over_empty"] = full_s / empty_s;
}

void read(benchmark::State& state, const char* command) {
  service::AppService& app = *notebooks().app;
  const json::Value args = {{"notebookId", notebooks().full}, {"documentId", notebooks().document}};
  for (auto _ : state) {
    json::Value answer = must(app.run(command, args), command);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ListMathItems_Page50(benchmark::State& state) { read(state, "list_math_items"); }
void BM_ListWorkingSteps_Page50(benchmark::State& state) { read(state, "list_working_steps"); }

BENCHMARK(BM_OpenNotebook_Empty)->UseRealTime();
BENCHMARK(BM_OpenNotebook_100Items50Steps)->UseRealTime();
BENCHMARK(BM_OpenNotebook_SideBySide)->UseRealTime();
BENCHMARK(BM_ListMathItems_Page50)->UseRealTime();
BENCHMARK(BM_ListWorkingSteps_Page50)->UseRealTime();

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  const int status = lumaro::bench::run(argc, argv);
  lumaro::bench::release_kept();
  return status;
}
