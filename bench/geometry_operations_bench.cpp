// The function operations of "run_math_operation" through the application
// service, beside the same engine calls made directly: what the service adds
// to an operation on a real-function item.
//
// A notebook holds one shared group (a = 2) and two real functions read in
// it, f(x) = x² − a and h(x) = 2x + 1, stored as the notebook's current
// document. "Service" runs the command on the benchmark thread as the command
// runner does (AppService::run): the routing, the geometry snapshot read from
// the store, a computation permit, the hand-over to a blocking worker, the
// captured view of everything the operation read, the inputs read from the
// request, the envelope and its size check. "Direct" makes only the engine
// calls of that operation on the declaration and symbol values resolved once
// beforehand, with the inputs already read: the sampler, the analysis, the
// declared value at each exact input, the inverse, the level roots. The goal
// is that the service adds at most half again. Each timed run forgets the
// answers the service keeps for equal requests, so that it computes;
// "AllServiceRepeated" asks the seven again and is answered from that cache.
// Nothing is written between the timed runs, so every run takes the snapshot
// the store kept and the view captured from it before, as a learner's next
// question on an unchanged notebook does; "AllServiceAfterWrite" writes to
// the store before each round of seven (untimed), and
// "AllReadAndDirectAfterWrite" makes the same write, then the reads of the
// notebook that round needs and the seven engine calls.
// "AllService" and "AllDirect" run the seven in turn; "Road" is a command that reaches the runner and
// stops at the store, "Snapshot" the store's read alone, "OnSnapshot" the
// operation on a snapshot already read (captured view, inputs, engine,
// envelope), "Capture" the captured view alone.
//
// After the benchmarks, each operation through the service is timed against
// its direct call alike, case by case (--rounds=N rounds, 300 by default; the
// sides alternate, each call after the same untimed forgetting of the kept
// answers): once with a write to the notebook before each call of either
// side, once with the write made to another notebook of the folder instead,
// once with nothing written. Each operation's medians and ratio are printed,
// with the median and the worst ratio over the seven and the load. The
// service's answer of every round is set beside the direct call's (the
// envelope's result, or the exact values in it, against the engine's answer
// written as JSON): any that differs fails the program, naming the case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/versions.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "bench/support/timing.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/properties.hpp"
#include "core/functions/sampling.hpp"
#include "core/json/record.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/kept.hpp"
#include "bench/support/main.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using functions::FunctionSpec;
using functions::expression::Bindings;
using functions::expression::Expr;
namespace fg = foundation::geometry;

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

Expr read(const std::string& text, const std::string& argument) {
  core::Result<Expr> parsed = functions::parser::parse(text);
  if (!parsed) std::abort();
  Bindings names;
  for (const std::string& symbol : parsed->symbols())
    names.emplace(symbol, Expr::symbol(symbol == "x" ? argument : "g:" + symbol));
  return parsed->substitute(names);
}

// A service over a fresh data folder with the group and the two functions in
// the current document, and their declarations resolved as the operations
// resolve them.
struct Notebook {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string id;
  // Another notebook of the same folder, for the writes made elsewhere.
  std::string other;
  std::map<std::string, fg::ResolvedFunction> resolved;

