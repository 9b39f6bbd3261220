// Marking time per line ("mark_lines" through the command runner's path) next
// to the same engine questions asked directly.
//
// The marker's design puts every line through a private service over a
// throw-away store: the run's permit and scratch folder, the scratch store's
// opening, the notebook commands that give each line (draft, preparation,
// review, acceptance, each change followed by a re-opening), the working step
// appended and read back, and every question as a "run_math_operation"
// command. "Direct" asks exactly the questions one marking of the exercise
// asked (recorded once, with the document snapshot each was asked against)
// straight from the operations catalogue, with none of the rest. The ratio of
// the two is what the design costs.
//
// One exercise per kind of judge, of 5, 10 and 20 lines, each cycling its
// block of lines:
//   working     a linear working: right steps, a wrong one, one carried from it
//               (the slip, witness and small-step questions are all asked);
//   values      values stated, put in by the engine, and put into a premise;
//   cases       a square and a product split into cases, one case wrong;
//   drawn       drawn lines through two points and as the graph of a line;
//   arithmetic  a division with the remainder dropped, a quotient missing a
//               zero shown wrong by its check, a bare calculation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/operations.hpp"
#include "app/marker/run.hpp"
#include "app/marker/said.hpp"
#include "app/service/runtime.hpp"
#include "app/service/service.hpp"
#include "core/json/record.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using service::marker::LineIn;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

struct Kind {
  const char* name;
  std::vector<LineIn> block;
};

LineIn written(std::string text) { return LineIn{std::move(text)}; }
LineIn joined(std::string text) { return LineIn{std::move(text), std::nullopt, true, false}; }
LineIn drawing(std::string text) { return LineIn{std::move(text), std::nullopt, false, true}; }

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"working", {written("3x + 4 = 19"), written("3x = 15"), written("x = 5"), written("2x = 12"),
                   written("2x - 1 = 11")}},
      {"values", {written("2x + 1"), joined("7"), written("x"), joined("3"), written("x^2 + 2x"),
                  joined("3^2 + 2·3")}},
      {"cases", {written("x^2 = 9"), joined("x = 3 ∨ x = −3"), written("(x - 1)(x + 2) = 0"),
                 joined("x = 1 ∨ x = −2"), joined("x = 1 ∨ x = 2")}},
      {"drawn", {written("(1; 3)"), written("(2; 5)"), drawing("y = 2x + 1"), written("y = 2x + 1"),
                 drawing("y = 2x + 3")}},
      {"arithmetic", {written("17/5"), joined("3, resto 0"), written("1020/5 = 24"), written("24 × 5 = 120"),
                      written("8 × 7")}},
  };
  return table;
}

std::vector<LineIn> exercise(std::size_t kind, std::size_t lines) {
  const std::vector<LineIn>& block = kinds()[kind].block;
  std::vector<LineIn> out;
  for (std::size_t i = 0; i < lines; ++i) out.push_back(block[i % block.size()]);
  return out;
}

json::Value mark_lines_args(std::size_t kind, std::size_t lines) {
  json::Value list = json::Value::array();
  for (const LineIn& line : exercise(kind, lines))
    list.push_back({{"text", line.text}, {"joined", line.joined}, {"drawn", line.drawn}});
  return {{"lines", list}, {"notation", "pt"}};
}

struct Opened {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;

  Opened() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
  }
  ~Opened() { app.reset(); }
};

void BM_MarkLines(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  const auto lines = static_cast<std::size_t>(state.range(1));
  state.SetLabel(kinds()[kind].name);
  Opened opened;
  const json::Value args = mark_lines_args(kind, lines);
  for (auto _ : state) {
    service::Answer answer = opened.app->run("mark_lines", args);
    if (!answer) {
      state.SkipWithError(answer.error().code.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One question as the scratch service received it, with the snapshot of the
// scratch notebook it was answered from.
struct Question {
  foundation::Snapshot snapshot;
  json::Value request;
};

struct Recorder {
  std::shared_ptr<service::AppService> scratch;
  std::vector<Question> questions;
};

service::Task<service::Answer> recorded(Recorder* recorder, std::string name, json::Value args) {
  if (name == "run_math_operation") {
    auto guard = recorder->scratch->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->foundation_snapshot(args);
    if (!snapshot) std::abort();
    recorder->questions.push_back({std::move(*snapshot), args});
  }
  service::Task<service::Answer> sent = recorder->scratch->command(std::move(name), std::move(args));
  service::Answer answer = co_await sent;
  co_return answer;
}

// The questions one marking of the exercise asks, recorded from a scratch
// service of the benchmark's own.
std::vector<Question> questions_of(std::size_t kind, std::size_t lines) {
  Opened scratch;
  Recorder recorder{scratch.app, {}};
  service::marker::Send send = [&recorder](std::string name, json::Value args) {
    return recorded(&recorder, std::move(name), std::move(args));
  };
  std::vector<LineIn> in = exercise(kind, lines);
  std::optional<app::Result<service::marker::Said>> said;
  service::Task<app::Result<service::marker::Said>> marking =
      service::marker::mark_said(send, std::move(in), std::nullopt, {}, {}, &notation::Notation::portuguese());
  // Run on this thread; the scratch service's workers hand the steps back.
  auto caller = std::make_shared<service::WaitingCaller>(scratch.runtime);
  {
    const service::WaitingCaller::Scope scope(caller);
    service::start<app::Result<service::marker::Said>>(std::move(marking), [&](app::Result<service::marker::Said> r) {
      said.emplace(std::move(r));
      caller->finish();
    });
  }
  caller->wait(caller);
  if (!said || !*said) std::abort();
  return std::move(recorder.questions);
}

void BM_DirectQuestions(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  const auto lines = static_cast<std::size_t>(state.range(1));
  state.SetLabel(kinds()[kind].name);
  const std::vector<Question> questions = questions_of(kind, lines);
  for (auto _ : state) {
    for (const Question& question : questions) {
      // What the command's worker does: the notebook's notation row, the
      // operation, the answer written in that notation.
      auto answer = foundation::operations::operation(question.snapshot, question.request);
      if (!answer) {
        state.SkipWithError(answer.error().code.c_str());
        return;
      }
      benchmark::DoNotOptimize(answer);
    }
  }
  state.counters["questions"] = static_cast<double>(questions.size());
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: the kind (its place in `kinds`), then the number of lines.
void exercises(benchmark::internal::Benchmark* b) {
  for (std::int64_t kind = 0; kind < 5; ++kind)
    for (const std::int64_t lines : {5, 10, 20}) b->Args({kind, lines});
}

BENCHMARK(BM_MarkLines)->Apply(exercises)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectQuestions)->Apply(exercises)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumaro

BENCHMARK_MAIN();
