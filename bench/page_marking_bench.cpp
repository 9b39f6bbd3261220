// What marking a photographed page costs beyond the marking itself.
//
// "mark_page" on a page reading of three exercises (a clean linear working, one
// with a sign kept across a move and the working carried on from it, and one
// opened by a sentence around two equations), end to end as the command runner
// sends it: the replay check, the notebook's notation and the page's reading
// read from the store, the choice of exercises and lines, the marking, the
// marking composed, written and kept as a new notebook command. Beside it, in
// the same iteration so both meet the same machine, the marking alone: the
// marker given the same chosen lines and sentences in one marking run (permit,
// scratch service, units), as "mark_page" gives them.
//
// Both are cold: each iteration marks in fresh services (one for the page, one
// for the marking alone), so the service's memo of markings never answers.
//
// Counters: the median milliseconds of each, and the page layer's share over
// the marking alone, in per cent of the marking.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/marker/parts.hpp"
#include "app/marking/commands.hpp"
#include "app/pages/base64.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/choose.hpp"
#include "tests/app/marking/page_reading.hpp"
#include "tests/support/images.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using Clock = std::chrono::steady_clock;
using service::marker::LineIn;
using service::marker::MarkedUnit;
using service::testing_support::page_lines;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

json::Value envelope(std::string id, const std::string& notebook, std::uint64_t revision, json::Value payload) {
  return json::Value{
      {"commandId", std::move(id)}, {"notebookId", notebook}, {"expectedRevision", revision}, {"payload", payload}};
}

// A notebook holding one photographed page whose reading is finished.
struct Page {
  testing::TempDir dir;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string notebook;
  std::string page;
  std::string extraction;
  std::uint64_t revision = 0;
  std::string failure;

  json::Value run(std::string name, json::Value args) {
    service::Answer answer = app->run(name, std::move(args));
    if (!answer && failure.empty()) failure = name + ": " + answer.error().code + " " + answer.error().message;
    return answer ? *answer : json::Value();
  }

  std::uint64_t current_revision() {
    auto guard = app->store();
    if (!guard) return 0;
    auto found = (*guard)->connection().query_row("SELECT revision FROM notebooks WHERE id=?1", notebook,
                                                  [](const base::Row& row) { return row.get<std::int64_t>(0); });
    return found ? static_cast<std::uint64_t>(*found) : 0;
  }

  Page() {
    auto opened = service::AppService::open_with_provider_file(
        dir.path() / "data", std::nullopt, {},
        service::AppService::Base{
            .runtime = &runtime, .environment = no_environment, .arms = service::marking::commands()});
    if (!opened) {
      failure = opened.error().message;
      return;
    }
    app = std::move(*opened);
    notebook = run("create_notebook", {{"commandId", "create"}, {"title", "Página"}, {"notation", "pt"}})["notebook"]
                   ["id"]
                       .get<std::string>();

    const auto bytes = testing::jpeg_file(testing::picture(48, 32, true, 1), 48, 32, 90);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const json::Value begun = run("begin_page_import", {{"notebookId", notebook},
                                                        {"importId", "import-1"},
                                                        {"byteLength", bytes.size()},
                                                        {"name", "Page"},
                                                        {"mime", "image/jpeg"},
                                                        {"origin", "camera"},
                                                        {"sha256", digest::sha256_hex(raw)}});
    run("write_page_import_chunk", {{"notebookId", notebook},
                                    {"importId", "import-1"},
                                    {"offset", 0},
                                    {"bytes", pages::base64_encode(bytes)},
                                    {"sha256", digest::sha256_hex(raw)}});
    const json::Value finished =
        run("finish_page_import", envelope("finish", notebook, current_revision(),
                                           {{"importId", "import-1"}, {"publicationToken", begun["publicationToken"]}}));
    if (!failure.empty()) return;
    page = finished["changes"]["pages"]["entries"].back()["pageVersionId"].get<std::string>();

    // The reading, saved as a finished extraction of the page.
    auto guard = app->store();
    if (!guard) return;
    auto admitted = (*guard)->admit_page_extraction(
        envelope("extract", notebook, current_revision_held(**guard), {{"pageVersionIds", {page}}}), true);
    if (!admitted) {
      failure = admitted.error().message;
      return;
    }
    const std::string job = (*admitted)["jobId"].get<std::string>();
    auto handed = (*guard)->next_page_attempt(job);
    if (!handed || !*handed) {
      failure = "no attempt";
      return;
    }
    extraction = (**handed).data["id"].get<std::string>();
    providers::pages::PageRecognition reading;
    reading.text = "a page";
    reading.lines = page_lines();
    reading.confidence = 0.9;
    if (!(*guard)->finish_page_attempt(extraction, reading)) {
      failure = "reading not saved";
      return;
    }
    (void)(*guard)->next_page_attempt(job);
  }

