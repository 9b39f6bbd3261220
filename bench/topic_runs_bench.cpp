// The counting, integer and sequence operations of "run_math_operation"
// through the application service, beside the same operations called
// directly: what the service's topic runs add to a calculation on an item.
//
// Each topic has a notebook of its own, made through the commands a learner's
// page sends (a counting investigation of three-letter codes from ten
// letters; the pair a = 84, b = 36; the recurrence b₀ = 1, bₙ₊₁ = 2bₙ).
// "Service" runs the command as the command runner does (AppService::run): the
// routing, the notebook's snapshot, the run key, the computation permit, the
// captured view, the key of the result cache and the copy of the answer it
// keeps. Before each timed run (untimed) it forgets the kept answers, so that
// the run computes, and writes to the store (a row of the notebook rewritten
// as it was), so that the run reads its snapshot from SQLite as a learner's
// question does after the page has saved anything; without that write the
// store would hand each run the snapshot it read for the run before.
// "ServiceOtherWritten" writes to another notebook of the folder instead,
// which leaves the kept snapshot of the run's own notebook as it was.
// "ServiceUnchanged" leaves the write out: a learner's next question on a
// notebook nothing was written to. "Cached" asks again and is answered from
// that cache: a counting page asked a second time, as a learner paging back
// meets it; nothing is written in between, so the run knows the answer's key
// without reading its snapshot. "CachedAfterWrite" writes to the store before
// each ask (untimed): the run reads its snapshot and makes the key again, and
// finds the kept answer under it. "Direct" calls the topic's operation (what
// the command's worker computes: the captured inputs, the engine and the
// answer's record) on a snapshot read once beforehand, after the same untimed
// write as "Service" (which leaves the processor's caches as it leaves them
// for the service's run); "DirectUnchanged" without the write.
// "ReadAndDirectAfterWrite" makes that write too, then reads the notebook
// from the store as the run reads it and calls the operation on that snapshot
// (both timed): the work a first question after a write cannot do without,
// so that "Service" against it is what the command's road adds there. Each
// benchmark's label names the operation.
//
// After the benchmarks, the service and the direct call are timed alike case
// by case (the same untimed forgetting and write before each call of either
// side, the two sides alternating, --rounds=N rounds, 300 by default): each
// case's medians, their ratio, the median ratio and the worst, with the load;
// and the same with the write made to the folder's other notebook. The
// service's answer of every round is set beside the direct call's: any that
// differs fails the program, naming the case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/kept.hpp"
#include "bench/support/main.hpp"
#include "bench/support/timing.hpp"
#include "core/budget/budget.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

using Operation = app::Result<json::Value> (*)(const foundation::Snapshot&, const json::Value&, algebra::Budget&);

// A service over a fresh data folder with one notebook.
struct Book {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string id;
  // Another notebook of the same folder, written to by "ServiceOtherWritten".
  std::string other;

  Book() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    id = ok("create_notebook", {{"commandId", "create"}, {"title", "Bench"}, {"notation", "en"}})["notebook"]["id"];
    other = ok("create_notebook", {{"commandId", "create-other"}, {"title", "Other"}, {"notation", "en"}})["notebook"]["id"];
  }
  ~Book() { app.reset(); }

  json::Value ok(const std::string& name, json::Value args) {
    service::Answer answer = app->run(name, std::move(args));
    if (!answer) std::abort();
    return std::move(*answer);
  }

  // The item the accepted change put first in the current document.
  json::Value accepted(const std::string& command, json::Value payload) {
    const json::Value changed = ok(command, {{"commandId", "accept"},
                                             {"notebookId", id},
                                             {"expectedRevision", 1},
                                             {"payload", std::move(payload)}});
    const json::Value& item = changed["changes"]["mathDocument"]["document"]["items"][0];
    return {{"itemId", item["itemId"]}, {"versionId", item["versionId"]}};
  }

  void forget_answers() {
    if (auto kept = app->result_cache()->lock()) (*kept)->clear();
  }
};

struct Topic {
  std::unique_ptr<Book> book;
  Operation operation;
  // Each request with its label.
  std::vector<std::pair<std::string, json::Value>> requests;
};

json::Value request(const Book& book, const json::Value& item, std::string_view profile, json::Value more) {
  more["notebookId"] = book.id;
  more["requestId"] = "bench";
  more["profile"] = profile;
  more["item"] = item;
  return more;
}

