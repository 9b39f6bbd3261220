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
// MarkLines is cold: each iteration is a new process (this program again,
// started untimed), which opens a service of its own (untimed) and marks the
// exercise once, timed around the command alone; neither the service's memo
// of markings nor anything the process keeps of lines it marked before
// answers it. MarkLinesGrowth is the same at 10, 20, 40 and 80 lines, to show
// the cost per line staying flat. DoubtPage types a page whose lines are in
// doubt, and its twin written with the signs, live and kept.
// MarkingByCommand shows where a 20-line marking spends its time, by scratch
// command (ms per exercise). PageParts marks a page of three exercises of ten
// lines each as the page marking does: one permit, one scratch service, the
// exercises as units (the second and third each asked whether they go on from
// the one above), the scratch folder removed at the end.
//
// One exercise per kind of judge, of 5, 10 and 20 lines, each cycling its
// block of lines:
//   working     a linear working: right steps, a wrong one, one carried from it
//               (the slip, witness and small-step questions are all asked);
//   values      values stated, put in by the engine, and put into a premise;
//   cases       a square and a product split into cases, one case wrong;
//   drawn       drawn lines through two points and as the graph of a line;
//   arithmetic  a division with the remainder dropped, a quotient missing a
//               zero shown wrong by its check, a bare calculation;
//   formula     a quadratic solved by the formula, one discriminant wrong and
//               the working back on the sound line after it;
//   checks      a linear working, then a value put back into its equation,
//               once confirming it and once with a member miscomputed;
//   curve       a parabola and two drawn curves of five points, one every
//               point on it, one off it at its second point asked;
//   derivative  a function and its derivative, once with the exponent kept.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/marking/commands.hpp"
#include "app/marker/parts.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/marker/run.hpp"
#include "app/marker/said.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "core/json/record.hpp"
#include "tests/support/temp_dir.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"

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
      {"formula", {written("x^2 - 5x + 6 = 0"), joined("x = (5 ± √((−5)^2 − 4·1·6))/2"),
                   joined("x = (5 ± √(25 + 24))/2"), joined("x = (5 ± 1)/2"), joined("x = 3 ∨ x = 2")}},
      {"checks", {written("2x + 1 = 7"), joined("2x = 6"), joined("x = 3"), written("x = 3 : 2·3 + 1 = 7"),
                  written("x = 3 : 2·3 + 1 = 8")}},
      {"curve", {written("y = x^2 - 4x + 3"), drawing("curva (2;-1) (-2;15) (-1;8) (0;3) (1;0)"),
                 drawing("curva (-2;15) (2;-1) (-1;8) (0;3) (1;1)")}},
      {"derivative", {written("f(x) = x^3 + 2x"), written("f'(x) = 3x^3 + 2"), written("f'(x) = 3x^2 + 2")}},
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

// The kind (its place in `kinds`) and the number of lines of a benchmark's
// arguments, the kind's name as its label.
std::pair<std::size_t, std::size_t> exercise_of(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kinds()[kind].name);
  return {kind, static_cast<std::size_t>(state.range(1))};
}

struct Opened {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;

  // `durability`: a learner's store, or a throw-away one as a marking run's.
  explicit Opened(store::Durability durability = store::Durability::Kept) {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment, .arms = service::marking::commands(), .durability = durability});
    if (!opened) std::abort();
    app = std::move(*opened);
  }
  ~Opened() { app.reset(); }
};

constexpr std::string_view kColdMarking = "--cold-marking=";

// What the new process of a cold marking does: opens a service (untimed),
// marks the exercise `<kind>,<lines>` once and prints the seconds the command
// took. Answers the process's exit status.
int mark_once(std::string_view exercise_given) {
  const std::size_t comma = exercise_given.find(',');
  if (comma == std::string_view::npos) return 2;
  const auto kind = static_cast<std::size_t>(std::stoul(std::string(exercise_given.substr(0, comma))));
  const auto lines = static_cast<std::size_t>(std::stoul(std::string(exercise_given.substr(comma + 1))));
  if (kind >= kinds().size()) return 2;
  const json::Value args = mark_lines_args(kind, lines);
  Opened opened;
  const auto start = std::chrono::steady_clock::now();
  service::Answer answer = opened.app->run("mark_lines", args);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!answer) {
    std::fprintf(stderr, "mark_lines: %s\n", answer.error().code.c_str());
    return 1;
  }
  std::printf("%.9f\n", took);
  return 0;
}

