// The probability engine's speed on finite models, side by side with SymPy.
//
// The models are the 150 generated for the engine's agreement test (dice and
// weighted atoms, coins, urns with and without replacement, pairs of dice,
// filtered draws, a coin or a die). For each model the engine answers every
// event's probability ("probability_event") and every variable's expectation
// and variance ("probability_distribution") through the entry point, which
// validates the model and builds its engine for each request, as a learner's
// request does; SymPy answers the same questions with sympy.stats (FiniteRV, P, E,
// variance).
//
// Both sides are timed alike: one answering of all of a model's questions,
// the model read from its JSON included on the engine's side (its outcomes
// enumerated from the description on SymPy's), timed as one call with nothing
// kept from an earlier call (SymPy's cache is cleared before it; the engine
// keeps nothing). The two alternate model by model, so both see the same
// load, over a few rounds (--rounds=N, 3 unless told); each side's median per
// model gives the model's ratio, and the median and lowest of those ratios
// are printed with the load beside them. The answers are compared; SymPy
// answers every model, and a model it refuses fails the run.
// --models=N compares N of the 150 models, spread evenly over them. Run by
// bench/instructions.sh (under callgrind), each model's instructions on
// either side are counted too, and the ratios of the counts printed: the
// figure that depends neither on the machine's load nor on the cores the two
// sides were given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/options.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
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
  static const std::vector<Case> cases = probability::families::generate(bench::kMostModels);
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

// Seconds of one answering of all of a model's questions, the model read
// from its JSON first, as a learner's first question on it meets it.
double engine_seconds(const Case& c) {
  using Clock = std::chrono::steady_clock;
  bench::instructions::border();
  const auto start = Clock::now();
  const Prepared p{&c, *probability::model::read_specification(c.model)};
  benchmark::DoNotOptimize(answer(p));
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  bench::instructions::border();
  return took;
}

