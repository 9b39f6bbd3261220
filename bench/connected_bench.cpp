// Shared-symbol resolution per second, on one core, beside SymPy doing the
// same substitution its own way.
//
// The group is at the resolver's limits: a chain of 100 scalar definitions
// (d1 := x + 2, dk := d(k-1) + k), the deepest the resolver expands. Two lines
// use it: d100 (302 expansion nodes) and d100 + d99 + d98 + d97 (896 nodes,
// near the 1,024 the resolver allows). The resolver reads the group's members
// from their stored meanings, resolves the line, and the resolved line is
// brought into polynomial form (x + 5051) under a budget of its own; SymPy
// substitutes every definition with subs, outermost first, and simplifies.
// SymPy's outcome is then worth so much at a few exact points, drawn here
// after it answered its round (bench::fresh_points, the seed printed; its own
// substitution into the outcome it kept), and each value is compared here
// with the engine's resolved line at the same point, worked out exactly on
// this side: SymPy is never asked whether the two agree.
//
// Beside the resolver, the same line is timed through the resolution of an
// operation's inputs (which also writes the inputs record: the closure, the
// bindings read, the context) and through the whole "resolve" operation with
// its envelope.
//
// The goal is at least 100 times SymPy's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/connected/operations/resolve.hpp"
#include "app/foundation/connected/operations/resolver.hpp"
#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro {
namespace {

namespace connected = foundation::connected;
using scalar::Expr;

constexpr int kDepth = 100;
// The lines of the group that use the chain, by item id.
struct Use {
  const char* item;
  std::vector<int> uses;
};
const std::vector<Use> kLines = {{"use", {100}}, {"wide", {100, 99, 98, 97}}};

Expr symbol(const std::string& name) { return Expr::Symbol{"g:" + name}; }
Expr number(std::int64_t n) { return Expr::Rational{algebra::rational(n)}; }

foundation::Snapshot group() {
  foundation::Snapshot snapshot;
  connected::Scope scope;
  scope.id = "gv";
  scope.scope_id = "g";
  scope.notebook_id = "n";
  scope.title = "A chain of definitions";
  scope.context_version_id = "c";
  foundation::Context context;
  context.id = "c";
  context.notebook_id = "n";
  context.scope_id = "g";
  auto line = [&](const std::string& item, algebra::Meaning meaning) {
    foundation::Item version;
    version.id = item + "v";
    version.notebook_id = "n";
    version.item_id = item;
    version.scope_id = "g";
    version.meaning = connected::envelope(meaning);
    scope.members.push_back(version.reference());
    snapshot.items.push_back(std::move(version));
  };
  for (int k = 1; k <= kDepth; ++k) {
    const std::string name = "d" + std::to_string(k);
    Expr value = k == 1 ? Expr(Expr::Add{{symbol("x"), number(2)}})
                        : Expr(Expr::Add{{symbol("d" + std::to_string(k - 1)), number(k)}});
    line(name, algebra::Meaning::ScalarDefinition{"g:" + name, std::move(value)});
    scope.bindings.push_back(connected::Binding{"g:" + name, name});
  }
  for (const Use& use : kLines) {
    std::vector<Expr> terms;
    for (int k : use.uses) terms.push_back(symbol("d" + std::to_string(k)));
    line(use.item, algebra::Meaning::Expression{Expr::Add{std::move(terms)}});
  }
  snapshot.connected.scopes.push_back(std::move(scope));
  snapshot.contexts.push_back(std::move(context));
  return snapshot;
}

const foundation::Snapshot& snapshot() {
  static const foundation::Snapshot built = group();
  return built;
}

json::Value request(const std::string& item) {
  return json::Value{{"scope", {{"scopeId", "g"}, {"versionId", "gv"}}},
                     {"item", {{"itemId", item}, {"versionId", item + "v"}}},
                     {"operation", {{"id", "resolve"}, {"version", 1}}}};
}

const json::Value& request() {
  static const json::Value payload = request("use");
  return payload;
}

foundation::ItemRef line_of(const std::string& item) {
  for (const foundation::Item& version : snapshot().items)
    if (version.item_id == item) return version.reference();
  std::abort();
}

// `line` in polynomial form, as LaTeX; empty when it has none within its own
// budget. The polynomial form, as SymPy's simplify gives it, is work of its
// own: the resolution may have used most of its budget.
std::string polynomial(const scalar::Expr& line) {
  auto form_budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(line, form_budget);
  if (!form) return {};
  return algebra::polynomial::Form::latex(*form);
}

// How many points the resolved line is held to SymPy's outcome at, each round.
constexpr std::size_t kPoints = 4;

// The resolved line's exact value at each of `points`, as "p/q" texts; empty
// when it was refused or has no polynomial form.
std::vector<std::string> resolved_values(const foundation::ItemRef& line, const std::vector<bench::Point>& points) {
  const foundation::Snapshot& group = snapshot();
  auto budget = algebra::Budget::default_();
  connected::operations::Resolver resolver(group, group.connected.scopes.front(), group.contexts.front(), budget);
  auto resolved = resolver.meaning(line);
  if (!resolved) return {};
  auto form_budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(std::get<algebra::Meaning::Expression>(*resolved).value, form_budget);
  if (!form) return {};
  std::vector<std::string> values;
  for (const bench::Point& point : points) {
    const auto above = algebra::polynomial::Poly::eval(form->numerator, "g:x", point.exact, form_budget);
    const auto below = algebra::polynomial::Poly::eval(form->denominator, "g:x", point.exact, form_budget);
    if (!above || !below || below->is_zero()) return {};
    const auto value = above->div(*below);
    if (!value) return {};
    values.push_back(value->display());
  }
  return values;
}

// The resolver over the group resolves the line, which is then brought into
// polynomial form, as LaTeX; empty when refused.
std::string resolver_once(const foundation::ItemRef& line, std::uint64_t* nodes = nullptr) {
  const foundation::Snapshot& group = snapshot();
  auto budget = algebra::Budget::default_();
  connected::operations::Resolver resolver(group, group.connected.scopes.front(), group.contexts.front(), budget);
  auto resolved = resolver.meaning(line);
  if (!resolved) return {};
  if (nodes != nullptr) *nodes = budget.nodes;
  return polynomial(std::get<algebra::Meaning::Expression>(*resolved).value);
}

// The same through the resolution of the operation's inputs, which writes the
// inputs record too.
std::string resolve_once(const json::Value& payload = request()) {
  auto budget = algebra::Budget::default_();
  auto resolved = connected::operations::resolve(snapshot(), payload, budget);
  if (!resolved) return {};
  return polynomial(std::get<algebra::Meaning::Expression>(resolved->meanings.front()).value);
}

bool operation_once(const json::Value& payload = request()) {
  auto budget = algebra::Budget::default_();
  auto envelope = connected::operations::operation(snapshot(), payload, budget);
  return envelope && (*envelope)["outcome"] == "established";
}

// The resolver on one line of the group, named by its item id.
void BM_Resolver(benchmark::State& state, const char* item) {
  const foundation::ItemRef line = line_of(item);
  if (resolver_once(line).empty()) {
    state.SkipWithError("the line was not resolved");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(resolver_once(line));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Resolver, d100, "use")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Resolver, wide, "wide")->Unit(benchmark::kMicrosecond);

// Through the resolution of the operation's inputs, with the polynomial form.
void BM_ResolveInputs(benchmark::State& state) {
  if (resolve_once().empty()) {
    state.SkipWithError("the line was not resolved");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(resolve_once());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveInputs)->Unit(benchmark::kMicrosecond);

// The resolution of the inputs alone, without the polynomial form.
void BM_ResolveOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(connected::operations::resolve(snapshot(), request(), budget));
  }
}
BENCHMARK(BM_ResolveOnly)->Unit(benchmark::kMicrosecond);