Topic counting() {
  Topic topic{std::make_unique<Book>(), foundation::counting::operation, {}};
  json::Value members = json::Value::array();
  for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
    members.push_back({{"id", std::string(1, static_cast<char>(letter[0] + 32))}, {"label", letter}});
  const json::Value specification = {
      {"kind", "countingInvestigation"},
      {"name", "Codes"},
      {"parameters", {{{"id", "k"}, {"name", "k"}}}},
      {"pools", {{{"kind", "named"}, {"id", "p"}, {"name", "Letters"}, {"members", members}}}},
      {"root",
       {{"kind", "draw"},
        {"id", "w"},
        {"poolId", "p"},
        {"length", {{"kind", "parameter"}, {"parameterId", "k"}}},
        {"order", "ordered"},
        {"repetition", "forbidden"}}}};
  const json::Value item = topic.book->accepted(
      "accept_counting",
      {{"baseDocumentId", nullptr},
       {"specification", specification},
       {"bindings", {{{"parameterId", "k"}, {"binding", {{"kind", "local"}, {"value", "3"}}}, {"sources", json::Value::array()}}}},
       {"text", "Three-letter codes"},
       {"mappingConfirmed", true}});
  const std::string_view profile = "finite-counting-v1";
  topic.requests = {
      {"count", request(*topic.book, item, profile, {{"operation", "counting_count"}})},
      {"page of 20", request(*topic.book, item, profile, {{"operation", "counting_outcomes"}, {"nodeId", "w"}, {"count", 20}})},
  };
  return topic;
}

Topic integers() {
  Topic topic{std::make_unique<Book>(), foundation::integers::operation, {}};
  const json::Value item = topic.book->accepted(
      "accept_integer", {{"baseDocumentId", nullptr}, {"text", "a = 84, b = 36"}, {"name", "Pair"}, {"mappingConfirmed", true}});
  const json::Value read =
      topic.book->ok("read_math_item", {{"notebookId", topic.book->id}, {"versionId", item["versionId"]}});
  const json::Value a = read["specification"]["inputs"][0]["id"];
  const json::Value b = read["specification"]["inputs"][1]["id"];
  const std::string_view profile = "integer-number-theory-v1";
  topic.requests = {
      {"euclid", request(*topic.book, item, profile, {{"operation", "integer_euclid"}, {"a", a}, {"b", b}})},
      {"primality", request(*topic.book, item, profile, {{"operation", "integer_primality"}, {"n", a}})},
      {"factorisation", request(*topic.book, item, profile, {{"operation", "integer_factorisation"}, {"n", a}})},
      {"divisors", request(*topic.book, item, profile, {{"operation", "integer_divisors"}, {"n", b}, {"count", 3}})},
  };
  return topic;
}

Topic sequences() {
  Topic topic{std::make_unique<Book>(), foundation::sequences::operation, {}};
  const json::Value item = topic.book->accepted("accept_sequence", {{"first", 0},
                                                                    {"last", nullptr},
                                                                    {"name", "b"},
                                                                    {"index", "n"},
                                                                    {"mode", "recurrence"},
                                                                    {"text", "b_0 = 1; b_{n+1} = q b_n"},
                                                                    {"parameters", {{{"name", "q"}, {"value", "2"}}}},
                                                                    {"baseDocumentId", nullptr},
                                                                    {"mappingConfirmed", true}});
  const std::string_view profile = "rational-sequences-v1";
  topic.requests = {
      {"term", request(*topic.book, item, profile, {{"operation", "sequence_term"}, {"index", 5}})},
      {"terms 20", request(*topic.book, item, profile, {{"operation", "sequence_terms"}, {"fromIndex", 1}, {"count", 20}})},
      {"sum", request(*topic.book, item, profile, {{"operation", "sequence_sum"}, {"from", 1}, {"count", 4}})},
  };
  return topic;
}

// The topics, made once: 0 counting, 1 integers, 2 sequences.
Topic& topic(std::int64_t which) {
  static std::vector<Topic>& topics = bench::keep(std::make_unique<std::vector<Topic>>([] {
    std::vector<Topic> made;
    made.push_back(counting());
    made.push_back(integers());
    made.push_back(sequences());
    return made;
  }()));
  return topics[static_cast<std::size_t>(which)];
}

const char* const kTopicNames[] = {"counting", "integers", "sequences"};

const std::pair<std::string, json::Value>& asked(benchmark::State& state, Topic& chosen) {
  const auto& request = chosen.requests.at(static_cast<std::size_t>(state.range(1)));
  state.SetLabel(std::string(kTopicNames[state.range(0)]) + " " + request.first);
  return request;
}

