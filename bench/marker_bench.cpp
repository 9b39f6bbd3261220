// Marking time per line ("mark_lines" through the command runner's path) next
// to the same engine questions asked directly.
//
// The marker's design puts every line through a private service over a
// throw-away store: the run's permit and scratch folder, the scratch store's
// opening, the notebook commands that give each line (draft, preparation,
// review, acceptance, each change followed by a re-opening), the working step
// appended and read back, and every question as a "run_math_operation"
// command. Beside it, the questions one marking of the exercise asked
// (recorded once, each with the document snapshot it was answered from):
//   - DirectQuestions: straight from the operations catalogue, as the
//     command's worker computes them, with none of the rest;
//   - QuestionsAsCommands: as "run_math_operation" commands of a service whose
//     notebook already holds the items (the notebook the marking left), which
//     adds the command layer, the snapshot of the document read for each
//     question and the hand-over to a worker.
// MarkingByCommand shows where a 20-line marking spends its time, by scratch
// command (ms per exercise).
//
// The exercises are linear workings of 5, 10 and 20 lines in blocks of five:
// three right steps, a wrong one and one carried from it, so that the slip,
// witness and small-step questions are all asked.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/marker/commands.hpp"
#include "app/foundation/operations.hpp"
#include "app/marker/run.hpp"
#include "app/marker/said.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "core/json/record.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using service::marker::LineIn;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

std::vector<std::string> working(std::size_t lines) {
  static const std::vector<std::string> block = {"3x + 4 = 19", "3x = 15", "x = 5", "2x = 12", "2x - 1 = 11"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines; ++i) out.push_back(block[i % block.size()]);
  return out;
}

json::Value mark_lines_args(std::size_t lines) {
  json::Value list = json::Value::array();
  for (const std::string& text : working(lines)) list.push_back({{"text", text}});
  return {{"lines", list}, {"notation", "pt"}};
}

struct Opened {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;

  // `durability`: a learner's store, or a throw-away one as a marking run's.
  explicit Opened(store::Durability durability = store::Durability::Kept) {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment, .arms = service::marker::commands(), .durability = durability});
    if (!opened) std::abort();
    app = std::move(*opened);
  }
  ~Opened() { app.reset(); }
};

void BM_MarkLines(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  Opened opened;
  const json::Value args = mark_lines_args(lines);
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
// service of the benchmark's own, which stays open with the notebook the
// marking left.
struct Recorded {
  std::unique_ptr<Opened> scratch;
  std::vector<Question> questions;
};

Recorded questions_of(std::size_t lines) {
  auto scratch = std::make_unique<Opened>(store::Durability::ThrowAway);
  Recorder recorder{scratch->app, {}};
  service::marker::Send send = [&recorder](std::string name, json::Value args) {
    return recorded(&recorder, std::move(name), std::move(args));
  };
  std::vector<LineIn> in;
  for (const std::string& text : working(lines)) in.push_back(LineIn{text});
  std::optional<app::Result<service::marker::Said>> said;
  service::Task<app::Result<service::marker::Said>> marking =
      service::marker::mark_said(send, std::move(in), std::nullopt, {}, {}, &notation::Notation::portuguese());
  // Run on this thread; the scratch service's workers hand the steps back.
  auto caller = std::make_shared<service::WaitingCaller>(scratch->runtime);
  {
    const service::WaitingCaller::Scope scope(caller);
    service::start<app::Result<service::marker::Said>>(std::move(marking), [&](app::Result<service::marker::Said> r) {
      said.emplace(std::move(r));
      caller->finish();
    });
  }
  caller->wait(caller);
  if (!said || !*said) std::abort();
  return Recorded{std::move(scratch), std::move(recorder.questions)};
}

void BM_DirectQuestions(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const Recorded recorded_questions = questions_of(lines);
  const std::vector<Question>& questions = recorded_questions.questions;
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

// The same questions as "run_math_operation" commands of a service whose
// notebook already holds the items: what asking them costs through the
// command interface alone, without giving lines or recording steps.
void BM_QuestionsAsCommands(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const Recorded recorded_questions = questions_of(lines);
  service::AppService& scratch = *recorded_questions.scratch->app;
  for (auto _ : state) {
    for (const Question& question : recorded_questions.questions) {
      service::Answer answer = scratch.run("run_math_operation", question.request);
      if (!answer) {
        state.SkipWithError(answer.error().code.c_str());
        return;
      }
      benchmark::DoNotOptimize(answer);
    }
  }
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Where the time of one exercise's marking goes, by scratch command (ms per
// exercise): the questions, the re-openings after each change, and the other
// notebook commands.
struct Timer {
  std::shared_ptr<service::AppService> scratch;
  std::map<std::string, double> spent;
};

service::Task<service::Answer> timed(Timer* timer, std::string name, json::Value args) {
  const auto start = std::chrono::steady_clock::now();
  service::Task<service::Answer> sent = timer->scratch->command(name, std::move(args));
  service::Answer answer = co_await sent;
  timer->spent[name] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  co_return answer;
}

void BM_MarkingByCommand(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  std::map<std::string, double> spent;
  for (auto _ : state) {
    Opened scratch(store::Durability::ThrowAway);
    Timer timer{scratch.app, {}};
    service::marker::Send send = [&timer](std::string name, json::Value args) {
      return timed(&timer, std::move(name), std::move(args));
    };
    std::vector<LineIn> in;
    for (const std::string& text : working(lines)) in.push_back(LineIn{text});
    std::optional<app::Result<service::marker::Said>> said;
    auto caller = std::make_shared<service::WaitingCaller>(scratch.runtime);
    {
      const service::WaitingCaller::Scope scope(caller);
      service::start<app::Result<service::marker::Said>>(
          service::marker::mark_said(send, std::move(in), std::nullopt, {}, {}, &notation::Notation::portuguese()),
          [&](app::Result<service::marker::Said> r) {
            said.emplace(std::move(r));
            caller->finish();
          });
    }
    caller->wait(caller);
    for (const auto& [name, ms] : timer.spent) spent[name] += ms;
  }
  for (const auto& [name, ms] : spent)
    state.counters[name] = ms / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MarkLines)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectQuestions)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuestionsAsCommands)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkingByCommand)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lumaro

BENCHMARK_MAIN();
