// The integer engine beside PARI/GP's C library (Debian's libpari-dev, in this
// process) on the same integers.
//
// - gcd with a Bézout pair: 1,000 pairs of up to 256 bits. The engine answers
//   "integer_euclid" whole (the trace a learner follows, row by row, the
//   proven pair, the lcm cell); PARI's bezout answers the gcd and the pair.
//   The same steps without the trace (as inverses and congruences run them)
//   are timed too.
// - factorisation: 1,000 integers that trial division finishes within its
//   100,000 steps (below 2^35, and smooth numbers of up to 200 bits times one
//   prime below 2^32); PARI's factor (Z_factor) on the same.
// - primality: 1,000 integers below 200,001², half of them primes (which
//   trial division proves only by trying every candidate up to the square
//   root) and half composites; PARI's isprime, which proves its answers too.
//
// Answers are checked against PARI's before anything is timed. Each case is
// timed alone by the best of three runs (eight calls a run for the quick
// ones); the median over the cases is printed for each side with the ratio
// engine / PARI. The Google Benchmark cases time the engine alone, one whole
// set per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "bench/support/timing.hpp"
#include "core/budget/budget.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/factor.hpp"
#include "core/integers/primality.hpp"
#include "core/json/json.hpp"

#ifdef LUMARO_HAVE_PARI
#include <pari/pari.h>
#endif

namespace lumaro::integers {
namespace {

constexpr int kCases = 1'000;

struct Cases {
  std::vector<std::pair<mpz_class, mpz_class>> pairs;
  std::vector<mpz_class> smooth;  // factorisations trial division finishes
  std::vector<mpz_class> primes;  // below 200,001²
  std::vector<mpz_class> composites;
};

const Cases& cases() {
  static const Cases made = [] {
    Cases c;
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, 108);
    std::mt19937_64 engine(108);
    const auto random = [&](unsigned long bits) {
      mpz_class n;
      mpz_urandomb(n.get_mpz_t(), state, bits);
      return n;
    };
    const auto prime_of = [&](unsigned long bits) {
      mpz_class n = random(bits);
      mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
      return n;
    };
    const mpz_class reach("40000400001");  // 200,001²
    for (int i = 0; i < kCases; ++i) {
      // Sizes spread up to the bound; a third of the pairs share a factor.
      mpz_class a = random(64 + engine() % 193), b = random(64 + engine() % 193);
      if (i % 3 == 0) {
        const mpz_class shared = random(8 + engine() % 56);
        a = a * shared, b = b * shared;
        if (bit_length(a) > kValueBits) a >>= bit_length(a) - kValueBits;
        if (bit_length(b) > kValueBits) b >>= bit_length(b) - kValueBits;
      }
      if (engine() % 2 == 0) a = -a;
      c.pairs.emplace_back(a, b);

      if (i % 2 == 0) {
        c.smooth.push_back(random(2 + engine() % 34) + 2);
      } else {
        const unsigned long target = 40 + engine() % 160;
        mpz_class n = prime_of(1 + engine() % 32);
        while (bit_length(n) < target) n *= prime_of(2 + engine() % 15);
        c.smooth.push_back(n);
      }

      mpz_class p = random(2 + engine() % 34);
      if (p >= reach) p -= reach;
      mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
      c.primes.push_back(p);
      mpz_class q = random(2 + engine() % 34) + 4;
      if (q >= reach) q -= reach;
      if (mpz_probab_prime_p(q.get_mpz_t(), 30) != 0) q += 1;
      c.composites.push_back(q);
    }
    gmp_randclear(state);
    return c;
  }();
  return made;
}

json::Value euclid_of(const mpz_class& a, const mpz_class& b) {
  auto budget = algebra::Budget::default_();
  return *euclid_result(a, b, budget);
}

json::Value factor_of(const mpz_class& n) {
  auto budget = algebra::Budget::default_();
  return *factor(n, budget);
}

json::Value prime_of(const mpz_class& n) {
  auto budget = algebra::Budget::default_();
  return *prime(n, budget);
}

void BM_EuclidResult(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& [a, b] : cases().pairs) benchmark::DoNotOptimize(euclid_of(a, b));
  state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_EuclidResult)->Unit(benchmark::kMillisecond);

void BM_Factorisation(benchmark::State& state) {
  for (auto _ : state)
    for (const mpz_class& n : cases().smooth) benchmark::DoNotOptimize(factor_of(n));
  state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_Factorisation)->Unit(benchmark::kMillisecond);

void BM_Primality(benchmark::State& state) {
  for (auto _ : state) {
    for (const mpz_class& n : cases().primes) benchmark::DoNotOptimize(prime_of(n));
    for (const mpz_class& n : cases().composites) benchmark::DoNotOptimize(prime_of(n));
  }
  state.SetItemsProcessed(state.iterations() * 2 * kCases);
}
BENCHMARK(BM_Primality)->Unit(benchmark::kMillisecond);

// Seconds per call: the best of three runs of `calls` calls.
template <class F>
double best_of_three(int calls, F run) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best / calls;
}

