// Exact values and exact comparisons per second in the function engine, on
// one core, beside SymPy on the same expressions.
//
// Evaluation: school values that have exact answers (sin(pi/6), sqrt(12),
// log(8)/log(2), asin(1/2), exp(3*log(2))...), each read from its text and
// evaluated exactly; SymPy's parse_expr reads and evaluates the same text
// (its automatic evaluation, no nsimplify). Comparison: pairs of values, some
// ordered by a sign rule, some only by enclosures, a few that stay undecided;
// the engine's compare against SymPy's sign(a - b) and Eq(a, b).simplify() on
// the same values, already built on both sides. The goal is at least 100
// times SymPy's rate on each. Every answer timed is compared: each value
// SymPy evaluates, as a float, with the engine's exact value worked out in
// floats on this side; each pair's sign, and the answer of
// Eq(a, b).simplify() (true, false or left unevaluated), with the engine's
// order.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"

namespace lumaro {
namespace {

using functions::expression::Expr;

const std::vector<std::string>& value_texts() {
  static const std::vector<std::string> corpus = {
      "2*sin(pi/6)",
      "sqrt(12) + sqrt(27)",
      "log(8)/log(2)",
      "cos(2*pi/3) + sin(5*pi/4)",
      "asin(1/2) + acos(1/2)",
      "pi/2 + pi/3",
      "exp(3*log(2))",
      "tan(pi/3)",
      "sqrt(8)*sqrt(2)",
      "atan(1) - pi/4",
      "abs(-3/4) + sqrt(4/9)",
      "(2/3)^(-3)",
      "sqrt(50)/5",
      "cos(pi) + sin(13*pi/6)",
      "log(1) + exp(0)",
      "acos(-1)/pi",
      "sqrt(1/8)",
      "sin(7*pi/4)^2",
      "3*pi/4 - pi/4",
      "sqrt(72/5)",
  };
  return corpus;
}

// Pairs of values (texts) to order.
const std::vector<std::pair<std::string, std::string>>& pair_texts() {
  static const std::vector<std::pair<std::string, std::string>> corpus = {
      {"pi", "355/113"},
      {"sqrt(2)", "1414213562373095/1000000000000000"},
      {"sqrt(2) + sqrt(3)", "pi"},
      {"sqrt(3)", "sqrt(2)"},
      {"2*pi", "pi"},
      {"pi/2", "0"},
      {"log(1/2)", "0"},
      {"acos(1/3)", "acos(1/2)"},
      {"exp(-5)", "0"},
      {"pi^2", "10"},
      {"sqrt(5) - 2", "1/4"},
      {"(1 + sqrt(5))/2", "1618/1000"},
      {"sqrt(10)", "pi"},
      {"pi - 3", "1/7"},
      {"sqrt(2)*sqrt(3)", "sqrt(6)"},
      {"sqrt(7) + sqrt(11)", "sqrt(5) + sqrt(13)"},
      {"1/(sqrt(2) - 1)", "sqrt(2) + 1"},
      {"sin(1)", "sin(2)"},
      {"pi^4", "97"},
      {"sqrt(2)/2", "1/sqrt(2)"},
  };
  return corpus;
}

Expr exact(const std::string& text) {
  auto parsed = functions::parser::parse(text);
  if (!parsed) return Expr::symbol("unread");
  algebra::Budget budget = algebra::Budget::default_();
  auto value = functions::expression::evaluate(*parsed, {}, budget);
  return value ? std::move(*value) : Expr::symbol("unevaluated");
}

std::size_t evaluate_all() {
  std::size_t done = 0;
  for (const std::string& text : value_texts()) {
    auto parsed = functions::parser::parse(text);
    algebra::Budget budget = algebra::Budget::default_();
    benchmark::DoNotOptimize(functions::expression::evaluate(*parsed, {}, budget));
    ++done;
  }
  return done;
}

std::vector<std::pair<Expr, Expr>> built_pairs() {
  std::vector<std::pair<Expr, Expr>> out;
  for (const auto& [a, b] : pair_texts()) out.emplace_back(exact(a), exact(b));
  return out;
}

// One budget for the whole round, as one membership test or analysis asks
// many comparisons under the budget of its operation.
std::size_t compare_all(const std::vector<std::pair<Expr, Expr>>& pairs) {
  algebra::Budget budget = algebra::Budget::default_();
  for (const auto& [a, b] : pairs) benchmark::DoNotOptimize(functions::expression::compare(a, b, budget));
  return pairs.size();
}

void BM_EvaluateExactly(benchmark::State& state) {
  for (const std::string& text : value_texts()) {
    auto parsed = functions::parser::parse(text);
    algebra::Budget budget = algebra::Budget::default_();
    if (!parsed || !functions::expression::evaluate(*parsed, {}, budget)) {
      state.SkipWithError(("not evaluated: " + text).c_str());
      return;
    }
  }
  for (auto _ : state) evaluate_all();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(value_texts().size()));
}
BENCHMARK(BM_EvaluateExactly)->Unit(benchmark::kMicrosecond);

void BM_CompareExactly(benchmark::State& state) {
  const auto pairs = built_pairs();
  for (auto _ : state) compare_all(pairs);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(BM_CompareExactly)->Unit(benchmark::kMicrosecond);

const char* order_name(const core::Result<functions::expression::Order>& o) {
  using functions::expression::Order;
  if (!o) return "failed";
  switch (*o) {
    case Order::less: return "less";
    case Order::equal: return "equal";
    case Order::greater: return "greater";
    case Order::undecided: return "undecided";
  }
  return "?";
}

// Answers false when SymPy could not measure.
bool compare_with_sympy() {
  json::Value values = json::Value::array();
  for (const std::string& text : value_texts()) values.push_back(text);
  json::Value pairs = json::Value::array();
  for (const auto& [a, b] : pair_texts()) pairs.push_back(json::Value::array({a, b}));
  const auto sympy = bench::run_sympy("sympy_exact.py", json::Value{{"values", values}, {"pairs", pairs}, {"rounds", 5}});
  if (!sympy) return bench::sympy_failed();
  std::vector<std::string> pair_names;
  for (const auto& [a, b] : pair_texts()) pair_names.push_back(a + " against " + b);
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"rounds", shape::number()},
      {"evaluate_seconds", shape::number()},
      {"sign_seconds", shape::number()},
      {"eq_seconds", shape::number()},
      {"signs", shape::cases(pair_names, shape::text())},
      {"equalities", shape::cases(pair_names, shape::text())},
      {"values", shape::cases(value_texts(), shape::or_null(shape::number()))},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  const double evaluations = bench::per_second(evaluate_all);
  const auto built = built_pairs();
  const double comparisons = bench::per_second([&] { return compare_all(built); });
  const auto rate = [&](const char* key, double count) {
    const double seconds = (*sympy)[key].get<double>();
    return seconds > 0 ? count / seconds : 0.0;
  };
  const double rounds = (*sympy)["rounds"].get<double>();
  const double sympy_eval = rate("evaluate_seconds", rounds * static_cast<double>(value_texts().size()));
  const double sympy_sign = rate("sign_seconds", rounds * static_cast<double>(pair_texts().size()));
  const double sympy_eq = rate("eq_seconds", rounds * static_cast<double>(pair_texts().size()));
  std::printf("exact evaluations per second: engine %.0f; SymPy parse_expr (number backend %s) %.0f, %.0fx\n",
              evaluations, (*sympy)["ground"].get<std::string>().c_str(), sympy_eval, evaluations / sympy_eval);
  std::printf("comparisons per second: engine %.0f; SymPy sign(a - b) %.0f, %.0fx; SymPy Eq(a, b).simplify() %.0f, "
              "%.0fx\n",
              comparisons, sympy_sign, comparisons / sympy_sign, sympy_eq, comparisons / sympy_eq);
  if (bench::instructions::counting()) {
    // One more call of each of the engine's rounds, counted, beside SymPy's
    // timed loops: instructions per evaluation and per comparison.
    bench::instructions::border();
    evaluate_all();
    bench::instructions::border();
    const auto evaluated = bench::instructions::last_call();
    bench::instructions::border();
    compare_all(built);
    bench::instructions::border();
    const auto compared = bench::instructions::last_call();
    const auto each = [&](const char* key, double count) {
      const json::Value& counted = (*sympy)[key];
      return counted.is_number() ? counted.get<double>() / count : 0.0;
    };
    const double values_n = static_cast<double>(value_texts().size());
    const double pairs_n = static_cast<double>(pair_texts().size());
    if (evaluated && compared) {
      const double ours_eval = static_cast<double>(*evaluated) / values_n;
      const double ours_compare = static_cast<double>(*compared) / pairs_n;
      const double their_eval = each("evaluate_instructions", rounds * values_n);
      const double their_sign = each("sign_instructions", rounds * pairs_n);
      const double their_eq = each("eq_instructions", rounds * pairs_n);
      std::printf("by instructions (callgrind): an evaluation engine %.0f, SymPy %.0f, %.0fx; a comparison engine %.0f, "
                  "SymPy sign(a - b) %.0f, %.0fx, SymPy Eq(a, b).simplify() %.0f, %.0fx\n",
                  ours_eval, their_eval, their_eval / ours_eval, ours_compare, their_sign, their_sign / ours_compare,
                  their_eq, their_eq / ours_compare);
    }
  }
  std::printf("%-34s %-24s %-10s %s\n", "pair", "", "engine", "SymPy sign");
  const auto& decisions = (*sympy)["signs"];
  bench::Comparison answers("SymPy (sign)");
  for (std::size_t i = 0; i < built.size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto ours = functions::expression::compare(built[i].first, built[i].second, budget);
    const std::string theirs = decisions[i].get<std::string>();
    std::printf("%-34s %-24s %-10s %s\n", pair_texts()[i].first.c_str(), pair_texts()[i].second.c_str(),
                order_name(ours), theirs.c_str());
    const std::string mine = order_name(ours);
    const std::string item = pair_texts()[i].first + " against " + pair_texts()[i].second;
    if (mine == "less" || mine == "equal" || mine == "greater")
      answers.same(item, mine, theirs);
    else
      answers.known(item, "the engine leaves the order undecided (" + mine + ")");
  }
  // Each value SymPy evaluated beside the engine's, in floats.
  bench::Comparison values_compared("SymPy (evaluation)");
  for (std::size_t i = 0; i < value_texts().size(); ++i) {
    const std::string& text = value_texts()[i];
    std::uint64_t visits = 0;
    const auto ours = functions::expression::numerical::evaluate(exact(text), {}, visits);
    const json::Value& theirs = (*sympy)["values"][i];
    values_compared.check(text, ours && theirs.is_number() && bench::close_enough(*ours, theirs.get<double>()),
                          ours ? json::write(json::Value(*ours)) : std::string("no value"), json::write(theirs));
  }
  // Eq(a, b).simplify(): true where the engine finds the two equal, false
  // where it orders them; unevaluated is SymPy leaving the pair undecided.
  bench::Comparison equalities("SymPy (equality)");
  for (std::size_t i = 0; i < built.size(); ++i) {
    algebra::Budget budget = algebra::Budget::default_();
    const std::string mine = order_name(functions::expression::compare(built[i].first, built[i].second, budget));
    const std::string theirs = (*sympy)["equalities"][i].get<std::string>();
    const std::string& item = pair_names[i];
    if (mine != "less" && mine != "equal" && mine != "greater")
      equalities.known(item, "the engine leaves the order undecided (" + mine + ")");
    else if (theirs == "undecided")
      equalities.known(item, "SymPy's Eq(a, b).simplify() leaves the equation unevaluated");
    else
      equalities.same(item, mine == "equal" ? "equal" : "different", theirs);
  }
  const bool signs_agree = answers.verdict();
  const bool values_agree = values_compared.verdict();
  return equalities.verdict() && signs_agree && values_agree;
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options&) { return lumaro::compare_with_sympy(); });
}
