// The algebra kernel next to its peers: real-root counting and isolation of
// 1,000 generated polynomials of degree at most 12, and 1,000 quadratic
// equations solved over the reals.
//
// Every peer does the engine's work on the same inputs. Real roots: the number
// of distinct real roots and the smallest real root to within one millionth;
// SymPy (Debian's python3-sympy, with python3-gmpy2 as its number backend, in
// a subprocess) by count_roots, intervals and refine_root, and PARI (Debian's
// libpari-dev, through its C library, in this process) by polsturm and
// polrootsreal at its lowest precision. Quadratics: SymPy's roots (a
// polynomial's roots by formula, as the engine solves) and solveset over the
// reals (its general solver), side by side. Answers are checked against ours
// (the same count and smallest root to within 1e-5; the same real solutions to
// within 1e-9). Each case is timed alone: the engine and PARI, which keep
// nothing between calls, by the best of three; SymPy by its first call on the
// case, as a learner's single question is, since SymPy caches its answers by
// their arguments and answers a repeated call from the cache. The median over
// the cases is printed per operation for each side with the ratio
// peer / engine. Polynomials the engine refuses (the work budget) are counted
// and timed apart. The Google Benchmark cases time our side alone, one whole
// set of 1,000 per iteration. --models=N sets the first N polynomials and the
// first N quadratics alone side by side (all unless told; at most 150).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
#include "bench/support/options.hpp"
#include "bench/support/pari.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/peer_answer.hpp"
#include "bench/support/sympy.hpp"
#include "bench/support/timing.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/real_roots.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/json/json.hpp"

namespace lumaro::algebra {
namespace {

using bench::median;

using real_roots::Coefficients;
using scalar::Expr;

constexpr int kCases = 1000;

struct Cases {
  std::vector<std::vector<long>> polynomials;  // constant term first
  std::vector<std::array<long, 3>> quadratics;  // a, b, c of a x^2 + b x + c = 0
};

// Half of the polynomials are products of small linear and quadratic factors
// (many real roots, some repeated), half have random small coefficients.
Cases generate() {
  std::mt19937 random(20261217);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  Cases cases;
  for (int i = 0; i < kCases; ++i) {
    const long degree = between(1, 12);
    std::vector<long> p;
    if (i % 2 == 0) {
      p = {1};
      while (static_cast<long>(p.size()) - 1 < degree) {
        std::vector<long> factor;
        if (degree - (static_cast<long>(p.size()) - 1) >= 2 && between(0, 2) == 0) {
          factor = {between(-6, 6), between(-3, 3), 1};
        } else {
          factor = {between(-4, 4), 1};
        }
        std::vector<long> next(p.size() + factor.size() - 1, 0);
        for (std::size_t a = 0; a < p.size(); ++a)
          for (std::size_t b = 0; b < factor.size(); ++b) next[a + b] += p[a] * factor[b];
        p = next;
      }
    } else {
      for (long k = 0; k <= degree; ++k) p.push_back(between(-9, 9));
      if (p.back() == 0) p.back() = 1;
    }
    cases.polynomials.push_back(p);
  }
  for (int i = 0; i < kCases; ++i) {
    long a = between(-6, 6);
    if (i % 50 != 0 && a == 0) a = 1;  // a few linear and constant equations
    cases.quadratics.push_back({a, between(-12, 12), between(-12, 12)});
  }
  return cases;
}

Rational integer(long v) { return rational(v); }

Coefficients coefficients(const std::vector<long>& p) {
  Coefficients out;
  for (long c : p) out.push_back(integer(c));
  return out;
}

Expr quadratic_expr(const std::array<long, 3>& q) {
  const Expr x = Expr::Symbol{"s:x"};
  auto product = [](Expr a, Expr b) {
    std::vector<Expr> factors;
    factors.push_back(std::move(a));
    factors.push_back(std::move(b));
    return Expr(Expr::Multiply{std::move(factors)});
  };
  std::vector<Expr> terms;
  terms.push_back(product(Expr::Rational{integer(q[0])}, Expr::IntegerPower{x, 2}));
  terms.push_back(product(Expr::Rational{integer(q[1])}, x));
  terms.push_back(Expr::Rational{integer(q[2])});
  return difference(Expr::Add{std::move(terms)}, Expr::Rational{});
}

struct RootAnswer {
  bool ok = false;
  std::string_view refusal;  // the failure's code when not ok
  std::uint32_t count = 0;
  std::optional<Rational> smallest;
};

// The number of distinct real roots and the smallest one, to within 1e-6.
RootAnswer roots_of(const Coefficients& p) {
  Budget budget = Budget::default_();
  RootAnswer answer;
  auto n = real_roots::count(p, budget);
  if (!n) return RootAnswer{false, n.error().code};
  auto free = real_roots::square_free(p, budget);
  if (!free) return RootAnswer{false, free.error().code};
  auto smallest = real_roots::near_root(*free, budget);
  if (!smallest) return RootAnswer{false, smallest.error().code};
  return RootAnswer{true, {}, *n, *smallest};
}

struct SolveAnswer {
  bool ok = false;
  std::string set;
  std::vector<double> values;
};

double approximate(const exact::Exact& e) {
  if (const auto* r = std::get_if<Rational>(&e.value)) return r->approximate();
  const auto& root = std::get<exact::QuadraticRoot>(e.value);
  const double b = root.b.approximate();
  const double c = root.c.approximate();
  const double s = std::sqrt(b * b - 4 * c);
  return root.minus() ? (-b - s) / 2 : (-b + s) / 2;
}

SolveAnswer solve_one(const Expr& equation) {
  Budget budget = Budget::default_();
  auto form = polynomial::Form::from_expr(equation, budget);
  if (!form) return {};
  auto solved = solve::solutions(*form, "s:x", false, budget);
  if (!solved) return {};
  SolveAnswer answer{true, solved->set, {}};
  for (const auto& [value, multiplicity] : solved->values) answer.values.push_back(approximate(value));
  return answer;
}

const Cases& cases() {
  static const Cases c = generate();
  return c;
}

void BM_RealRootsCountAndIsolate(benchmark::State& state) {
  std::vector<Coefficients> polys;
  for (const auto& p : cases().polynomials) polys.push_back(coefficients(p));
  for (auto _ : state)
    for (const Coefficients& p : polys) benchmark::DoNotOptimize(roots_of(p));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polys.size()));
}
BENCHMARK(BM_RealRootsCountAndIsolate)->Unit(benchmark::kMillisecond);