// Answers false when SymPy could not measure.
bool compare_with_sympy(int rounds, std::size_t models) {
  const std::vector<Case> generated = probability::families::generate(bench::kMostModels);
  std::vector<Case> cases;
  for (std::size_t k = 0; k < models; ++k) cases.push_back(generated[k * generated.size() / models]);
  const std::vector<Prepared> prepared = prepare(cases);
  std::vector<std::vector<double>> ours_instructions(prepared.size()), theirs_instructions(prepared.size());
  bench::SympySession sympy("sympy_probability.py", "--interleaved");
  namespace shape = bench::shape;
  const bench::Shape refusal = shape::object({{"ground", shape::text()}});
  const bench::Shape answer_shape = shape::object({{"ground", shape::text()},
                                                  {"seconds", shape::number()},
                                                  {"instructions", shape::or_null(shape::number())}});
  std::printf("load average before: %s\n", bench::load_average().c_str());
  const std::size_t count = prepared.size();
  std::vector<std::vector<double>> ours(count), theirs(count);
  std::vector<bool> refused(count, false);
  bench::Comparison answers("SymPy");
  std::size_t asked = 0;
  std::string ground = "?";
  for (int round = 0; round < rounds; ++round)
    for (std::size_t m = 0; m < count; ++m) {
      const Prepared& p = prepared[m];
      ours[m].push_back(engine_seconds(*p.source));
      if (const auto counted = bench::instructions::last_call())
        ours_instructions[m].push_back(static_cast<double>(*counted));
      const auto reply = sympy.ask(json::Value{{"case", p.source->description}});
      if (!reply) return bench::sympy_failed(p.source->name);
      if (!bench::answer_fits("SymPy", *reply, reply->contains("error") ? refusal : answer_shape, p.source->name))
        return false;
      ground = (*reply)["ground"].get<std::string>();
      // SymPy answers every one of these models: a refusal fails the run.
      if (reply->contains("error")) {
        if (!refused[m]) answers.declined(p.source->name, json::write((*reply)["error"]), std::nullopt);
        refused[m] = true;
        continue;
      }
      theirs[m].push_back((*reply)["seconds"].get<double>());
      if ((*reply)["instructions"].is_number()) theirs_instructions[m].push_back((*reply)["instructions"].get<double>());
      if (round != 0) continue;
      asked += questions(p);
      const Answers a = answer(p);
      const bench::Shape listed =
          shape::object({{"events", shape::cases(a.events.size(), "event", shape::text())},
                         {"means", shape::cases(a.means.size(), "mean", shape::text())},
                         {"variances", shape::cases(a.variances.size(), "variance", shape::text())}});
      if (!bench::answer_fits("SymPy", *reply, listed, p.source->name)) return false;
      const auto check = [&](const char* what, const std::vector<std::string>& engine, const json::Value& peer) {
        const std::string item = p.source->name + " " + what;
        if (!peer.is_array() || peer.size() != engine.size()) {
          answers.check(item, false, std::to_string(engine.size()) + " answers", json::write(peer));
          return;
        }
        for (std::size_t i = 0; i < engine.size(); ++i)
          answers.same_value(item + " " + std::to_string(i), json::Value(engine[i]), peer[i]);
      };
      check("event", a.events, (*reply)["events"]);
      check("mean", a.means, (*reply)["means"]);
      check("variance", a.variances, (*reply)["variances"]);
    }
  std::vector<double> ratios, per_question_ours, per_question_theirs, ratios_instructions;
  std::map<std::string, std::vector<double>> by_family;
  std::vector<std::pair<double, std::string>> lowest;
  std::size_t answered = 0;
  for (std::size_t m = 0; m < count; ++m) {
    if (refused[m] || theirs[m].empty()) continue;
    ++answered;
    const Prepared& p = prepared[m];
    const double mine = bench::median(ours[m]), peer = bench::median(theirs[m]);
    per_question_ours.push_back(mine / static_cast<double>(questions(p)));
    per_question_theirs.push_back(peer / static_cast<double>(questions(p)));
    ratios.push_back(peer / mine);
    lowest.emplace_back(ratios.back(), p.source->name);
    if (!ours_instructions[m].empty() && !theirs_instructions[m].empty())
      ratios_instructions.push_back(bench::median(theirs_instructions[m]) / bench::median(ours_instructions[m]));
    by_family[p.source->description["family"].get<std::string>()].push_back(ratios.back());
  }
  std::printf("%zu models, %zu questions (event probabilities, expectations, variances); SymPy (number backend %s) "
              "answered %zu models\n",
              count, asked, ground.c_str(), answered);
  std::printf("each model: %d alternating rounds of one engine answering (model read included) and one SymPy "
              "answering (cache cleared); medians per model\n",
              rounds);
  std::printf("per question, medians over the models: engine %.1f us, SymPy %.1f us\n",
              bench::median(per_question_ours) * 1e6, bench::median(per_question_theirs) * 1e6);
  std::sort(lowest.begin(), lowest.end());
  std::printf("median of the per-model ratios (SymPy time / engine time): %.0fx (goal at least 100x); worst %.1fx "
              "(%s; goal at least 20x), highest %.0fx\n",
              bench::median(ratios), lowest.empty() ? 0.0 : lowest.front().first,
              lowest.empty() ? "" : lowest.front().second.c_str(), lowest.empty() ? 0.0 : lowest.back().first);
  if (!ratios_instructions.empty())
    std::printf("by instructions (callgrind): median of the per-model ratios %.0fx, lowest %.1fx, highest %.0fx\n",
                bench::median(ratios_instructions),
                *std::min_element(ratios_instructions.begin(), ratios_instructions.end()),
                *std::max_element(ratios_instructions.begin(), ratios_instructions.end()));
  std::printf("lowest models:");
  for (std::size_t i = 0; i < lowest.size() && i < 5; ++i)
    std::printf(" %s %.1fx", lowest[i].second.c_str(), lowest[i].first);
  std::printf("\n");
  for (const auto& [family, family_ratios] : by_family)
    std::printf("  %s: %zu models, median ratio %.0fx, lowest %.1fx\n", family.c_str(), family_ratios.size(),
                bench::median(family_ratios), *std::min_element(family_ratios.begin(), family_ratios.end()));
  std::printf("load average after: %s\n", bench::load_average().c_str());
  if (answered == 0) return bench::peer_failed("SymPy", "answered none of the " + std::to_string(count) + " models");
  return answers.verdict();
}

}  // namespace
}  // namespace lumaro

// --rounds=N sets the alternating rounds of the side-by-side run (3 unless
// told); --peer-only leaves out the Google Benchmark cases; --models=N
// compares N of the models (all 150 unless told; more than 150 is refused).
int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 3, [](const lumaro::bench::Options& given) {
    return lumaro::compare_with_sympy(given.rounds, given.models.value_or(lumaro::bench::kMostModels));
  });
}