  static std::uint64_t current_revision_held(store::Store& store) {
    auto found = store.connection().query_row("SELECT revision FROM notebooks", {},
                                              [](const base::Row& row) { return row.get<std::int64_t>(0); });
    return found ? static_cast<std::uint64_t>(*found) : 0;
  }
};

template <typename T>
app::Result<T> await(service::Runtime& runtime, service::Task<app::Result<T>> task) {
  auto done = std::make_shared<std::promise<app::Result<T>>>();
  auto ready = done->get_future();
  auto held = std::make_shared<std::optional<service::Task<app::Result<T>>>>(std::move(task));
  runtime.post([done, held]() mutable {
    service::start<app::Result<T>>(std::move(**held), [done](auto result) { done->set_value(std::move(result)); });
  });
  return ready.get();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_PageLayer(benchmark::State& state) {
  // What "mark_page" hands the marker, made once from the same reading.
  json::Value reading{{"lines", page_lines()}, {"width", 48}, {"height", 32}};
  auto chosen = marking::choice::choose(reading);
  if (!chosen) return state.SkipWithError(chosen.error().message.c_str());
  std::vector<std::vector<LineIn>> exercises;
  std::vector<std::vector<std::string>> sentences;
  for (const auto& exercise : chosen->exercises) {
    std::vector<LineIn> lines;
    for (const auto& line : exercise.lines) lines.push_back(LineIn{.text = line.text, .joined = line.joined});
    exercises.push_back(std::move(lines));
    std::vector<std::string> said;
    for (const auto& left : exercise.leftOut)
      if (left.why == "sentence") said.push_back(left.text);
    sentences.push_back(std::move(said));
  }

  std::vector<double> whole, alone;
  for (auto _ : state) {
    // Each side in a service of its own, made for the iteration (untimed): the
    // service keeps what it marked, and a marking found there is not the job
    // a learner waits for.
    state.PauseTiming();
    Page page;
    Page beside;
    if (!page.failure.empty()) return state.SkipWithError(page.failure.c_str());
    if (!beside.failure.empty()) return state.SkipWithError(beside.failure.c_str());
    page.revision = page.current_revision();
    state.ResumeTiming();
    const auto start = Clock::now();
    const json::Value marked =
        page.run("mark_page", envelope("mark", page.notebook, page.revision,
                                       {{"pageVersionId", page.page}, {"extractionId", page.extraction}}));
    const auto between = Clock::now();
    auto units = await(beside.runtime, service::marker::mark_parts_said(beside.app, exercises, {}, sentences,
                                                                          notation::Notation::of("pt"), std::nullopt));
    const auto end = Clock::now();
    if (!page.failure.empty()) return state.SkipWithError(page.failure.c_str());
    if (!units) return state.SkipWithError(units.error().message.c_str());
    if (marked["exercises"].size() != 3 || units->size() != 3) return state.SkipWithError("not three exercises");
    state.SetIterationTime(std::chrono::duration<double>(between - start).count());
    whole.push_back(ms(between - start));
    alone.push_back(ms(end - between));
  }
  const double page_ms = median(whole), marking_ms = median(alone);
  state.counters["mark_page_ms"] = page_ms;
  state.counters["marking_ms"] = marking_ms;
  state.counters["layer_pct"] = marking_ms > 0 ? 100.0 * (page_ms - marking_ms) / marking_ms : 0;
}

BENCHMARK(BM_PageLayer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