// One "mark_lines" as a learner meets it: cold, the first marking of a new
// process, in a service opened for it. Answers the seconds the command took
// there, or nothing when the process failed.
std::optional<double> mark_cold(std::size_t kind, std::size_t lines) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string given = std::string(kColdMarking) + std::to_string(kind) + "," + std::to_string(lines);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(given.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  if (spawned == 0) {
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  try {
    return std::stod(printed);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void mark_cold_iterations(benchmark::State& state, std::size_t kind, std::size_t lines) {
  for (auto _ : state) {
    const std::optional<double> took = mark_cold(kind, lines);
    if (!took) return state.SkipWithError("the marking's process failed");
    state.SetIterationTime(*took);
  }
}

void BM_MarkLines(benchmark::State& state) {
  const auto [kind, lines] = exercise_of(state);
  mark_cold_iterations(state, kind, lines);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// How marking grows with the exercise: the linear working of 10, 20, 40 and
// 80 lines, each cold. "per_line" should stay about the same.
void BM_MarkLinesGrowth(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  mark_cold_iterations(state, 0, lines);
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

Recorded questions_of(std::size_t kind, std::size_t lines) {
  auto scratch = std::make_unique<Opened>(store::Durability::ThrowAway);
  Recorder recorder{scratch->app, {}};
  service::marker::Send send = [&recorder](std::string name, json::Value args) {
    return recorded(&recorder, std::move(name), std::move(args));
  };
  std::vector<LineIn> in = exercise(kind, lines);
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
  const auto [kind, lines] = exercise_of(state);
  const Recorded recorded_questions = questions_of(kind, lines);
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
  const auto [kind, lines] = exercise_of(state);
  const Recorded recorded_questions = questions_of(kind, lines);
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
  const auto [kind, lines] = exercise_of(state);
  std::map<std::string, double> spent;
  for (auto _ : state) {
    Opened scratch(store::Durability::ThrowAway);
    Timer timer{scratch.app, {}};
    service::marker::Send send = [&timer](std::string name, json::Value args) {
      return timed(&timer, std::move(name), std::move(args));
    };
    std::vector<LineIn> in = exercise(kind, lines);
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

// A page of three exercises of ten lines each: a linear working with a slip
// and the line back on the sound working, a quadratic by the formula, and a
// parabola with its vertex and axis; none goes on from the one above.
std::vector<std::vector<LineIn>> page() {
  return {
      {written("3x + 4 = 19"), joined("3x = 15"), joined("x = 5"), written("x = 5 : 3·5 + 4 = 19"), written("2x + 6 = 14"),
       joined("2x = 20"), joined("2x = 8"), joined("x = 4"), written("x = 4 : 2·4 + 6 = 14"), written("x = 4 : 2·4 + 6 = 16")},
      {written("x^2 - 5x + 6 = 0"), joined("x = (5 ± √((−5)^2 − 4·1·6))/2"), joined("x = (5 ± √(25 + 24))/2"),
       joined("x = (5 ± 1)/2"), joined("x = 3 ∨ x = 2"), written("x = 3 : 3^2 - 5·3 + 6 = 0"),
       written("x = 2 : 2^2 - 5·2 + 6 = 0"), written("(x - 2)(x - 3) = 0"), joined("x - 2 = 0 ∨ x - 3 = 0"),
       joined("x = 2 ∨ x = 3")},
      {written("y = x^2 - 4x + 3"), written("x_V = 2"), written("y_V = -1"), written("V = (2; −1)"),
       written("V = (−2; −1)"), drawing("x = 2"), drawing("x = −2"), drawing("curva (2;-1) (-2;15) (-1;8) (0;3) (1;0)"),
       drawing("curva (-2;15) (2;-1) (-1;8) (0;3) (1;1)"), written("(1; 0)")},
  };
}

void BM_PageParts(benchmark::State& state) {
  std::size_t units = 0;
  for (auto _ : state) {
    // A service of the iteration's own: the page is marked cold, not found
    // in the memo of the one before.
    Opened opened;
    const auto start = std::chrono::steady_clock::now();
    auto done = std::make_shared<std::promise<app::Result<std::vector<service::marker::MarkedUnit>>>>();
    auto ready = done->get_future();
    auto marking = std::make_shared<std::optional<service::Task<app::Result<std::vector<service::marker::MarkedUnit>>>>>(
        service::marker::mark_parts_said(opened.app, page(), {}, {}, notation::Notation::portuguese(), std::nullopt));
    opened.runtime.post([done, marking]() mutable {
      service::start<app::Result<std::vector<service::marker::MarkedUnit>>>(
          std::move(**marking), [done](auto result) { done->set_value(std::move(result)); });
    });
    auto result = ready.get();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!result) {
      state.SkipWithError(result.error().code.c_str());
      return;
    }
    units = result->size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["units"] = static_cast<double>(units);
  state.counters["per_line"] =
      benchmark::Counter(30.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A page of working typed with the keyboard's signs, most of its lines in
// doubt ("x=(7+-3)/2", "x!=+-3", "x=3+-√5", "4!=24"), and its twin written
// with ± and ≠ (BM_DoubtPage/<kind>/<lines>, kind 1 or 0, 10 to 40 lines);
// and a run of lines in doubt from the first line on, each restating
// x = 3 ± √5 in a letter k ("x=(3k+-√(5k²))/k"), and its twin with ± (kind 2
// and 3). Each iteration opens a service of its own (untimed) and types the
// page as the corrector marks it live: "mark_lines" of the first line, of
// the first two, ... of the whole page, then keeps the whole page once more
// cold in a service of its own. Counters: the live mark of the last line
// ("last_ms"), the whole live typing ("live_ms"), the page kept cold
// ("kept_ms", the iteration's time) and the questions the kept marking
// asked. The exponent of the cost in the page's length is read from 10 to 40
// lines; under bench/instructions.sh "kept_instructions" gives the kept
// marking's count. A page in doubt is marked line by line as its twin: its
// kept verdicts are set beside its twin's (marked untimed in a service of its
// own), and any line that differs fails the program, naming the page and the
// line.
std::vector<LineIn> doubt_page(std::int64_t kind, std::size_t count) {
  if (kind >= 2) {
    std::vector<LineIn> out;
    for (std::size_t i = 0; i < count; ++i) {
      std::string text = kind == 2 ? "x=(3k+-√(5k²))/k" : "x=(3k±√(5k²))/k";
      out.push_back(i == 0 ? written(std::move(text)) : joined(std::move(text)));
    }
    return out;
  }
  const bool typed = kind == 1;
  const std::vector<std::pair<const char*, const char*>> block = {
      {"x^2-7x+10=0", "x^2-7x+10=0"}, {"x=(7+-√(49-40))/2", "x=(7±√(49-40))/2"}, {"x=(7+-3)/2", "x=(7±3)/2"},
      {"x=5 ∨ x=2", "x=5 ∨ x=2"},     {"x^2-9 != 0", "x^2-9 ≠ 0"},               {"x!=+-3", "x≠±3"},
      {"x^2-6x+4=0", "x^2-6x+4=0"},   {"x=3+-√5", "x=3±√5"},                     {"4!=24", "4! = 24"},
      {"5!=120", "5! = 120"}};
  std::vector<LineIn> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = i % block.size();
    const std::string text = typed ? block[at].first : block[at].second;
    out.push_back(at == 0 || at == 4 || at == 6 || at == 8 ? written(text) : joined(text));
  }
  return out;
}

// Set when a page in doubt was marked otherwise than its twin: the program
// then fails.
bool twins_differ = false;

// Each line's verdict, and its code when it is not marked.
std::vector<std::string> verdicts(const json::Value& marked) {
  std::vector<std::string> said;
  for (const json::Value& mark : marked["lines"]) {
    std::string verdict = mark["verdict"].get<std::string>();
    if (mark.contains("code") && mark["code"].is_string()) verdict += ":" + mark["code"].get<std::string>();
    said.push_back(std::move(verdict));
  }
  return said;
}

json::Value lines_args(const std::vector<LineIn>& lines, std::size_t count) {
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < count && i < lines.size(); ++i)
    list.push_back({{"text", lines[i].text}, {"joined", lines[i].joined}});
  return {{"lines", list}, {"notation", "en"}};
}

void BM_DoubtPage(benchmark::State& state) {
  const std::int64_t kind = state.range(0);
  const bool typed = kind == 1 || kind == 2;
  const auto count = static_cast<std::size_t>(state.range(1));
  state.SetLabel(typed ? "typed" : "with the signs");
  const std::vector<LineIn> lines = doubt_page(kind, count);
  double last_ms = 0;
  double live_ms = 0;
  double questions = 0;
  double instructions = 0;
  for (auto _ : state) {
    {
      Opened live;
      for (std::size_t k = 1; k <= count; ++k) {
        const auto start = std::chrono::steady_clock::now();
        service::Answer answer = live.app->run("mark_lines", lines_args(lines, k));
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!answer) return state.SkipWithError(answer.error().code.c_str());
        live_ms += took;
        if (k == count) last_ms += took;
      }
    }
    Opened kept;
    bench::instructions::border();
    const auto start = std::chrono::steady_clock::now();
    service::Answer answer = kept.app->run("mark_lines", lines_args(lines, count));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench::instructions::border();
    if (!answer) return state.SkipWithError(answer.error().code.c_str());
    if (const std::optional<std::uint64_t> counted = bench::instructions::last_call())
      instructions += static_cast<double>(*counted);
    if (typed) {
      // The twin, untimed (the iteration's time is the kept marking's alone).
      Opened twin_service;
      service::Answer twin = twin_service.app->run("mark_lines", lines_args(doubt_page(kind == 1 ? 0 : 3, count), count));
      if (!twin) return state.SkipWithError(twin.error().code.c_str());
      const std::vector<std::string> mine = verdicts(*answer);
      const std::vector<std::string> its = verdicts(*twin);
      for (std::size_t at = 0; at < mine.size() || at < its.size(); ++at) {
        const std::string a = at < mine.size() ? mine[at] : "none";
        const std::string b = at < its.size() ? its[at] : "none";
        if (a == b) continue;
        twins_differ = true;
        const std::string said = "line " + std::to_string(at + 1) + " is " + a + ", its twin's " + b;
        std::fprintf(stderr, "BM_DoubtPage/%lld/%zu: %s\n", static_cast<long long>(kind), count, said.c_str());
        return state.SkipWithError(said.c_str());
      }
    }
    questions += static_cast<double>((*answer)["questions"].get<std::uint64_t>());
    state.SetIterationTime(took);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["last_ms"] = last_ms / runs;
  state.counters["live_ms"] = live_ms / runs;
  state.counters["questions"] = questions / runs;
  if (instructions > 0) state.counters["kept_instructions"] = instructions / runs;
}

// Every kind at 5, 10 and 20 lines.
void exercises(benchmark::internal::Benchmark* b) {
  for (std::size_t kind = 0; kind < kinds().size(); ++kind)
    for (const std::int64_t lines : {5, 10, 20}) b->Args({static_cast<std::int64_t>(kind), lines});
}

// Every kind at 20 lines.
void long_exercises(benchmark::internal::Benchmark* b) {
  for (std::size_t kind = 0; kind < kinds().size(); ++kind) b->Args({static_cast<std::int64_t>(kind), 20});
}

BENCHMARK(BM_MarkLines)->Apply(exercises)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MarkLinesGrowth)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DirectQuestions)->Apply(exercises)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuestionsAsCommands)->Apply(exercises)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DoubtPage)
    ->ArgsProduct({{1, 0, 2, 3}, {10, 20, 30, 40}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_PageParts)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MarkingByCommand)->Apply(long_exercises)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lumaro

// With --cold-marking=<kind>,<lines> the program is the new process of one
// cold marking; otherwise it runs the benchmarks.
int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with(lumaro::kColdMarking))
    return lumaro::mark_once(std::string_view(argv[1]).substr(lumaro::kColdMarking.size()));
  const int status = lumaro::bench::run(argc, argv);
  if (lumaro::twins_differ) {
    std::fprintf(stderr, "marker_bench: a page in doubt was marked otherwise than its twin\n");
    return 1;
  }
  return status;
}