[[maybe_unused]] void report(const char* operation, const std::vector<double>& ours, const std::vector<double>& theirs) {
  const double engine = bench::median(ours), peer = bench::median(theirs);
  std::printf("%s (%zu cases): engine median %.3g us; PARI %.3g us; engine / PARI %.1fx\n", operation, ours.size(),
              engine * 1e6, peer * 1e6, engine / peer);
}

#ifdef LUMARO_HAVE_PARI

// The integers as PARI's, made once outside its stack so that a timed call
// does only the computation.
GEN held(const mpz_class& n) {
  const pari_sp top = avma;
  GEN x = strtoi(decimal(abs(n)).c_str());
  if (sgn(n) < 0) x = negi(x);
  x = gclone(x);
  set_avma(top);
  return x;
}

mpz_class from_pari(GEN x) { return mpz_class(itostr(x), 10); }

// PARI's factorisation of |n| as the engine writes it: base^exponent, joined.
std::string pari_factors(GEN n) {
  const pari_sp top = avma;
  const GEN found = Z_factor(absi(n));
  std::string text;
  for (long i = 1; i < lg(gel(found, 1)); ++i)
    text += from_pari(gcoeff(found, i, 1)).get_str() + "^" + std::to_string(itos(gcoeff(found, i, 2))) + " ";
  set_avma(top);
  return text;
}

std::string engine_factors(const json::Value& result) {
  std::string text;
  for (const json::Value& f : result["factors"])
    text += f["base"].get<std::string>() + "^" + std::to_string(f["exponent"].get<long>()) + " ";
  return text;
}

void compare_with_pari() {
  pari_init_opts(64'000'000, 0, INIT_DFTm | INIT_noINTGMPm);
  int disagreements = 0;

  std::vector<double> ours, theirs, euclid_alone;
  for (const auto& [a, b] : cases().pairs) {
    const GEN pa = held(a), pb = held(b);
    const json::Value result = euclid_of(a, b);
    const pari_sp top = avma;
    GEN u, v;
    const GEN d = bezout(pa, pb, &u, &v);
    if (result["gcd"] != from_pari(d).get_str() || result["u"] != from_pari(u).get_str() ||
        result["v"] != from_pari(v).get_str())
      ++disagreements;
    set_avma(top);
    ours.push_back(best_of_three(1, [&] { benchmark::DoNotOptimize(euclid_of(a, b)); }));
    euclid_alone.push_back(best_of_three(1, [&] {
      auto budget = algebra::Budget::default_();
      benchmark::DoNotOptimize(euclid_pair(a, b, budget));
    }));
    theirs.push_back(best_of_three(8, [&] {
      const pari_sp frame = avma;
      GEN pu, pv;
      benchmark::DoNotOptimize(bezout(pa, pb, &pu, &pv));
      set_avma(frame);
    }));
    gunclone(pa);
    gunclone(pb);
  }
  report("gcd with a Bezout pair, whole result with its trace", ours, theirs);
  report("  the same steps without the trace (as inverses and congruences run them)", euclid_alone, theirs);

  ours.clear();
  theirs.clear();
  std::vector<double> trials;
  for (const mpz_class& n : cases().smooth) {
    const GEN pn = held(n);
    const json::Value result = factor_of(n);
    if (result["complete"] != true || engine_factors(result) != pari_factors(pn)) ++disagreements;
    trials.push_back(result["search"]["trials"].get<double>());
    ours.push_back(best_of_three(1, [&] { benchmark::DoNotOptimize(factor_of(n)); }));
    theirs.push_back(best_of_three(8, [&] {
      const pari_sp frame = avma;
      benchmark::DoNotOptimize(Z_factor(pn));
      set_avma(frame);
    }));
    gunclone(pn);
  }
  report("factorisation within the trial-division budget", ours, theirs);
  std::printf("  trial divisions per case: median %.0f, most %.0f\n", bench::median(trials),
              *std::max_element(trials.begin(), trials.end()));

  for (const bool primes : {true, false}) {
    ours.clear();
    theirs.clear();
    for (const mpz_class& n : primes ? cases().primes : cases().composites) {
      const GEN pn = held(n);
      const json::Value result = prime_of(n);
      const bool proven = result["classification"] == "prime";
      if (proven != (isprime(pn) == 1) || result["status"] != "exact") ++disagreements;
      ours.push_back(best_of_three(1, [&] { benchmark::DoNotOptimize(prime_of(n)); }));
      theirs.push_back(best_of_three(8, [&] {
        const pari_sp frame = avma;
        benchmark::DoNotOptimize(isprime(pn));
        set_avma(frame);
      }));
      gunclone(pn);
    }
    report(primes ? "primality of primes below 200,001^2" : "primality of composites below 200,001^2", ours, theirs);
  }
  std::printf("answers that differ from PARI's: %d\n", disagreements);
  pari_close();
}

#else

void compare_with_pari() { std::printf("PARI missing (libpari-dev): the integer engine was timed alone\n"); }

#endif

}  // namespace
}  // namespace lumaro::integers

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  lumaro::integers::compare_with_pari();
  return 0;
}