// The polynomials of degree at most 6 alone: the same work before and after a
// change that lets higher degrees be answered.
void BM_RealRootsDegreeAtMostSix(benchmark::State& state) {
  std::vector<Coefficients> polys;
  for (const auto& p : cases().polynomials)
    if (p.size() <= 7) polys.push_back(coefficients(p));
  for (auto _ : state)
    for (const Coefficients& p : polys) benchmark::DoNotOptimize(roots_of(p));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polys.size()));
}
BENCHMARK(BM_RealRootsDegreeAtMostSix)->Unit(benchmark::kMillisecond);

void BM_SolveQuadratics(benchmark::State& state) {
  std::vector<Expr> equations;
  for (const auto& q : cases().quadratics) equations.push_back(quadratic_expr(q));
  for (auto _ : state)
    for (const Expr& e : equations) benchmark::DoNotOptimize(solve_one(e));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(equations.size()));
}
BENCHMARK(BM_SolveQuadratics)->Unit(benchmark::kMillisecond);

// Seconds of one call of `run`, best of three.
template <class F>
double best_of_three(F run) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// One operation's line: the engine's median and each peer's, with the ratio.
void report(const char* operation, std::size_t cases, const std::vector<double>& ours,
            const std::vector<std::pair<const char*, std::vector<double>>>& peers) {
  const double engine = median(ours);
  std::printf("%s (%zu cases): engine median %.2f us", operation, cases, engine * 1e6);
  for (const auto& [name, times] : peers) {
    if (times.empty()) continue;
    const double peer = median(times);
    std::printf("; %s %.2f us, %.1fx", name, peer * 1e6, peer / engine);
  }
  std::printf("\n");
}

std::optional<json::Value> run_sympy(const Cases& shown) {
  json::Value input = json::Value::object();
  input["polynomials"] = shown.polynomials;
  input["quadratics"] = shown.quadratics;
  return bench::run_sympy("sympy_algebra.py", input);
}

