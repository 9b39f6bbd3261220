// The probability engine's speed on finite models, side by side with SymPy.
//
// The models are the 150 generated for the engine's agreement test (dice and
// weighted atoms, coins, urns with and without replacement, pairs of dice,
// filtered draws, a coin or a die). For each model the engine answers every
// event's probability ("probability_event") and every variable's expectation
// and variance ("probability_distribution") through the entry point, which
// validates the model and builds its engine for each request, as a learner's
// request does; SymPy answers the same questions with sympy.stats (FiniteRV, P, E,
// variance), timed on its first call for the model after clearing its cache.
// The two are timed model by model, interleaved, so both see the same load;
// the figure is the median of the per-model ratios, with the answers compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/budget/budget.hpp"
#include "core/probability/calculate.hpp"
#include "tests/core/probability/families.hpp"

namespace lumaro {
namespace {

using probability::families::Case;

struct Prepared {
  const Case* source;
  probability::model::Specification spec;
};

std::vector<Prepared> prepare(const std::vector<Case>& cases) {
  std::vector<Prepared> out;
  for (const Case& c : cases) out.push_back({&c, *probability::model::read_specification(c.model)});
  return out;
}

std::string text(const json::Value& rational) {
  const std::string d = rational["denominator"].get<std::string>();
  return d == "1" ? rational["numerator"].get<std::string>() : rational["numerator"].get<std::string>() + "/" + d;
}

struct Answers {
  std::vector<std::string> events, means, variances;
};

// Every question of one model, answered once.
Answers answer(const Prepared& p) {
  Answers out;
  for (const auto& event : p.spec.events) {
    auto budget = algebra::Budget::default_();
    const auto result =
        probability::calculate(p.spec, p.source->values, "probability_event", json::Value{{"eventId", event.id}}, budget);
    out.events.push_back(result && (*result)["status"] == "exact" ? text((*result)["probability"]) : "unavailable");
  }
  for (const auto& variable : p.spec.variables) {
    auto budget = algebra::Budget::default_();
    const auto result = probability::calculate(p.spec, p.source->values, "probability_distribution",
                                               json::Value{{"variableId", variable.id}, {"count", 0}}, budget);
    const bool exact = result && (*result)["status"] == "exact";
    out.means.push_back(exact ? text((*result)["expectation"]) : "unavailable");
    out.variances.push_back(exact ? text((*result)["variance"]) : "unavailable");
  }
  return out;
}

std::size_t questions(const Prepared& p) { return p.spec.events.size() + 2 * p.spec.variables.size(); }

void BM_AllQuestions(benchmark::State& state) {
  static const std::vector<Case> cases = probability::families::generate(150);
  static const std::vector<Prepared> prepared = prepare(cases);
  std::size_t asked = 0;
  for (auto _ : state)
    for (const Prepared& p : prepared) {
      benchmark::DoNotOptimize(answer(p));
      asked += questions(p);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(asked));
}
BENCHMARK(BM_AllQuestions)->Unit(benchmark::kMillisecond);

// Seconds per answering of one model's questions, from runs lasting 2 ms.
double engine_seconds(const Prepared& p) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::size_t runs = 0;
  do {
    benchmark::DoNotOptimize(answer(p));
    ++runs;
  } while (Clock::now() - start < std::chrono::milliseconds(2));
  return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(runs);
}

void compare_with_sympy() {
  const std::vector<Case> cases = probability::families::generate(150);
  const std::vector<Prepared> prepared = prepare(cases);
  bench::SympySession sympy("sympy_probability.py", "--interleaved");
  std::vector<double> ratios, ours, theirs;
  std::map<std::string, std::vector<double>> by_family;
  std::size_t answered = 0, agreed = 0, compared = 0, asked = 0;
  std::string ground = "?";
  for (const Prepared& p : prepared) {
    const double mine = engine_seconds(p);
    const auto reply = sympy.ask(json::Value{{"case", p.source->description}});
    if (!reply) {
      std::printf("SymPy could not be run (is python3-sympy installed for /usr/bin/python3?)\n");
      return;
    }
    ground = (*reply)["ground"].get<std::string>();
    asked += questions(p);
    if (reply->contains("error")) continue;
    ++answered;
    const double seconds = (*reply)["seconds"].get<double>();
    ours.push_back(mine / static_cast<double>(questions(p)));
    theirs.push_back(seconds / static_cast<double>(questions(p)));
    ratios.push_back(seconds / mine);
    by_family[p.source->description["family"].get<std::string>()].push_back(ratios.back());
    const Answers a = answer(p);
    const auto check = [&](const std::vector<std::string>& engine, const json::Value& peer) {
      for (std::size_t i = 0; i < engine.size() && i < peer.size(); ++i) {
        ++compared;
        if (engine[i] == peer[i].get<std::string>()) ++agreed;
        else
          std::printf("  %s: engine %s, SymPy %s\n", p.source->name.c_str(), engine[i].c_str(),
                      peer[i].get<std::string>().c_str());
      }
    };
    check(a.events, (*reply)["events"]);
    check(a.means, (*reply)["means"]);
    check(a.variances, (*reply)["variances"]);
  }
  std::printf("%zu models, %zu questions (event probabilities, expectations, variances); SymPy (number backend %s) "
              "answered %zu models\n",
              prepared.size(), asked, ground.c_str(), answered);
  std::printf("answers compared with SymPy: %zu, equal: %zu\n", compared, agreed);
  std::printf("per question, medians over the models: engine %.1f us, SymPy %.1f us\n", bench::median(ours) * 1e6,
              bench::median(theirs) * 1e6);
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median of the per-model ratios (SymPy time / engine time): %.0fx (goal at least 100x); lowest %.0fx, "
              "highest %.0fx\n",
              bench::median(ratios), sorted.empty() ? 0.0 : sorted.front(), sorted.empty() ? 0.0 : sorted.back());
  for (const auto& [family, family_ratios] : by_family)
    std::printf("  %s: %zu models, median ratio %.0fx, lowest %.0fx\n", family.c_str(), family_ratios.size(),
                bench::median(family_ratios), *std::min_element(family_ratios.begin(), family_ratios.end()));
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
