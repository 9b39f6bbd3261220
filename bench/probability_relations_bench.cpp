// Relations between events and conditioned distributions, side by side with
// SymPy.
//
// The models are the 150 generated for the engine's agreement tests. For each
// model with two events A and B the engine answers "probability_relation"
// (the four regions, P(A and B), P(A | B), independence) and, for every
// variable X, "probability_distribution" given A (E(X | A)), through the
// entry point as a learner's request does; SymPy answers P(A & B), P(A, B),
// the independence test and E(X, A) with sympy.stats
// (bench/sympy_probability_relations.py), timed on its first call for the
// model after clearing its cache. Both are timed model by model, interleaved;
// the figure is the median of the per-model ratios, with the answers compared.
// SymPy's verdict on independence is never taken: it answers P(A), P(B) and
// its test's simplified P(A & B) − P(A)·P(B), each held to the engine's value
// exactly, and independence is drawn here from that checked difference and
// set beside the engine's.
// A model SymPy refuses fails the run unless it is one of those it is known
// to refuse (kRefused), each listed with the reason. --models=N compares the
// first N of the 150 models alone (all unless told).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"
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
  for (const Case& c : cases) {
    auto spec = *probability::model::read_specification(c.model);
    if (spec.events.size() >= 2) out.push_back({&c, std::move(spec)});
  }
  return out;
}

json::Value text(const json::Value& rational) {
  if (!rational.is_object()) return nullptr;
  const std::string d = rational["denominator"].get<std::string>();
  return d == "1" ? rational["numerator"].get<std::string>() : rational["numerator"].get<std::string>() + "/" + d;
}

// The engine's answers in the peer's form.
json::Value answer(const Prepared& p) {
  json::Value out = json::Value::object();
  {
    auto budget = algebra::Budget::default_();
    const auto relation = probability::calculate(
        p.spec, p.source->values, "probability_relation",
        json::Value{{"left", p.spec.events[0].id}, {"right", p.spec.events[1].id}}, budget);
    if (relation && (*relation)["status"] == "exact") {
      out["intersection"] = text((*relation)["intersection"]);
      out["leftGivenRight"] = text((*relation)["leftGivenRight"]);
      out["independent"] = (*relation)["independent"];
    }
  }
  out["means"] = json::Value::array();
  for (const auto& variable : p.spec.variables) {
    auto budget = algebra::Budget::default_();
    const auto result = probability::calculate(
        p.spec, p.source->values, "probability_distribution",
        json::Value{{"variableId", variable.id}, {"count", 0}, {"given", p.spec.events[0].id}}, budget);
    out["means"].push_back(result && (*result)["status"] == "exact" ? text((*result)["expectation"]) : json::Value());
  }
  return out;
}

// The engine's answers with P(A), P(B) and P(A and B) − P(A)·P(B) beside
// them, the form SymPy's independence test is checked in: the relation asked
// once more, untimed.
json::Value with_gap(const Prepared& p, json::Value a) {
  auto budget = algebra::Budget::default_();
  const auto relation = probability::calculate(
      p.spec, p.source->values, "probability_relation",
      json::Value{{"left", p.spec.events[0].id}, {"right", p.spec.events[1].id}}, budget);
  if (!relation || (*relation)["status"] != "exact") return a;
  a["left"] = text((*relation)["left"]);
  a["right"] = text((*relation)["right"]);
  const json::Value both_text = text((*relation)["intersection"]), product_text = text((*relation)["product"]);
  if (!both_text.is_string() || !product_text.is_string()) return a;
  const auto both = bench::fraction_of(both_text.get<std::string>());
  const auto product = bench::fraction_of(product_text.get<std::string>());
  if (!both || !product) return a;
  if (const auto gap = both->sub(*product)) a["gap"] = gap->display();
  return a;
}

std::size_t questions(const Prepared& p) { return 1 + p.spec.variables.size(); }