bool close_to(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// Answers false when an answer of a peer that ran differs from the engine's.
bool compare_real_roots(const std::optional<json::Value>& sympy, const Cases& shown) {
  std::vector<Coefficients> polys;
  for (const auto& p : shown.polynomials) polys.push_back(coefficients(p));
  const bench::pari::Polynomials pari(shown.polynomials);
  std::vector<double> ours, theirs_sympy, theirs_pari;
  std::vector<double> refused_ours, refused_sympy, refused_pari;
  std::map<std::string_view, int> refusals;
  bench::Comparison with_sympy("SymPy (real roots)");
  bench::Comparison with_pari("PARI (real roots)");
  int pari_refused = 0;
  for (std::size_t i = 0; i < polys.size(); ++i) {
    const RootAnswer answer = roots_of(polys[i]);
    const double mine = best_of_three([&] { benchmark::DoNotOptimize(roots_of(polys[i])); });
    std::optional<double> sympy_seconds;
    if (sympy) sympy_seconds = (*sympy)["polynomials"][i][2].get<double>();
    std::optional<double> pari_seconds;
    std::optional<bench::pari::Answer> pari_answer;
    if (bench::pari::available()) {
      pari_answer = pari.count_and_isolate(i);
      pari_seconds = best_of_three([&] { benchmark::DoNotOptimize(pari.count_and_isolate(i)); });
      if (!pari_answer) ++pari_refused;
    }
    const std::string item = "polynomial " + std::to_string(i);
    if (!answer.ok) {
      const std::string why = "refused by the engine with \"" + std::string(answer.refusal) + "\"";
      if (sympy) with_sympy.known(item, why);
      if (pari_seconds) with_pari.known(item, why);
      ++refusals[answer.refusal];
      refused_ours.push_back(mine);
      if (sympy_seconds) refused_sympy.push_back(*sympy_seconds);
      if (pari_seconds) refused_pari.push_back(*pari_seconds);
      continue;
    }
    ours.push_back(mine);
    const double smallest = answer.smallest ? answer.smallest->approximate() : 0;
    if (sympy) {
      theirs_sympy.push_back(*sympy_seconds);
      const json::Value& a = (*sympy)["polynomials"][i];
      bool same = a[0].get<std::uint32_t>() == answer.count && a[1].is_null() == !answer.smallest;
      if (same && answer.smallest) same = close_to(a[1].get<double>(), smallest, 1e-5);
      with_sympy.check(item, same, std::to_string(answer.count) + " roots, smallest " + std::to_string(smallest),
                       json::write(a));
    }
    if (pari_seconds) {
      theirs_pari.push_back(*pari_seconds);
      bool same = pari_answer && pari_answer->count == static_cast<long>(answer.count) &&
                  pari_answer->smallest.has_value() == answer.smallest.has_value();
      if (same && answer.smallest) same = close_to(*pari_answer->smallest, smallest, 1e-5);
      if (!pari_answer)
        with_pari.known(item, "refused by PARI");
      else
        with_pari.check(item, same, std::to_string(answer.count) + " roots, smallest " + std::to_string(smallest),
                        std::to_string(pari_answer->count) + " roots, smallest " +
                            (pari_answer->smallest ? std::to_string(*pari_answer->smallest) : std::string("none")));
    }
  }
  std::printf("real roots: SymPy %s, PARI %s; of %zu answered by the engine, %zu agree with SymPy, %zu with PARI\n",
              sympy ? ("ran, number backend " + (*sympy)["ground"].get<std::string>()).c_str() : "missing",
              bench::pari::available() ? "ran" : "missing (libpari-dev)", ours.size(), with_sympy.agreed(),
              with_pari.agreed());
  report("count and isolate", ours.size(), ours, {{"SymPy", theirs_sympy}, {"PARI", theirs_pari}});
  if (!refused_ours.empty()) {
    for (const auto& [code, n] : refusals) std::printf("  refused by the engine with \"%.*s\": %d\n", int(code.size()), code.data(), n);
    report("  refused cases apart", refused_ours.size(), refused_ours,
           {{"SymPy", refused_sympy}, {"PARI", refused_pari}});
  }
  if (pari_refused > 0) std::printf("  PARI refused %d\n", pari_refused);
  const bool sympy_agrees = !sympy || with_sympy.verdict();
  return (!bench::pari::available() || with_pari.verdict()) && sympy_agrees;
}

// Answers false when an answer of SymPy's differs from the engine's.
bool compare_quadratics(const std::optional<json::Value>& sympy, const Cases& shown) {
  std::vector<Expr> equations;
  for (const auto& q : shown.quadratics) equations.push_back(quadratic_expr(q));
  std::vector<double> ours, by_roots, by_solveset;
  bench::Comparison with_roots("SymPy (roots)");
  bench::Comparison with_solveset("SymPy (solveset)");
  auto agrees = [](const SolveAnswer& answer, const json::Value& theirs) {
    if (!answer.ok) return false;
    if (theirs.is_string()) return answer.set == "domain";
    if (answer.set == "domain" || theirs.size() != answer.values.size()) return false;
    for (std::size_t k = 0; k < answer.values.size(); ++k)
      if (!close_to(theirs[k].get<double>(), answer.values[k], 1e-9 * std::max(1.0, std::abs(answer.values[k]))))
        return false;
    return true;
  };
  for (std::size_t i = 0; i < equations.size(); ++i) {
    const SolveAnswer answer = solve_one(equations[i]);
    ours.push_back(best_of_three([&] { benchmark::DoNotOptimize(solve_one(equations[i])); }));
    if (!sympy) continue;
    const json::Value& r = (*sympy)["roots"][i];
    const json::Value& s = (*sympy)["solveset"][i];
    if (!r[0].is_string()) by_roots.push_back(r[1].get<double>());
    by_solveset.push_back(s[1].get<double>());
    std::string mine = answer.ok ? answer.set : "refused";
    for (const double v : answer.values) mine += " " + std::to_string(v);
    with_roots.check("quadratic " + std::to_string(i), agrees(answer, r[0]), mine, json::write(r[0]));
    with_solveset.check("quadratic " + std::to_string(i), agrees(answer, s[0]), mine, json::write(s[0]));
  }
  std::printf("quadratics: %zu of %zu agree with SymPy's roots, %zu with its solveset\n", with_roots.agreed(),
              equations.size(),
              with_solveset.agreed());
  report("solve a quadratic", equations.size(), ours, {{"SymPy roots", by_roots}, {"SymPy solveset", by_solveset}});
  if (!sympy) return true;
  const bool roots_agree = with_roots.verdict();
  return with_solveset.verdict() && roots_agree;
}

// The first `count` of `all` (all of them when there are fewer).
template <class T>
std::vector<T> first_of(const std::vector<T>& all, std::size_t count) {
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

// Answers false when a peer could not measure; over the first `count`
// polynomials and the first `count` quadratics.
bool compare_with_peers(std::size_t count) {
  const Cases shown{first_of(cases().polynomials, count), first_of(cases().quadratics, count)};
  std::cout << "Running SymPy on the same cases (this takes a while)...\n" << std::flush;
  const auto sympy = run_sympy(shown);
  if (!sympy)
    return bench::sympy_failed();
  namespace shape = bench::shape;
  const bench::Shape solved =
      shape::tuple({shape::either(shape::text(), shape::list(shape::number())), shape::number()});
  const bench::Shape answer = shape::object({
      {"ground", shape::text()},
      {"polynomials", shape::cases(shown.polynomials.size(), "polynomial",
                                   shape::tuple({shape::integer(), shape::or_null(shape::number()), shape::number()}))},
      {"roots", shape::cases(shown.quadratics.size(), "quadratic", solved)},
      {"solveset", shape::cases(shown.quadratics.size(), "quadratic", solved)},
  });
  if (!bench::answer_fits("SymPy", *sympy, answer)) return false;
  const bool roots = compare_real_roots(sympy, shown);
  return compare_quadratics(sympy, shown) && roots;
}

}  // namespace
}  // namespace lumaro::algebra

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 1, [](const lumaro::bench::Options& given) {
    return lumaro::algebra::compare_with_peers(
        given.models.value_or(static_cast<std::size_t>(lumaro::algebra::kCases)));
  });
}