  Notebook() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    auto created = app->run("create_notebook", {{"commandId", "create"}, {"title", "Bench"}, {"notation", "en"}});
    if (!created) std::abort();
    id = (*created)["notebook"]["id"].get<std::string>();
    auto elsewhere = app->run("create_notebook", {{"commandId", "create-other"}, {"title", "Other"}, {"notation", "en"}});
    if (!elsewhere) std::abort();
    other = (*elsewhere)["notebook"]["id"].get<std::string>();
    seed();
    auto guard = app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->geometry_snapshot({{"notebookId", id}});
    if (!snapshot) std::abort();
    algebra::Budget budget = algebra::Budget::default_();
    for (const foundation::Item& item : snapshot->items) {
      auto function = fg::resolved_function(*snapshot, item, budget);
      if (!function) std::abort();
      resolved.emplace(item.item_id, std::move(*function));
    }
  }
  ~Notebook() { app.reset(); }

  void seed() {
    json::Value args = {{"commandId", "seed"}, {"notebookId", id}, {"expectedRevision", 1}, {"payload", json::Value::object()}};
    auto guard = app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->foundation_snapshot(args);
    if (!snapshot) std::abort();
    foundation::Prepared prepared;
    auto document = foundation::materialize(*snapshot, prepared);
    if (!document) std::abort();

    foundation::Context context;
    context.id = "gc-1";
    context.notebook_id = id;
    context.scope_id = "g";
    context.symbols.push_back(scalar::Symbol{"g:a", "a", "scalar"});
    context.given_values.push_back(
        json::Value{{"sources", json::Value::array()}, {"symbolId", "g:a"}, {"value", json::to_value(read("2", ""))}});
    foundation::connected::Scope scope;
    scope.id = "g-1";
    scope.scope_id = "g";
    scope.notebook_id = id;
    scope.title = "Shared a";
    scope.context_version_id = context.id;
    for (const auto& [name, body] : {std::pair{"f", "x^2 - a"}, std::pair{"h", "2*x + 1"}}) {
      FunctionSpec spec;
      spec.name = name;
      spec.argument = std::string(name) + ":argument:x";
      spec.body = read(body, spec.argument);
      spec.domain = functions::domain::RealDomain::all();
      spec.codomain = functions::domain::RealDomain::all();
      json::Value meaning = json::to_value(spec);
      meaning["scopeRef"] = json::to_value(scope.reference());
      meaning["measurement"] = nullptr;
      foundation::Item item;
      item.id = std::string(name) + "-1";
      item.notebook_id = id;
      item.item_id = name;
      item.authored_text = std::string(name) + "(x)";
      item.scope_id = "g";
      item.meaning = json::Value{{"family", fg::function_family()}, {"payload", std::move(meaning)}};
      document->items.push_back(item.reference());
      prepared.items.push_back(std::move(item));
    }
    foundation::connected::publish(*snapshot, prepared, *document, std::move(scope), std::move(context));
    prepared.document = std::move(*document);
    if (!(*guard)->apply_foundation("accept_function_specification", std::move(args), std::move(prepared)))
      std::abort();
  }

  json::Value request(const std::string& item, const std::string& operation, json::Value more = json::Value::object()) {
    more["notebookId"] = id;
    more["requestId"] = "bench";
    more["profile"] = "functions-geometry";
    more["item"] = {{"itemId", item}, {"versionId", item + "-1"}};
    more["operation"] = operation;
    return more;
  }
};

Notebook& notebook() {
  static Notebook& shared = bench::keep(std::make_unique<Notebook>());
  return shared;
}

// An equal request is answered from the service's result cache: the runs
// timed as computations forget the kept answers first.
void forget_answers(Notebook& book) {
  if (auto kept = book.app->result_cache()->lock()) (*kept)->clear();
}

// Each operation once: its request, the engine calls it stands for, and how
// the two answers are set beside each other: `written`, the last direct
// call's answer as JSON, against `served`, the part of the service's
// envelope that answer stands for (its "result", or the exact values in it).
struct Operation {
  const char* name;
  std::string item;
  json::Value arguments;
  void (*direct)(const fg::ResolvedFunction& function, algebra::Budget& budget);
  json::Value (*written)();
  json::Value (*served)(const json::Value& envelope);
};

// The last answer of operation N's direct call, kept for the comparison with
// the service's: assigning it costs the call what dropping it did.
template <int N, class T>
std::optional<T>& last() {
  static std::optional<T>& kept = bench::keep(std::make_unique<std::optional<T>>());
  return kept;
}

template <int N, class T>
void kept(core::Result<T> result) {
  if (!result) std::abort();
  last<N, T>() = std::move(*result);
}

template <int N, class T>
json::Value written() {
  return last<N, T>() ? json::to_value(*last<N, T>()) : json::Value();
}

json::Value result_of(const json::Value& envelope) {
  return envelope.is_object() ? envelope.value("result", json::Value()) : json::Value();
}