void BM_Relations(benchmark::State& state) {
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
BENCHMARK(BM_Relations)->Unit(benchmark::kMillisecond);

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

// The models SymPy is known to refuse, and why; a refusal of any other fails
// the run, so that no ratio is taken over the models a broken peer chose to
// answer. On each of these E(X, A) answers the Boolean true or false where
// the expectation is 1 or 0, which is no number the script can write.
constexpr std::string_view kBooleanMean =
    "SymPy's E(X, A) answers a Boolean (true or false) for an expectation of 1 or 0 on this model";
constexpr std::array<std::string_view, 21> kRefused = {
    "urn without replacement 9", "urn with replacement 10", "dice 11", "urn without replacement 16",
    "urn without replacement 23", "coins 29", "urn without replacement 30", "urn without replacement 37",
    "urn without replacement 44", "coins 50", "urn without replacement 72", "urn with replacement 80",
    "urn without replacement 86", "urn with replacement 87", "urn without replacement 93", "dice 95",
    "urn with replacement 101", "coins 106", "urn without replacement 107", "urn with replacement 108", "coins 134"};

std::optional<std::string_view> known_refusal(std::string_view model) {
  if (std::find(kRefused.begin(), kRefused.end(), model) == kRefused.end()) return std::nullopt;
  return kBooleanMean;
}

// Answers false when SymPy could not measure; over the first `models` of the
// 150 models.
bool compare_with_sympy(std::size_t models) {
  std::vector<Case> cases = probability::families::generate(150);
  cases.erase(cases.begin() + static_cast<std::ptrdiff_t>(std::min(models, cases.size())), cases.end());
  const std::vector<Prepared> prepared = prepare(cases);
  bench::SympySession sympy("sympy_probability_relations.py", "--interleaved");
  namespace shape = bench::shape;
  const bench::Shape refusal = shape::object({{"ground", shape::text()}});
  const auto answer_shape = [](const Prepared& p) {
    return shape::object({{"ground", shape::text()},
                          {"seconds", shape::number()},
                          {"intersection", shape::text()},
                          {"leftGivenRight", shape::or_null(shape::text())},
                          {"left", shape::text()},
                          {"right", shape::text()},
                          {"gap", shape::text()},
                          {"means", shape::cases(p.spec.variables.size(), "mean", shape::or_null(shape::text()))}});
  };
  std::vector<double> ratios, ours, theirs;
  std::size_t answered = 0;
  bench::Comparison answers("SymPy");
  std::string ground = "?";
  for (const Prepared& p : prepared) {
    const double mine = engine_seconds(p);
    const auto reply = sympy.ask(json::Value{{"case", p.source->description}});
    if (!reply) return bench::sympy_failed(p.source->name);
    if (!bench::answer_fits("SymPy", *reply, reply->contains("error") ? refusal : answer_shape(p), p.source->name))
      return false;
    ground = (*reply)["ground"].get<std::string>();
    if (reply->contains("error")) {
      answers.declined(p.source->name, json::write((*reply)["error"]), known_refusal(p.source->name));
      continue;
    }
    ++answered;
    const double seconds = (*reply)["seconds"].get<double>();
    ours.push_back(mine / static_cast<double>(questions(p)));
    theirs.push_back(seconds / static_cast<double>(questions(p)));
    ratios.push_back(seconds / mine);
    const json::Value a = with_gap(p, answer(p));
    for (const char* key : {"intersection", "leftGivenRight", "left", "right", "gap", "means"})
      answers.same_value(p.source->name + " " + key, a.contains(key) ? a[key] : json::Value(), (*reply)[key]);
    // Independence drawn from SymPy's gap, once that is held to the engine's.
    const auto gap = bench::fraction_of((*reply)["gap"].get<std::string>());
    if (a.contains("independent") && a["gap"] == (*reply)["gap"] && gap)
      answers.check(p.source->name + " independent", a["independent"].get<bool>() == gap->is_zero(),
                    a["independent"].get<bool>() ? "independent" : "dependent",
                    gap->is_zero() ? "gap 0 (independent)" : "gap " + gap->display() + " (dependent)");
  }
  std::printf("%zu models with two events (a relation and E(X | A) for each variable); SymPy (number backend %s) "
              "answered %zu\n",
              prepared.size(), ground.c_str(), answered);
  std::printf("per question, medians over the models: engine %.1f us, SymPy %.1f us\n", bench::median(ours) * 1e6,
              bench::median(theirs) * 1e6);
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median of the per-model ratios (SymPy time / engine time): %.0fx (goal at least 100x); lowest %.0fx, "
              "highest %.0fx\n",
              bench::median(ratios), sorted.empty() ? 0.0 : sorted.front(), sorted.empty() ? 0.0 : sorted.back());
  if (answered == 0)
    return bench::peer_failed("SymPy", "answered none of the " + std::to_string(prepared.size()) + " models");
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::compare_with_sympy(given.models.value_or(lumaro::bench::kMostModels));
  });
}