void BM_ServiceUnchanged(benchmark::State& state) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  for (auto _ : state) {
    chosen.book->forget_answers();
    service::Answer answer = chosen.book->app->run("run_math_operation", args);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

// A row of the notebook rewritten as it was: a write the store counts.
void touch(Book& book, const std::string& notebook) {
  auto guard = book.app->store();
  if (!guard || !(*guard)->connection().execute("UPDATE notebooks SET title = title WHERE id = ?1", {notebook}))
    std::abort();
}
void touch(Book& book) { touch(book, book.id); }

// The run after a write to the notebook it asks in (`other` false) or to
// the folder's other notebook: what the learner's question costs when the
// page saved that notebook meanwhile.
void time_after_a_write(benchmark::State& state, bool other) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  for (auto _ : state) {
    state.PauseTiming();
    chosen.book->forget_answers();
    touch(*chosen.book, other ? chosen.book->other : chosen.book->id);
    state.ResumeTiming();
    service::Answer answer = chosen.book->app->run("run_math_operation", args);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ServiceOtherWritten(benchmark::State& state) { time_after_a_write(state, true); }
void BM_Service(benchmark::State& state) { time_after_a_write(state, false); }

void BM_Cached(benchmark::State& state) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  if (!chosen.book->app->run("run_math_operation", args)) std::abort();
  for (auto _ : state) {
    service::Answer answer = chosen.book->app->run("run_math_operation", args);
    if (!answer) std::abort();
    benchmark::DoNotOptimize(answer);
  }
}

void BM_CachedAfterWrite(benchmark::State& state) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  if (!chosen.book->app->run("run_math_operation", args)) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    touch(*chosen.book);
    state.ResumeTiming();
    service::Answer answer = chosen.book->app->run("run_math_operation", args);
    if (!answer) std::abort();
    benchmark::DoNotOptimize(answer);
  }
}

// How a direct call comes by its snapshot.
enum class DirectRead {
  // Read once beforehand, nothing written between the calls.
  kOnce,
  // Read once beforehand; the same write before each call (untimed) as
  // "Service" makes, which leaves the processor's caches as it
  // leaves them for the service's run.
  kOnceAfterWrite,
  // The same write before each call, then the notebook read from the store
  // as a run reads it (timed): the work of a first question after a write
  // without the command's road, so that what the service adds to that work
  // shows apart from the read the question needs.
  kReadAfterWrite,
};

void direct_calls(benchmark::State& state, DirectRead read) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  const auto snapshot = [&] {
    auto guard = chosen.book->app->store();
    if (!guard) std::abort();
    return (*guard)->foundation_snapshot(args);
  }();
  if (!snapshot) std::abort();
  for (auto _ : state) {
    if (read != DirectRead::kOnce) {
      state.PauseTiming();
      touch(*chosen.book);
      state.ResumeTiming();
    }
    std::optional<app::Result<foundation::Snapshot>> fresh;
    if (read == DirectRead::kReadAfterWrite) {
      auto guard = chosen.book->app->store();
      if (!guard) std::abort();
      fresh.emplace((*guard)->read_foundation_snapshot(args, nullptr));
      if (!*fresh) std::abort();
    }
    algebra::Budget budget = algebra::Budget::default_();
    auto answer = chosen.operation(fresh ? **fresh : *snapshot, args, budget);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Direct(benchmark::State& state) { direct_calls(state, DirectRead::kOnceAfterWrite); }
void BM_DirectUnchanged(benchmark::State& state) { direct_calls(state, DirectRead::kOnce); }
void BM_ReadAndDirectAfterWrite(benchmark::State& state) { direct_calls(state, DirectRead::kReadAfterWrite); }

// The store's snapshot read alone, as each run takes it.
void BM_Snapshot(benchmark::State& state) {
  Topic& chosen = topic(state.range(0));
  const json::Value& args = asked(state, chosen).second;
  for (auto _ : state) {
    auto guard = chosen.book->app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->foundation_snapshot(args);
    if (!snapshot) std::abort();
    benchmark::DoNotOptimize(snapshot);
  }
}

// The same read of the sequence notebook once its current ink lists 1,000
// strokes, as a page of handwriting's does: the record is rewritten in the
// store as the ink commands would leave it, on a notebook of its own.
void BM_SnapshotInked(benchmark::State& state) {
  static Topic* inked = [] {
    Topic* made = &bench::keep(std::make_unique<Topic>(sequences()));
    auto guard = made->book->app->store();
    if (!guard) std::abort();
    json::Value ids = json::Value::array();
    for (int i = 0; i < 1000; ++i) ids.push_back("0197a3c4-5d6e-7f80-9a1b-2c3d4e" + std::to_string(100000 + i));
    if (!(*guard)->connection().execute(
            "UPDATE sources SET data=json_set(data,'$.activeStrokeIds',json(?1)) "
            "WHERE id=(SELECT current_source_id FROM notebooks WHERE id=?2)",
            {json::write(ids), made->book->id}))
      std::abort();
    return made;
  }();
  const json::Value& args = asked(state, *inked).second;
  for (auto _ : state) {
    auto guard = inked->book->app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->foundation_snapshot(args);
    if (!snapshot) std::abort();
    benchmark::DoNotOptimize(snapshot);
  }
}

void every_operation(benchmark::internal::Benchmark* b) {
  for (const auto& [which, count] : {std::pair{0, 2}, std::pair{1, 4}, std::pair{2, 3}})
    for (int at = 0; at < count; ++at) b->Args({which, at});
}

BENCHMARK(BM_Service)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServiceOtherWritten)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServiceUnchanged)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cached)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedAfterWrite)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectUnchanged)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDirectAfterWrite)->Apply(every_operation)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snapshot)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotInked)->Args({2, 0})->Unit(benchmark::kMicrosecond);

