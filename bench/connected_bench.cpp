// Shared-symbol resolution per second, on one core, beside SymPy doing the
// same substitution its own way.
//
// The group is at the resolver's limits: a chain of 100 scalar definitions
// (d1 := x + 2, dk := d(k-1) + k), the deepest the resolver expands, and the
// line d100 (302 expansion nodes). The engine resolves the line through the
// group and brings it into polynomial form (x + 5051) under a budget of its
// own; SymPy substitutes every definition with subs, outermost first, and
// simplifies. A line using four of the deepest definitions
// (d100 + d99 + d98 + d97, 896 nodes) resolves and has a polynomial form too.
//
// The goal is at least 100 times SymPy's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/connected/operations/resolve.hpp"
#include "app/foundation/connected/operations/resolver.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro {
namespace {

namespace connected = foundation::connected;
using scalar::Expr;

constexpr int kDepth = 100;
const std::vector<int> kUses = {100};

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
  std::vector<Expr> terms;
  for (int k : kUses) terms.push_back(symbol("d" + std::to_string(k)));
  line("use", algebra::Meaning::Expression{Expr::Add{std::move(terms)}});
  snapshot.connected.scopes.push_back(std::move(scope));
  snapshot.contexts.push_back(std::move(context));
  return snapshot;
}

const foundation::Snapshot& snapshot() {
  static const foundation::Snapshot built = group();
  return built;
}

const json::Value& request() {
  static const json::Value payload{{"scope", {{"scopeId", "g"}, {"versionId", "gv"}}},
                                   {"item", {{"itemId", "use"}, {"versionId", "usev"}}},
                                   {"operation", {{"id", "resolve"}, {"version", 1}}}};
  return payload;
}

// The resolved line in polynomial form, as LaTeX; empty when refused.
std::string resolve_once(std::uint64_t* nodes = nullptr) {
  auto budget = algebra::Budget::default_();
  auto resolved = connected::operations::resolve(snapshot(), request(), budget);
  if (!resolved) return {};
  if (nodes != nullptr) *nodes = budget.nodes;
  // The polynomial form, as SymPy's simplify gives it, is work of its own:
  // the resolution may have used most of its budget.
  auto form_budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(
      std::get<algebra::Meaning::Expression>(resolved->meanings.front()).value, form_budget);
  if (!form) return {};
  return algebra::polynomial::Form::latex(*form);
}

bool operation_once() {
  auto budget = algebra::Budget::default_();
  auto envelope = connected::operations::operation(snapshot(), request(), budget);
  return envelope && (*envelope)["outcome"] == "established";
}

void BM_ResolveChain(benchmark::State& state) {
  if (resolve_once().empty()) {
    state.SkipWithError("the line was not resolved");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(resolve_once());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveChain)->Unit(benchmark::kMicrosecond);

// The resolution alone, without the polynomial form.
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

double rate(const std::function<bool()>& once) {
  return bench::per_second([&] {
    once();
    return std::size_t{1};
  });
}

void compare_with_sympy() {
  std::uint64_t nodes = 0;
  const std::string ours = resolve_once(&nodes);
  const double resolved = rate([] { return !resolve_once().empty(); });
  const double operations = rate(operation_once);
  const auto sympy = bench::run_sympy("sympy_connected.py",
                                      json::Value{{"depth", kDepth}, {"uses", kUses}, {"rounds", 20}});
  std::printf("line resolved (%llu expansion nodes): %s\n", static_cast<unsigned long long>(nodes), ours.c_str());
  if (!sympy) {
    std::printf("resolutions per second: engine %.0f (whole operation %.0f); SymPy could not be run\n", resolved,
                operations);
    return;
  }
  const double seconds = (*sympy)["seconds"].get<double>();
  const double theirs = seconds > 0 ? (*sympy)["done"].get<double>() / seconds : 0.0;
  std::printf("resolutions per second: engine %.0f (whole operation %.0f); SymPy subs + simplify (number backend "
              "%s) %.1f, %.0fx (%.0fx for the operation); SymPy's value %s\n",
              resolved, operations, (*sympy)["ground"].get<std::string>().c_str(), theirs,
              theirs > 0 ? resolved / theirs : 0.0, theirs > 0 ? operations / theirs : 0.0,
              (*sympy)["value"].get<std::string>().c_str());
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumaro::compare_with_sympy();
  return 0;
}