// Where the resolution's time goes: the members' stored meanings read, the
// resolver's indexes over the group, the expansion of the line alone (without
// the answer's records) and the polynomial form of the resolved line.
void BM_ReadMeanings(benchmark::State& state) {
  for (auto _ : state)
    for (const foundation::Item& item : snapshot().items) benchmark::DoNotOptimize(connected::meaning(item));
}
BENCHMARK(BM_ReadMeanings)->Unit(benchmark::kMicrosecond);

void BM_ResolverIndexes(benchmark::State& state) {
  const foundation::Snapshot& group = snapshot();
  for (auto _ : state) {
    auto budget = algebra::Budget::default_();
    connected::operations::Resolver resolver(group, group.connected.scopes.front(), group.contexts.front(), budget);
    benchmark::DoNotOptimize(resolver);
  }
}
BENCHMARK(BM_ResolverIndexes)->Unit(benchmark::kMicrosecond);

void BM_ExpandOnly(benchmark::State& state) {
  const foundation::Snapshot& group = snapshot();
  const foundation::ItemRef line = group.items.back().reference();
  for (auto _ : state) {
    auto budget = algebra::Budget::default_();
    connected::operations::Resolver resolver(group, group.connected.scopes.front(), group.contexts.front(), budget);
    benchmark::DoNotOptimize(resolver.meaning(line));
  }
}
BENCHMARK(BM_ExpandOnly)->Unit(benchmark::kMicrosecond);