// Every operation through the service against its direct call, and against
// the notebook's read with the direct call, timed alike after a write; the
// two answers of every round set beside each other (untimed). False, after
// naming the first that differs, when any does.
bool compare(int rounds) {
  bench::Comparison answers("direct call");
  std::vector<bench::Paired> direct;
  std::vector<bench::Paired> read_and_direct;
  std::vector<bench::Paired> other_written;
  for (const auto& [which, count] : {std::pair{0, 2}, std::pair{1, 4}, std::pair{2, 3}})
    for (int at = 0; at < count; ++at) {
      Topic& chosen = topic(which);
      const auto& [label, args] = chosen.requests.at(static_cast<std::size_t>(at));
      const std::string name = std::string(kTopicNames[which]) + " " + label;
      Book* book = chosen.book.get();
      const Operation operation = chosen.operation;
      const json::Value* asked = &args;
      const auto snapshot = std::make_shared<foundation::Snapshot>([&] {
        auto guard = book->app->store();
        if (!guard) std::abort();
        auto read = (*guard)->foundation_snapshot(args);
        if (!read) std::abort();
        return std::move(*read);
      }());
      const auto before = [book] {
        book->forget_answers();
        touch(*book);
      };
      // The last answer of either side, kept for the comparison: assigning it
      // costs the call what dropping it did.
      const auto served = std::make_shared<json::Value>();
      const auto computed = std::make_shared<json::Value>();
      const auto service = [book, asked, served] {
        service::Answer answer = book->app->run("run_math_operation", *asked);
        if (!answer) std::abort();
        *served = std::move(*answer);
      };
      const auto call = [operation, asked, computed](const foundation::Snapshot& on) {
        algebra::Budget budget = algebra::Budget::default_();
        auto answer = operation(on, *asked, budget);
        if (!answer) std::abort();
        *computed = std::move(*answer);
      };
      const auto compared = [&answers, served, computed](std::string item) {
        return [&answers, served, computed, item = std::move(item)] { answers.same_value(item, *served, *computed); };
      };
      direct.push_back(
          {name, before, service, [call, snapshot] { call(*snapshot); }, compared(name + " (after a write)")});
      const auto before_other = [book] {
        book->forget_answers();
        touch(*book, book->other);
      };
      other_written.push_back({name, before_other, service, [call, snapshot] { call(*snapshot); },
                               compared(name + " (after a write to another notebook)")});
      read_and_direct.push_back({name, before, service,
                                 [call, book, asked] {
                                   auto guard = book->app->store();
                                   if (!guard) std::abort();
                                   auto read = (*guard)->read_foundation_snapshot(*asked, nullptr);
                                   if (!read) std::abort();
                                   call(*read);
                                 },
                                 compared(name + " (read and direct call)")});
    }
  bench::print_paired("Through the service, after a write, against the direct call on a snapshot read beforehand",
                      "service", "direct", direct, rounds);
  bench::print_paired("Through the service, after a write, against the notebook's read and the direct call", "service",
                      "read+direct", read_and_direct, rounds);
  bench::print_paired("Through the service, after a write to another notebook, against the direct call", "service",
                      "direct", other_written, rounds);
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  const int status = lumaro::bench::run(
      argc, argv, 300, [](const lumaro::bench::Options& given) { return lumaro::compare(given.rounds); });
  lumaro::bench::release_kept();
  return status;
}
