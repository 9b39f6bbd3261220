// The values of a whole functions-and-geometry document settled from scratch,
// as every read, plot and preview of it does: eight groups and eight
// constructions, each at its limits. Each group holds twelve lines (96 in all,
// under the document's 100) whose scalar definitions are listed in reverse
// dependency order, so that settling takes one pass per line, over four given
// values; each construction has eight parameters with current values and
// works in a group of its own. One run settles the eight constructions'
// values (each its group's values first) under one fresh budget. The goal is
// under 20 ms on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/values.hpp"
#include "bench/support/main.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro {
namespace {

using foundation::Context;
using foundation::Item;
using foundation::Snapshot;
using foundation::connected::Scope;
using foundation::geometry::Construction;
using foundation::geometry::Parameter;
using FExpr = functions::expression::Expr;

constexpr int kGroups = 8;
constexpr int kLines = 12;
constexpr int kGiven = 4;
constexpr int kParameters = 8;

scalar::Expr symbol(const std::string& group, int i) { return scalar::Expr::Symbol{group + ":s" + std::to_string(i)}; }

Snapshot document() {
  Snapshot snapshot;
  snapshot.document = foundation::Document{.id = "d", .notebook_id = "n"};
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "g" + std::to_string(g);
    Scope scope;
    scope.id = group + "v";
    scope.scope_id = group;
    scope.notebook_id = "n";
    scope.context_version_id = group + "c";
    Context context;
    context.id = group + "c";
    context.scope_id = group;
    for (int i = 0; i < kGiven; ++i)
      context.given_values.push_back(json::Value{
          {"symbolId", group + ":given" + std::to_string(i)},
          {"value", {{"numerator", std::to_string(i + 1)}, {"denominator", "3"}}}});
    // s_i := s_{i+1} + given_(i mod 4) / 2: the first line waits for all the others.
    for (int i = 0; i < kLines; ++i) {
      scalar::Expr value = scalar::Expr::Rational{algebra::rational(7)};
      if (i + 1 < kLines) {
        scalar::Expr given = scalar::Expr::Symbol{group + ":given" + std::to_string(i % kGiven)};
        scalar::Expr half = scalar::Expr::Divide{std::move(given), scalar::Expr(scalar::Expr::Rational{algebra::rational(2)})};
        value = scalar::Expr::Add{{symbol(group, i + 1), std::move(half)}};
      }
      Item line;
      line.id = group + "l" + std::to_string(i) + "v";
      line.item_id = group + "l" + std::to_string(i);
      line.notebook_id = "n";
      line.scope_id = group;
      line.meaning = foundation::connected::envelope(
          algebra::Meaning::ScalarDefinition{group + ":s" + std::to_string(i), std::move(value)});
      scope.members.push_back(line.reference());
      snapshot.document->items.push_back(line.reference());
      snapshot.items.push_back(std::move(line));
    }
    snapshot.document->algebra_scopes.push_back(scope.reference());
    snapshot.connected.scopes.push_back(std::move(scope));
    snapshot.contexts.push_back(std::move(context));

    Construction construction;
    construction.id = "k" + std::to_string(g) + "v";
    construction.construction_id = "k" + std::to_string(g);
    construction.title = "Construction";
    construction.scope_ref = snapshot.connected.scopes.back().reference();
    for (int p = 0; p < kParameters; ++p) {
      const std::string name = "t" + std::to_string(p);
      const std::string id = foundation::geometry::parameter_id(construction.construction_id, name);
      construction.parameters.push_back(Parameter{id, name, functions::domain::RealDomain::all()});
      construction.current_values.emplace(id, FExpr::rational(p + 1, 4));
    }
    snapshot.document->constructions.push_back(construction.reference());
    snapshot.geometry.constructions.push_back(std::move(construction));
  }
  return snapshot;
}

void BM_DocumentValues(benchmark::State& state) {
  const Snapshot snapshot = document();
  std::size_t settled = 0;
  for (auto _ : state) {
    algebra::Budget budget = algebra::Budget::default_();
    settled = 0;
    for (const Construction& construction : snapshot.geometry.constructions) {
      auto values = foundation::geometry::values(snapshot, construction, budget);
      if (!values) {
        state.SkipWithError(values.error().message.c_str());
        return;
      }
      settled += values->size();
    }
    benchmark::DoNotOptimize(settled);
  }
  // Every line, given value and parameter of every group and construction.
  if (settled != static_cast<std::size_t>(kGroups * (kLines + kGiven + kParameters)))
    state.SkipWithError("a value did not settle");
  state.counters["values"] = static_cast<double>(settled);
}
BENCHMARK(BM_DocumentValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