// The exact value of a value record ({"status", "value": {"exact", ...}}).
json::Value exact_of(const json::Value& record) {
  if (!record.is_object() || !record.contains("value") || !record["value"].is_object()) return json::Value();
  return record["value"].value("exact", json::Value());
}

const std::vector<Expr>& table_rows() {
  static const std::vector<Expr>& rows = bench::keep(std::make_unique<std::vector<Expr>>(std::vector<Expr>{
      read("0", ""), read("1", ""), read("2", ""), read("3", ""), read("1/2", ""), read("-3", "")}));
  return rows;
}

// The table's rows, each kept as its own slot.
using TableValues = std::vector<std::optional<Expr>>;
TableValues& table_values() {
  static TableValues& kept = bench::keep(std::make_unique<TableValues>(table_rows().size()));
  return kept;
}

using functions::properties::FunctionAnalysis;
using functions::sampling::Plot;

const std::vector<Operation>& operations() {
  static const std::vector<Operation> table = {
      {"plot", "f", json::Value::object(),
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         kept<0>(functions::sampling::sample(f.specification, f.environment, {-6, 6, -4, 4}, budget));
       },
       written<0, Plot>, result_of},
      {"table", "f", {{"rows", {"0", "1", "2", "3", "1/2", "-3"}}},
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         const std::vector<Expr>& rows = table_rows();
         for (std::size_t i = 0; i < rows.size(); ++i) {
           core::Result<Expr> value = f.specification.value(rows[i], f.environment, budget);
           if (!value) std::abort();
           table_values()[i] = std::move(*value);
         }
       },
       [] {
         json::Value out = json::Value::array();
         for (const std::optional<Expr>& value : table_values())
           out.push_back(value ? json::to_value(*value) : json::Value());
         return out;
       },
       [](const json::Value& envelope) {
         const json::Value result = result_of(envelope);
         json::Value out = json::Value::array();
         if (result.is_object() && result.contains("rows") && result["rows"].is_array())
           for (const json::Value& row : result["rows"]) out.push_back(exact_of(row));
         return out;
       }},
      {"range", "f", json::Value::object(),
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         kept<2>(functions::properties::analyse(f.specification, f.environment, budget));
       },
       written<2, FunctionAnalysis>, result_of},
      {"analyse", "h", json::Value::object(),
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         kept<3>(functions::properties::analyse(f.specification, f.environment, budget));
       },
       written<3, FunctionAnalysis>, result_of},
      {"evaluate", "f", {{"input", "3"}},
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         static const Expr input = read("3", "");
         kept<4>(f.specification.value(input, f.environment, budget));
       },
       written<4, Expr>, [](const json::Value& envelope) { return exact_of(result_of(envelope)); }},
      {"inverse", "h", {{"ontoDeclaredCodomain", true}},
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         kept<5>(functions::properties::inverse(f.specification, f.environment, true, budget));
       },
       written<5, FunctionSpec>,
       [](const json::Value& envelope) {
         const json::Value result = result_of(envelope);
         return result.is_object() ? result.value("specification", json::Value()) : json::Value();
       }},
      {"levelRoots", "f", {{"level", "2"}, {"window", "[-5, 5]"}},
       [](const fg::ResolvedFunction& f, algebra::Budget& budget) {
         static const Expr level = read("2", "");
         static const functions::domain::RealDomain window = [] {
           algebra::Budget parse = algebra::Budget::default_();
           return *functions::domain::RealDomain::parse("[-5, 5]", parse);
         }();
         kept<6>(functions::properties::level_roots(f.specification, f.environment, level, window, budget));
       },
       [] { return last<6, json::Value>() ? *last<6, json::Value>() : json::Value(); },
       // The service adds the values' display records beside the roots.
       [](const json::Value& envelope) {
         json::Value result = result_of(envelope);
         if (result.is_object()) result.erase("formattedValues");
         return result;
       }},
  };
  return table;
}

