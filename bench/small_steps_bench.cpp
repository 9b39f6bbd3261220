// The small-step search next to mathsteps: 500 generated right steps, each
// explained by chain_in and, side by side in the same run, given to the npm
// package mathsteps (pinned in bench/mathsteps/package.json, run by Node as a
// peer, never a dependency of the product).
//
// The two sides do different jobs in the main comparison. The engine is given
// the previous line and the learner's line and explains the step between
// them as a chain of small named moves (or finds none). mathsteps is given the
// previous line only, never the learner's, and works the answer out itself:
// it simplifies the previous expression or solves the previous equation step
// by step, answering every line its steps pass through, and it explains the
// step when one of those lines is the learner's line. Each line it answers is
// read back and its value checked by the engine (an expression the same
// rational function as the learner's line, an equation of degree one holding
// at the step's root), so that an explanation is counted only where
// mathsteps did the work; a line the engine does not read is listed, never
// counted. A step bench/mathsteps/unexplained.txt lists that mathsteps then
// explains fails the program too: the list, or the peer, has changed and is
// to be looked at. The like-for-like row is the factorisations: on the same
// 150 polynomials (factorising by two numbers, by a common factor and as a
// difference of squares), mathsteps.factor takes a polynomial to its factors
// in named steps, the job of the engine's factorisation chains, and reaches
// the learner's line when its last line holds the same factors.
//
// The steps are those of school working, fifty of each kind: distributing a
// factor, multiplying two brackets, squaring a sum, collecting like terms,
// factorising by two numbers, by a common factor and as a difference of
// squares, moving a term across an equation, dividing both members, and
// working a number out in order of operations. Each step is timed alone on
// both sides, best of three (neither side keeps anything between calls);
// lines are parsed before the clock runs. The Google Benchmark case times our
// side alone over all 500 steps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <fstream>
#include <numeric>
#include <optional>
#include <set>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/node.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/timing.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/interpret/interpret.hpp"
#include "core/steps/search.hpp"
#include "core/algebra/form.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::steps {
namespace {

using bench::median;

constexpr int kEachKind = 50;
const std::string kX = "s:x";

struct Step {
  const char* kind;   // what the learner did
  bool equation;
  std::string from;   // the previous line
  std::string to;     // the learner's line (right)
  std::string root;   // an equation's solution ("7/2"), whole or p/q
};

// "+3", "-3"; with `first`, "3" and "-3".
std::string signed_text(long n, bool first = false) {
  if (n < 0) return std::to_string(n);
  return (first ? "" : "+") + std::to_string(n);
}
// c·x with the coefficient 1 left out: "x", "-x", "3x".
std::string x_term(long c, bool first = false) {
  if (c == 1) return first ? "x" : "+x";
  if (c == -1) return "-x";
  return signed_text(c, first) + "x";
}

std::vector<Step> generate() {
  std::mt19937 random(20261217);
  auto pick = [&](long low, long high) { return std::uniform_int_distribution<long>(low, high)(random); };
  auto nonzero = [&](long low, long high) {
    long n = 0;
    while (n == 0) n = pick(low, high);
    return n;
  };
  std::vector<Step> steps;
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(2, 9), b = nonzero(-9, 9), c = pick(1, 9);
    steps.push_back({"distribute", false, std::to_string(a) + "(x" + signed_text(b) + ")" + signed_text(c),
                     std::to_string(a) + "x" + signed_text(a * b) + signed_text(c)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(1, 9), b = pick(1, 9);
    steps.push_back({"two brackets", false, "(x+" + std::to_string(a) + ")(x+" + std::to_string(b) + ")",
                     "x^2" + x_term(a + b) + signed_text(a * b)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = nonzero(-9, 9);
    steps.push_back({"square of a sum", false, "(x" + signed_text(a) + ")^2",
                     "x^2" + x_term(2 * a) + signed_text(a * a)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(2, 9), b = pick(1, 9), c = pick(2, 9), d = pick(1, 9);
    steps.push_back({"collect", false, x_term(a, true) + signed_text(b) + x_term(c) + signed_text(d),
                     x_term(a + c, true) + signed_text(b + d)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(1, 9), b = pick(1, 9);
    steps.push_back({"two numbers", false, "x^2" + x_term(a + b) + signed_text(a * b),
                     "(x+" + std::to_string(a) + ")(x+" + std::to_string(b) + ")"});
  }
  for (int i = 0; i < kEachKind; ++i) {
    long a = pick(1, 9), b = pick(1, 9);
    while (std::gcd(a, b) != 1) b = pick(1, 9);
    const long k = pick(2, 9);
    steps.push_back({"common factor", false, x_term(k * a, true) + signed_text(k * b),
                     std::to_string(k) + "(" + x_term(a, true) + signed_text(b) + ")"});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(1, 12);
    steps.push_back({"difference of squares", false, "x^2-" + std::to_string(a * a),
                     "(x+" + std::to_string(a) + ")(x-" + std::to_string(a) + ")"});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(2, 9), b = nonzero(-9, 9), c = pick(-20, 20);
    steps.push_back({"move a term", true, x_term(a, true) + signed_text(b) + "=" + std::to_string(c),
                     x_term(a, true) + "=" + std::to_string(c - b),
                     std::to_string(c - b) + "/" + std::to_string(a)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(2, 9), c = nonzero(-9, 9);
    steps.push_back({"divide both members", true, x_term(a, true) + "=" + std::to_string(a * c),
                     "x=" + std::to_string(c), std::to_string(c)});
  }
  for (int i = 0; i < kEachKind; ++i) {
    const long a = pick(2, 9), b = pick(2, 9), c = pick(1, 20);
    steps.push_back({"order of operations", false,
                     std::to_string(a) + "*" + std::to_string(b) + "+" + std::to_string(c),
                     std::to_string(a * b + c)});
  }
  return steps;
}

const std::vector<Step>& all_steps() {
  static const std::vector<Step> s = generate();
  return s;
}

struct Lines {
  scalar::ScalarItem from;
  scalar::ScalarItem to;
};

const std::vector<Lines>& parsed() {
  static const std::vector<Lines> lines = [] {
    std::vector<Lines> out;
    for (const Step& s : all_steps()) {
      auto from = scalar::interpret(s.from, "s");
      auto to = scalar::interpret(s.to, "s");
      if (!from || !to) {
        std::cerr << "unreadable step: " << s.from << " -> " << s.to << "\n";
        std::exit(1);
      }
      out.push_back({from->item, to->item});
    }
    return out;
  }();
  return lines;
}

bool is_factorisation(const Step& s) {
  const std::string_view kind = s.kind;
  return kind == "two numbers" || kind == "common factor" || kind == "difference of squares";
}

std::optional<Chain> explain(const Lines& l) {
  return chain_in(l.from, l.to, kX, notation::Notation::portuguese());
}

void BM_SmallSteps(benchmark::State& state) {
  const auto& all = parsed();
  for (auto _ : state)
    for (const Lines& l : all) benchmark::DoNotOptimize(explain(l));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_SmallSteps)->Unit(benchmark::kMillisecond);

// A line as the peer script compares it with the learner's: no blanks or
// "*", and "+-" read as "-".
std::string plain(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '*') out += c;
  for (std::size_t at; (at = out.find("+-")) != std::string::npos;) out.replace(at, 2, "-");
  return out;
}

// The bracketed factors of a product (a power counted as its repeats), sorted,
// after what stands outside them: "(x+3)(x-3)" and "(x-3)(x+3)" give the
// same, and so do "(x+1)^2" and "(x+1)(x+1)", as the peer script reads them.
std::vector<std::string> factors(std::string_view text) {
  const std::string t = plain(text);
  static const std::regex factor(R"((\([^()]*\))(?:\^(\d+))?)");
  std::vector<std::string> parts;
  for (auto it = std::sregex_iterator(t.begin(), t.end(), factor); it != std::sregex_iterator(); ++it)
    for (int n = (*it)[2].matched ? std::stoi((*it)[2].str()) : 1; n > 0; --n) parts.push_back((*it)[1].str());
  std::sort(parts.begin(), parts.end());
  parts.insert(parts.begin(), std::regex_replace(t, factor, ""));
  return parts;
}

// Whether `line`, one of mathsteps' lines for the step `s` whose learner's
// line the engine read as `to`, has the step's value, worked out by the
// engine: an expression whose polynomial form is the learner's line's, an
// equation whose two members differ by a polynomial of degree one in x that
// vanishes at the step's root (so that its one solution is the step's).
// Nothing when the engine does not read the line.
std::optional<bool> same_value(const Step& s, const scalar::ScalarItem& to, const std::string& line) {
  namespace polynomial = algebra::polynomial;
  auto read = scalar::interpret(line, "s");
  if (!read) return std::nullopt;
  const auto sides = read->item.expressions();
  auto budget = algebra::Budget::default_();
  const auto form = [&](const scalar::Expr& e) { return polynomial::Form::from_expr(e, budget); };
  if (!s.equation) {
    const auto wanted = to.expressions();
    if (sides.size() != 1 || wanted.size() != 1) return false;
    const auto theirs = form(sides[0]);
    const auto ours = form(wanted[0]);
    if (!theirs || !ours) return std::nullopt;
    return theirs->numerator == ours->numerator && theirs->denominator == ours->denominator;
  }
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&read->item);
  if (relation == nullptr || relation->operator_ != "eq") return false;
  const auto left = form(relation->left);
  const auto right = form(relation->right);
  if (!left || !right) return std::nullopt;
  const auto members = polynomial::Form::sub(*left, *right, budget);
  const auto root = bench::fraction_of(s.root);
  if (!members || !root || polynomial::Poly::degree(members->numerator, kX) != 1 ||
      polynomial::Poly::degree(members->denominator, kX) != 0)
    return false;
  const auto there = polynomial::Poly::eval(members->numerator, kX, *root, budget);
  return there && there->is_zero();
}

// The steps mathsteps is known not to explain, by their names
// (bench/mathsteps/unexplained.txt): a null answer is a refusal unless the
// step is one of them, so that a mathsteps that answers nothing for steps it
// explains gives no ratio.
std::set<std::string> unexplained() {
  std::set<std::string> names;
  std::ifstream in(std::string(LUMARO_BENCH_DIR) + "/mathsteps/unexplained.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() != '#') names.insert(line);
  return names;
}

// Answers false when mathsteps could not measure, a line it says it reached
// is not the learner's, or it explains none of a step it is not known to
// leave unexplained.
bool compare_with_mathsteps() {
  const auto& steps = all_steps();
  const auto& lines = parsed();
  std::vector<double> ours;
  std::vector<bool> ours_explained;
  for (const Lines& l : lines) {
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(explain(l));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ours.push_back(best);
    ours_explained.push_back(explain(l).has_value());
  }

  json::Value list = json::Value::array();
  json::Value factorisations = json::Value::array();
  std::vector<std::size_t> factorised;  // the indexes of the factorisation steps
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // Never the learner's line: mathsteps works the answer out itself.
    list.push_back(json::Value{{"kind", s.equation ? "equation" : "expression"}, {"from", s.from}});
    if (is_factorisation(s)) {
      factorisations.push_back(json::Value{{"from", s.from}});
      factorised.push_back(i);
    }
  }
  std::cout << "Running mathsteps on the same steps...\n" << std::flush;
  const auto peer = bench::run_node("mathsteps/steps.cjs",
                                    json::Value{{"steps", std::move(list)}, {"factor", std::move(factorisations)}});
  std::vector<std::string> step_names, factor_names;
  for (const Step& s : steps) step_names.push_back(std::string(s.kind) + ": " + s.from + " -> " + s.to);
  for (const std::size_t i : factorised) factor_names.push_back("factor " + steps[i].from + " -> " + steps[i].to);
  namespace shape = bench::shape;
  const bench::Shape answer = shape::object({
      {"version", shape::text()},
      {"each", shape::cases(step_names, shape::number())},
      {"lines", shape::cases(step_names, shape::list(shape::text()))},
      {"factor_each", shape::cases(factor_names, shape::number())},
      {"factored", shape::cases(factor_names, shape::list(shape::text()))},
  });
  if (peer && !bench::answer_fits("mathsteps", *peer, answer)) return false;
  // The learner's line among mathsteps' lines, found here: a step's, or a
  // factorisation's last line holding the learner's factors; null for none.
  std::vector<json::Value> explained(steps.size()), factored(factorised.size());
  if (peer) {
    for (std::size_t i = 0; i < steps.size(); ++i)
      for (const json::Value& line : (*peer)["lines"][i])
        if (explained[i].is_null() && plain(line.get<std::string>()) == plain(steps[i].to)) explained[i] = line;
    for (std::size_t j = 0; j < factorised.size(); ++j) {
      const json::Value& got = (*peer)["factored"][j];
      if (got.size() > 0 && factors(got[got.size() - 1].get<std::string>()) == factors(steps[factorised[j]].to))
        factored[j] = got[got.size() - 1];
    }
  }

  std::map<std::string, std::pair<int, int>> by_kind;  // explained by us, by mathsteps
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> times;  // ours, theirs
  int ours_count = 0;
  int theirs_count = 0;
  std::vector<double> theirs;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto& [us, them] = by_kind[steps[i].kind];
    if (ours_explained[i]) ++us, ++ours_count;
    if (peer && !explained[i].is_null()) ++them, ++theirs_count;
    times[steps[i].kind].first.push_back(ours[i]);
    if (peer) {
      theirs.push_back((*peer)["each"][i].get<double>());
      times[steps[i].kind].second.push_back(theirs.back());
    }
    if (!ours_explained[i]) std::cout << "  not explained by us: " << steps[i].from << " -> " << steps[i].to << "\n";
  }
  const double n = static_cast<double>(steps.size());
  std::printf("%zu right steps; small-step search median %.2f us per step, explains %d (%.1f%%)\n", steps.size(),
              median(ours) * 1e6, ours_count, 100.0 * ours_count / n);
  if (!peer)
    return bench::peer_failed("mathsteps", bench::last_peer_failure() + " (node and `npm ci` in bench/mathsteps are needed)");
  std::printf("mathsteps %s median %.2f us per step, explains %d (%.1f%%); mathsteps / engine %.1fx\n",
              (*peer)["version"].get<std::string>().c_str(), median(theirs) * 1e6, theirs_count,
              100.0 * theirs_count / n, median(theirs) / median(ours));
  std::vector<double> both_ours, both_theirs;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!ours_explained[i] || explained[i].is_null()) continue;
    both_ours.push_back(ours[i]);
    both_theirs.push_back(theirs[i]);
  }
  std::printf("on the %zu steps both explain: engine %.2f us, mathsteps %.2f us, %.1fx\n", both_ours.size(),
              median(both_ours) * 1e6, median(both_theirs) * 1e6, median(both_theirs) / median(both_ours));
  std::printf("%-24s %9s %11s %11s %13s\n", "kind (50 steps each)", "explained", "by mathsteps", "engine us",
              "mathsteps us");
  for (const auto& [kind, counts] : by_kind)
    std::printf("%-24s %9d %11d %11.2f %13.2f\n", kind.c_str(), counts.first, counts.second,
                median(times[kind].first) * 1e6, median(times[kind].second) * 1e6);

  // The same job on both sides: a polynomial taken to its factors.
  std::vector<double> chains, factor_times;
  int chained = 0, reached = 0;
  for (std::size_t j = 0; j < factorised.size(); ++j) {
    chains.push_back(ours[factorised[j]]);
    if (ours_explained[factorised[j]]) ++chained;
    factor_times.push_back((*peer)["factor_each"][j].get<double>());
    if (!factored[j].is_null()) ++reached;
  }
  std::printf("factorisation, the same job on both sides (%zu polynomials): engine chains %.2f us, %d reach the "
              "learner's line; mathsteps.factor %.2f us, %d reach it; mathsteps / engine %.1fx\n",
              factorised.size(), median(chains) * 1e6, chained, median(factor_times) * 1e6, reached,
              median(factor_times) / median(chains));
  // What mathsteps answers is checked case by case, not taken as given: each
  // line it gives has the step's value, by the engine's own working, and a
  // step it does not reach is one it is known not to explain.
  bench::Comparison answers("mathsteps");
  const std::set<std::string> known = unexplained();
  const auto unexplained_why = [&](const std::string& item, std::string_view why) {
    return known.contains(item) ? std::optional<std::string_view>(why) : std::nullopt;
  };
  std::vector<std::string> listed_but_explained;
  std::size_t not_read = 0;
  std::string first_not_read;
  const auto values = [&](const std::string& item, const Step& s, const scalar::ScalarItem& to,
                          const json::Value& given) {
    for (const json::Value& line : given) {
      const std::string text = line.get<std::string>();
      const auto same = same_value(s, to, text);
      if (!same) {
        if (not_read++ == 0) first_not_read = item + ": " + text;
        continue;
      }
      answers.check(item + " line " + text, *same, s.to, text);
    }
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string item = step_names[i];
    values(item, steps[i], lines[i].to, (*peer)["lines"][i]);
    if (explained[i].is_null())
      answers.declined(item, "none of its lines",
                       unexplained_why(item, "its steps from the line before do not pass through the learner's line"));
    else if (known.contains(item))
      listed_but_explained.push_back(item);
  }
  for (std::size_t j = 0; j < factorised.size(); ++j) {
    const Step& s = steps[factorised[j]];
    const std::string item = factor_names[j];
    values(item, s, lines[factorised[j]].to, (*peer)["factored"][j]);
    if (factored[j].is_null())
      answers.declined(item, "none of its lines",
                       unexplained_why(item, "mathsteps.factor does not end on the learner's factors"));
    else if (known.contains(item))
      listed_but_explained.push_back(item);
  }
  if (not_read > 0)
    std::printf("lines of mathsteps the engine does not read, not compared: %zu (the first: %s)\n", not_read,
                first_not_read.c_str());
  for (const std::string& item : listed_but_explained)
    std::printf("  explained by mathsteps, listed in bench/mathsteps/unexplained.txt: %s\n", item.c_str());
  const bool agreed = answers.verdict();
  if (!listed_but_explained.empty())
    return bench::peer_failed("mathsteps", "explains " + std::to_string(listed_but_explained.size()) +
                                               " steps listed as unexplained in bench/mathsteps/unexplained.txt (the "
                                               "first: " + listed_but_explained.front() + ")");
  return agreed;
}

}  // namespace
}  // namespace lumaro::steps

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1,
                            [](const lumaro::bench::Options&) { return lumaro::steps::compare_with_mathsteps(); });
}
