// The algebra kernel next to SymPy: real-root counting and isolation of 1,000
// generated polynomials of degree at most 12, and 1,000 quadratic equations
// solved over the reals.
//
// SymPy runs once, in a subprocess (/usr/bin/python3 with Debian's
// python3-sympy), on the same generated cases: Poly.count_roots and real_roots
// for the polynomials, solveset over the reals for the equations. Its answers
// are checked against ours (the same number of distinct real roots and the same
// smallest root to within 1e-5; the same real solutions to within 1e-9) and
// the time per call of each side is printed with the ratio. Polynomials that
// reach our exact limits (the work budget, or the 256-bit bound on the
// coefficients of a Sturm sequence) are counted by refusal and left out of the
// comparison. The Google Benchmark cases time our side alone, one whole set of
// 1,000 per iteration.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/sympy.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/real_roots.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/json/json.hpp"

namespace lumaro::algebra {
namespace {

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

void BM_SolveQuadratics(benchmark::State& state) {
  std::vector<Expr> equations;
  for (const auto& q : cases().quadratics) equations.push_back(quadratic_expr(q));
  for (auto _ : state)
    for (const Expr& e : equations) benchmark::DoNotOptimize(solve_one(e));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(equations.size()));
}
BENCHMARK(BM_SolveQuadratics)->Unit(benchmark::kMillisecond);

// Seconds per call of `run` over all cases, best of a few rounds.
template <class F>
double per_call(F run, int calls) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds / calls);
  }
  return best;
}

std::optional<json::Value> run_sympy() {
  json::Value input = json::Value::object();
  input["polynomials"] = cases().polynomials;
  input["quadratics"] = cases().quadratics;
  return bench::run_sympy("sympy_algebra.py", input);
}

void compare_with_sympy() {
  std::cout << "Running SymPy on the same cases (this takes a while)...\n" << std::flush;
  const auto sympy = run_sympy();
  if (!sympy) {
    std::cout << "SymPy could not be run (is python3-sympy installed for /usr/bin/python3?)\n";
    return;
  }

  std::vector<Coefficients> polys;
  for (const auto& p : cases().polynomials) polys.push_back(coefficients(p));
  int agree = 0;
  int refused = 0;
  std::map<std::string_view, int> refusals;
  for (std::size_t i = 0; i < polys.size(); ++i) {
    const RootAnswer ours = roots_of(polys[i]);
    const json::Value& theirs = (*sympy)["polynomials"]["answers"][i];
    if (!ours.ok) {
      ++refused;
      ++refusals[ours.refusal];
      continue;
    }
    const bool same_count = theirs[0].get<std::uint32_t>() == ours.count;
    bool same_root = theirs[1].is_null() == !ours.smallest.has_value();
    if (same_root && ours.smallest) same_root = std::abs(theirs[1].get<double>() - ours.smallest->approximate()) <= 1e-5;
    if (same_count && same_root) {
      ++agree;
    } else {
      std::cout << "  polynomial " << i << " disagrees: ours " << ours.count << " roots, SymPy " << theirs[0] << "\n";
    }
  }
  const double our_roots = per_call(
      [&] {
        for (const Coefficients& p : polys) benchmark::DoNotOptimize(roots_of(p));
      },
      kCases);
  const double their_roots = (*sympy)["polynomials"]["seconds"].get<double>() / kCases;
  std::printf("real roots: %d of %d agree, %d beyond our exact limits; %.1f us per call against SymPy's %.1f us: %.0fx\n",
              agree, kCases, refused, our_roots * 1e6, their_roots * 1e6, their_roots / our_roots);
  for (const auto& [code, n] : refusals) std::printf("  refused with \"%.*s\": %d\n", int(code.size()), code.data(), n);
  // The same comparison on the polynomials both sides answer.
  std::vector<Coefficients> answered;
  double their_answered = 0;
  for (std::size_t i = 0; i < polys.size(); ++i) {
    if (!roots_of(polys[i]).ok) continue;
    answered.push_back(polys[i]);
    their_answered += (*sympy)["polynomials"]["answers"][i][2].get<double>();
  }
  if (!answered.empty()) {
    const int n = static_cast<int>(answered.size());
    const double ours_answered = per_call(
        [&] {
          for (const Coefficients& p : answered) benchmark::DoNotOptimize(roots_of(p));
        },
        n);
    std::printf("  on the %d answered by both: %.1f us per call against SymPy's %.1f us: %.0fx\n", n,
                ours_answered * 1e6, their_answered / n * 1e6, their_answered / n / ours_answered);
  }

  std::vector<Expr> equations;
  for (const auto& q : cases().quadratics) equations.push_back(quadratic_expr(q));
  int solved_agree = 0;
  for (std::size_t i = 0; i < equations.size(); ++i) {
    const SolveAnswer ours = solve_one(equations[i]);
    const json::Value& theirs = (*sympy)["quadratics"]["answers"][i];
    bool same = ours.ok;
    if (same && theirs.is_string()) {
      same = ours.set == "domain";
    } else if (same) {
      same = ours.set != "domain" && theirs.size() == ours.values.size();
      for (std::size_t k = 0; same && k < ours.values.size(); ++k)
        same = std::abs(theirs[k].get<double>() - ours.values[k]) <= 1e-9 * std::max(1.0, std::abs(ours.values[k]));
    }
    if (same) {
      ++solved_agree;
    } else {
      std::cout << "  equation " << i << " disagrees: SymPy " << theirs << "\n";
    }
  }
  const double our_solve = per_call(
      [&] {
        for (const Expr& e : equations) benchmark::DoNotOptimize(solve_one(e));
      },
      kCases);
  const double their_solve = (*sympy)["quadratics"]["seconds"].get<double>() / kCases;
  std::printf("quadratics: %d of %d agree; %.1f us per call against SymPy's %.1f us: %.0fx\n", solved_agree, kCases,
              our_solve * 1e6, their_solve * 1e6, their_solve / our_solve);
}

}  // namespace
}  // namespace lumaro::algebra

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumaro::algebra::compare_with_sympy();
  return 0;
}