void BM_FormOnly(benchmark::State& state) {
  auto budget = algebra::Budget::default_();
  auto resolved = connected::operations::resolve(snapshot(), request(), budget);
  if (!resolved) {
    state.SkipWithError("the line was not resolved");
    return;
  }
  const scalar::Expr& line = std::get<algebra::Meaning::Expression>(resolved->meanings.front()).value;
  for (auto _ : state) {
    auto form_budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(algebra::polynomial::Form::from_expr(line, form_budget));
  }
}
BENCHMARK(BM_FormOnly)->Unit(benchmark::kMicrosecond);

void BM_ResolveOperation(benchmark::State& state) {
  if (!operation_once()) {
    state.SkipWithError("the operation was not established");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(operation_once());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveOperation)->Unit(benchmark::kMicrosecond);

// Calls per second of `once`, over a span of 20 ms.
double rate(const std::function<bool()>& once) {
  return bench::per_second(
      [&] {
        once();
        return std::size_t{1};
      },
      std::chrono::milliseconds(20));
}

// Round by round, so that both sides are timed under the same load on this
// shared machine: each round times the engine's three roads for 20 ms each,
// then asks SymPy for one round of its own. The medians over the rounds are
// printed, with the median of the per-round ratios. Answers false when SymPy
// could not measure.
bool compare_with_sympy(int rounds) {
  for (const Use& use : kLines) {
    const foundation::ItemRef line = line_of(use.item);
    const json::Value payload = request(use.item);
    std::uint64_t nodes = 0;
    const std::string ours = resolver_once(line, &nodes);
    std::printf("line %s resolved (%llu expansion nodes): %s\n", use.item, static_cast<unsigned long long>(nodes),
                ours.c_str());
    bench::SympySession sympy("sympy_connected.py", "--interleaved");
    const auto ground = sympy.ask(json::Value{{"depth", kDepth}, {"uses", use.uses}});
    // SymPy's first round pays for its warming up.
    if (!ground || !sympy.ask(json::Value{{"round", true}})) return bench::sympy_failed(use.item);
    namespace shape = bench::shape;
    if (!bench::answer_fits("SymPy", *ground, shape::object({{"ground", shape::text()}}), use.item)) return false;
    const bench::Shape round_reply = shape::object({{"seconds", shape::number()}, {"value", shape::text()}});
    std::vector<double> resolver, inputs, operations, theirs, ratios, input_ratios, operation_ratios;
    std::string value;
    bench::Comparison answers("SymPy");
    for (int round = 0; round < rounds; ++round) {
      resolver.push_back(rate([&] { return !resolver_once(line).empty(); }));
      inputs.push_back(rate([&] { return !resolve_once(payload).empty(); }));
      operations.push_back(rate([&] { return operation_once(payload); }));
      const auto asked = sympy.ask(json::Value{{"round", true}});
      if (!asked)
        return bench::peer_failed("SymPy", "stopped answering at round " + std::to_string(round) + ": " +
                                               bench::last_peer_failure());
      const std::string item = std::string(use.item) + " round " + std::to_string(round + 1);
      if (!bench::answer_fits("SymPy", *asked, round_reply, item)) return false;
      const double seconds = (*asked)["seconds"].get<double>();
      value = (*asked)["value"].get<std::string>();
      // The points, drawn now that SymPy has made its outcome.
      const std::vector<bench::Point> points = bench::fresh_points(kPoints);
      std::vector<std::string> at;
      for (const bench::Point& point : points) at.push_back("at x = " + point.text);
      const std::vector<std::string> ours_there = resolved_values(line, points);
      if (ours_there.size() != points.size()) {
        std::fprintf(stderr, "connected_bench: the line %s has no exact value at the points\n", use.item);
        return false;
      }
      const auto weighed = sympy.ask(json::Value{{"points", bench::point_texts(points)}});
      if (!weighed)
        return bench::peer_failed("SymPy", "stopped answering at round " + std::to_string(round) + ": " +
                                               bench::last_peer_failure());
      if (!bench::answer_fits("SymPy", *weighed, shape::object({{"values", shape::cases(at, shape::text())}}), item))
        return false;
      // Each value read as an exact number and compared with the engine's.
      for (std::size_t k = 0; k < points.size(); ++k) {
        const std::string theirs_there = (*weighed)["values"][k].get<std::string>();
        const auto read = bench::fraction_of(theirs_there);
        const auto wanted = bench::fraction_of(ours_there[k]);
        answers.check(item + " " + at[k], read && wanted && *read == *wanted, ours + " = " + ours_there[k],
                      value + " = " + theirs_there);
      }
      theirs.push_back(seconds > 0 ? 1.0 / seconds : 0.0);
      if (seconds <= 0) continue;
      ratios.push_back(resolver.back() * seconds);
      input_ratios.push_back(inputs.back() * seconds);
      operation_ratios.push_back(operations.back() * seconds);
    }
    std::printf("  per second, medians of %d rounds: resolver %.0f, with the inputs record %.0f, whole operation "
                "%.0f; SymPy subs + simplify (number backend %s) %.1f\n",
                rounds, bench::median(resolver), bench::median(inputs), bench::median(operations),
                (*ground)["ground"].get<std::string>().c_str(), bench::median(theirs));
    std::printf("  median of the per-round ratios: resolver %.0fx (goal at least 100x), with the inputs record %.0fx, "
                "whole operation %.0fx; SymPy's value %s\n",
                bench::median(ratios), bench::median(input_ratios), bench::median(operation_ratios), value.c_str());
    if (ratios.empty())
      return bench::peer_failed("SymPy", std::string("timed none of its rounds on ") + use.item);
    if (!answers.verdict()) return false;
  }
  return true;
}

// With LUMARO_COUNT_ROUNDS=n in the environment the program resolves the line
// d100 n times through `counted_rounds` and stops, so that an instruction
// counter (valgrind's callgrind, collecting inside counted_rounds) can divide
// by a known number of resolutions.
[[gnu::noinline]] void counted_rounds(int rounds) {
  const foundation::ItemRef line = line_of("use");
  for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(resolver_once(line));
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  if (const char* rounds = std::getenv("LUMARO_COUNT_ROUNDS")) {
    lumaro::resolver_once(lumaro::line_of("use"));  // builds the group outside the count
    lumaro::counted_rounds(std::atoi(rounds));
    return 0;
  }
  return lumaro::bench::run(argc, argv, 15,
                            [](const lumaro::bench::Options& given) { return lumaro::compare_with_sympy(given.rounds); });
}