void BM_Service(benchmark::State& state) {
  Notebook& book = notebook();
  const Operation& operation = operations()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(operation.name);
  const json::Value args = book.request(operation.item, operation.name, operation.arguments);
  for (auto _ : state) {
    forget_answers(book);
    service::Answer answer = book.app->run("run_math_operation", args);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Direct(benchmark::State& state) {
  Notebook& book = notebook();
  const Operation& operation = operations()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(operation.name);
  const fg::ResolvedFunction& function = book.resolved.at(operation.item);
  for (auto _ : state) {
    algebra::Budget budget = algebra::Budget::default_();
    operation.direct(function, budget);
  }
}

// A row of the notebook rewritten as it was: a write the store counts.
void touch(Notebook& book, const std::string& notebook) {
  auto guard = book.app->store();
  if (!guard || !(*guard)->connection().execute("UPDATE notebooks SET title = title WHERE id = ?1", {notebook}))
    std::abort();
}
void touch(Notebook& book) { touch(book, book.id); }

// All seven operations in turn, as a learner's session runs them. With
// `after_write`, a write (untimed) before each round, as a learner's
// questions on an item just edited: the round's first question on each item
// reads the notebook from the store and captures its view, and the questions
// after it on the same item take the snapshot and the view kept for it.
void all_through_the_service(benchmark::State& state, bool after_write) {
  Notebook& book = notebook();
  std::vector<json::Value> requests;
  for (const Operation& operation : operations())
    requests.push_back(book.request(operation.item, operation.name, operation.arguments));
  for (auto _ : state) {
    if (after_write) {
      state.PauseTiming();
      touch(book);
      state.ResumeTiming();
    }
    for (const json::Value& args : requests) {
      forget_answers(book);
      service::Answer answer = book.app->run("run_math_operation", args);
      if (!answer) std::abort();
      benchmark::DoNotOptimize(answer);
    }
  }
}

void BM_AllService(benchmark::State& state) { all_through_the_service(state, false); }
void BM_AllServiceAfterWrite(benchmark::State& state) { all_through_the_service(state, true); }

// The same seven asked again: each answered from the result cache (a capture,
// the key text and a copy of the kept answer).
void BM_AllServiceRepeated(benchmark::State& state) {
  Notebook& book = notebook();
  std::vector<json::Value> requests;
  for (const Operation& operation : operations())
    requests.push_back(book.request(operation.item, operation.name, operation.arguments));
  for (const json::Value& args : requests)
    if (!book.app->run("run_math_operation", args)) std::abort();
  for (auto _ : state) {
    for (const json::Value& args : requests) {
      service::Answer answer = book.app->run("run_math_operation", args);
      if (!answer) std::abort();
      benchmark::DoNotOptimize(answer);
    }
  }
}

void BM_AllDirect(benchmark::State& state) {
  Notebook& book = notebook();
  for (auto _ : state) {
    for (const Operation& operation : operations()) {
      algebra::Budget budget = algebra::Budget::default_();
      operation.direct(book.resolved.at(operation.item), budget);
    }
  }
}

// The work a round after a write cannot do without: the same write as
// "AllServiceAfterWrite" (untimed), the notebook read from the store as the
// round's first question on each item reads it, and the seven engine calls.
// "AllServiceAfterWrite" against it is what the command's road adds there.
void BM_AllReadAndDirectAfterWrite(benchmark::State& state) {
  Notebook& book = notebook();
  std::vector<json::Value> first_on_item;
  std::vector<std::string> items;
  for (const Operation& operation : operations())
    if (std::ranges::find(items, operation.item) == items.end()) {
      items.push_back(operation.item);
      first_on_item.push_back(book.request(operation.item, operation.name, operation.arguments));
    }
  for (auto _ : state) {
    state.PauseTiming();
    touch(book);
    state.ResumeTiming();
    for (const json::Value& args : first_on_item) {
      auto guard = book.app->store();
      if (!guard) std::abort();
      auto snapshot = (*guard)->read_geometry_snapshot(args, nullptr);
      if (!snapshot) std::abort();
      benchmark::DoNotOptimize(snapshot);
    }
    for (const Operation& operation : operations()) {
      algebra::Budget budget = algebra::Budget::default_();
      operation.direct(book.resolved.at(operation.item), budget);
    }
  }
}


// Where the service's share goes, for one operation: the geometry snapshot
// read from the store, and the operation on a snapshot already read (the
// captured view, the inputs, the engine, the envelope and its size check).
void BM_Snapshot(benchmark::State& state) {
  Notebook& book = notebook();
  const json::Value args = book.request("f", "evaluate", {{"input", "3"}});
  for (auto _ : state) {
    auto guard = book.app->store();
    if (!guard) std::abort();
    auto snapshot = (*guard)->geometry_snapshot(args);
    if (!snapshot) std::abort();
    benchmark::DoNotOptimize(snapshot);
  }
}

void BM_OnSnapshot(benchmark::State& state) {
  Notebook& book = notebook();
  const Operation& operation = operations()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(operation.name);
  const json::Value args = book.request(operation.item, operation.name, operation.arguments);
  auto guard = book.app->store();
  if (!guard) std::abort();
  const auto snapshot = (*guard)->geometry_snapshot(args);
  if (!snapshot) std::abort();
  for (auto _ : state) {
    algebra::Budget budget = algebra::Budget::default_();
    auto answer = fg::operations::operation(*snapshot, args, budget);
    if (!answer) std::abort();
    benchmark::DoNotOptimize(answer);
  }
}

void BM_Capture(benchmark::State& state) {
  Notebook& book = notebook();
  const json::Value args = book.request("f", "evaluate", {{"input", "3"}});
  auto guard = book.app->store();
  if (!guard) std::abort();
  const auto snapshot = (*guard)->geometry_snapshot(args);
  if (!snapshot) std::abort();
  for (auto _ : state) {
    algebra::Budget budget = algebra::Budget::default_();
    auto view = fg::operations::capture(*snapshot, args, budget);
    if (!view) std::abort();
    benchmark::DoNotOptimize(view);
  }
}

// The command's road alone: routed to the geometry runner, which finds no
// such notebook in the store and answers at once.
void BM_Road(benchmark::State& state) {
  Notebook& book = notebook();
  const json::Value args = {{"profile", "functions-geometry"}, {"notebookId", "none"}, {"requestId", "bench"}};
  for (auto _ : state) {
    service::Answer answer = book.app->run("run_math_operation", args);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Road)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Service)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllService)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllServiceAfterWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllServiceRepeated)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllReadAndDirectAfterWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnSnapshot)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);

// Each operation through the service against its direct call, timed alike,
// the two answers of every round set beside each other (untimed). False,
// after naming the first that differs, when any does.
bool compare(int rounds) {
  Notebook& book = notebook();
  bench::Comparison answers("direct call");
  // What is written before each call: this notebook, another one, nothing.
  enum class Written { kHere, kElsewhere, kNothing };
  for (const Written written : {Written::kHere, Written::kElsewhere, Written::kNothing}) {
    std::vector<bench::Paired> cases;
    const std::string part = written == Written::kHere        ? " (after a write)"
                             : written == Written::kElsewhere ? " (after a write to another notebook)"
                                                              : " (nothing written)";
    for (const Operation& operation : operations()) {
      const auto args = std::make_shared<const json::Value>(book.request(operation.item, operation.name, operation.arguments));
      const fg::ResolvedFunction* function = &book.resolved.at(operation.item);
      const auto direct = operation.direct;
      const auto served = std::make_shared<json::Value>();
      cases.push_back({operation.name,
                       [&book, written] {
                         forget_answers(book);
                         if (written == Written::kHere) touch(book);
                         if (written == Written::kElsewhere) touch(book, book.other);
                       },
                       [&book, args, served] {
                         service::Answer answer = book.app->run("run_math_operation", *args);
                         if (!answer) std::abort();
                         *served = std::move(*answer);
                       },
                       [function, direct] {
                         algebra::Budget budget = algebra::Budget::default_();
                         direct(*function, budget);
                       },
                       [&answers, &operation, served, item = operation.name + part] {
                         answers.same_value(item, operation.served(*served), operation.written());
                       }});
    }
    bench::print_paired(written == Written::kHere ? "Each operation through the service, after a write, against its direct call"
                        : written == Written::kElsewhere
                            ? "Each operation through the service, after a write to another notebook, against its direct call"
                            : "Each operation through the service, nothing written, against its direct call",
                        "service", "direct", cases, rounds);
  }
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
