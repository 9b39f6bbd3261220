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
//   prime below 2^32); PARI's factor (Z_factor) on the same. Beside a plain C
//   loop over the same candidates, 1,000 short searches as well (below 2^20,
//   and products of primes below 2^10): the engine's trial division alone
//   against the loop, case by case, and apart from it the result's build and
//   the whole command; medians and the worst case by the floor's time.
// - primality: 1,000 integers below 200,001², half of them primes (which
//   trial division proves only by trying every candidate up to the square
//   root) and half composites; PARI's isprime, which proves its answers too.
//
// Each case is timed by its first call on both sides (neither keeps anything
// from an earlier call on the case), and the answers of those calls are checked
// against each other; the median over the cases is printed for each side with
// the median of the per-case ratios engine / PARI. The Google Benchmark cases time the engine alone, one whole
// set per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>
#include <sys/resource.h>

#include "bench/support/compare.hpp"
#include "bench/support/main.hpp"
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
  // Short searches: integers below 2^20 and products of primes below 2^10 up
  // to 64 bits, which trial division ends within a few hundred trials.
  std::vector<mpz_class> short_searches;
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

      if (i % 2 == 0) {
        c.short_searches.push_back(random(2 + engine() % 19) + 2);
      } else {
        const unsigned long target = 8 + engine() % 57;
        mpz_class n = prime_of(2 + engine() % 9);
        while (bit_length(n) < target) n *= prime_of(2 + engine() % 9);
        c.short_searches.push_back(n);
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

// Seconds of one call: the first call on a case, as a learner's question
// meets it (both sides are timed so: nothing kept from an earlier call).
template <class F>
double first_call(F run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The medians of both sides, and the median of the per-case ratios engine /
// PARI, which no single slow case decides.
[[maybe_unused]] void report(const char* operation, const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
  std::printf("%s (%zu cases, first call each): engine median %.3g us; PARI %.3g us; median engine / PARI %.2fx\n",
              operation, ours.size(), bench::median(ours) * 1e6, bench::median(theirs) * 1e6, bench::median(ratios));
}

// The floors the engine's certificates are held to: plain GMP loops that do
// the same arithmetic and write the same numbers as decimal text, with no
// budget, no bounds and no JSON.
//
// Euclid: every row's dividend, divisor, quotient, remainder and the two
// coefficients of the remainder, as text, and the row's "a=q\cdot b+r" line.
std::size_t plain_euclid_rows(const mpz_class& a, const mpz_class& b) {
  std::vector<std::string> texts;
  const bool swapped = abs(a) < abs(b);
  mpz_class r0 = swapped ? abs(b) : abs(a), r1 = swapped ? abs(a) : abs(b);
  mpz_class s0 = 1, s1 = 0, t0 = 0, t1 = 1, q, r;
  while (sgn(r1) != 0) {
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
    mpz_submul(s0.get_mpz_t(), q.get_mpz_t(), s1.get_mpz_t());
    mpz_submul(t0.get_mpz_t(), q.get_mpz_t(), t1.get_mpz_t());
    std::string ta = r0.get_str(), tb = r1.get_str(), tq = q.get_str(), tr = r.get_str();
    texts.push_back(ta + "=" + tq + "\\cdot " + tb + "+" + tr);
    texts.push_back(std::move(ta));
    texts.push_back(std::move(tb));
    texts.push_back(std::move(tq));
    texts.push_back(std::move(tr));
    texts.push_back(s0.get_str());
    texts.push_back(t0.get_str());
    mpz_swap(r0.get_mpz_t(), r1.get_mpz_t());
    mpz_swap(r1.get_mpz_t(), r.get_mpz_t());
    mpz_swap(s0.get_mpz_t(), s1.get_mpz_t());
    mpz_swap(t0.get_mpz_t(), t1.get_mpz_t());
  }
  benchmark::DoNotOptimize(texts);
  return texts.size();
}

// Trial division over the candidates the engine tries (2, then the odd
// numbers), within the same 100,000 trials: the C floor, its primes and
// exponents kept in machine words in a fixed array, the cofactor left in its
// GMP integer, and the next candidate and the trials recorded as the engine's
// search records them; nothing allocated once its record has been used.
struct PlainFactors {
  unsigned long base[64];
  unsigned exponent[64];
  int count = 0;
  mpz_class cofactor;
  unsigned long next = 2;
  std::uint64_t trials = 0;
};

void plain_trial_division(const mpz_class& n, PlainFactors& out) {
  mpz_class& m = out.cofactor;
  mpz_abs(m.get_mpz_t(), n.get_mpz_t());
  out.count = 0;
  unsigned long d = 2;
  std::uint64_t trials = 0;
  while (mpz_cmp_ui(m.get_mpz_t(), d * d) >= 0 && trials < algebra::Budget::kStepLimit) {
    ++trials;
    if (mpz_divisible_ui_p(m.get_mpz_t(), d) != 0) {
      mpz_divexact_ui(m.get_mpz_t(), m.get_mpz_t(), d);
      if (out.count > 0 && out.base[out.count - 1] == d) {
        ++out.exponent[out.count - 1];
      } else {
        out.base[out.count] = d;
        out.exponent[out.count++] = 1;
      }
    } else {
      d += d == 2 ? 1 : 2;
    }
  }
  out.next = d;
  out.trials = trials;
  benchmark::DoNotOptimize(out.count);
}

// The engine's search and the floor found the same primes and stopped at the
// same candidate after the same trials (the floor leaves the last prime in its
// cofactor, where the engine names it or adds it to the last prime's power).
bool same_search(const TrialSearch& ours, const PlainFactors& floor) {
  std::vector<std::pair<mpz_class, std::uint64_t>> a, b;
  for (const TrialPrime& p : ours.primes()) a.emplace_back(p.base, p.exponent);
  if (ours.rest_is_prime()) a.emplace_back(ours.rest(), 1);
  for (int i = 0; i < floor.count; ++i) b.emplace_back(floor.base[i], floor.exponent[i]);
  const bool complete = floor.cofactor < mpz_class(floor.next) * floor.next;
  mpz_class rest = floor.cofactor;
  if (complete && rest >= 2) {
    if (!b.empty() && b.back().first == rest)
      ++b.back().second;
    else
      b.emplace_back(rest, 1);
    rest = 1;
  }
  return a == b && ours.complete() == complete && (complete || ours.rest() == rest) && ours.next() == floor.next &&
         ours.trials() == floor.trials;
}

// The times this thread has left its core, by its own yielding or by the
// scheduler's.
long switches() {
  rusage used{};
  getrusage(RUSAGE_THREAD, &used);
  return used.ru_nvcsw + used.ru_nivcsw;
}

// Runs timed again because the thread left its core during them.
int retimed_runs = 0;

// Seconds per call of `calls` calls of `run(i)` in a row (i from 0), read
// once around them all: a short search is below the clock's grain on its own.
// `prepare` (untimed) comes before each run. A run during which the thread
// left its core times whatever ran in its place, so it is run again, up to
// 20 times, alike on every side.
template <class F, class P>
double per_call(int calls, F run, P prepare) {
  double seconds = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    prepare();
    const long before = switches();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) run(i);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
    if (switches() == before) break;
    ++retimed_runs;
  }
  return seconds;
}

template <class F>
double per_call(int calls, F run) {
  return per_call(calls, run, [] {});
}

// The engine beside those floors, case by case.
void compare_with_plain_loops(int rounds) {
  std::vector<double> ratios;
  for (const auto& [a, b] : cases().pairs) {
    const double ours = first_call([&] { benchmark::DoNotOptimize(euclid_of(a, b)); });
    const double plain = first_call([&] { benchmark::DoNotOptimize(plain_euclid_rows(a, b)); });
    ratios.push_back(ours / plain);
  }
  std::printf("gcd with its trace beside a plain GMP loop writing the same rows as text: median %.2fx (goal 3x)\n",
              bench::median(ratios));

  // Short and long searches. Each case is timed in `rounds` rounds, the sides in
  // turn and the one that goes first alternating, each side by a run of calls
  // of some 2 us in all (as many calls as the floor needs, at most 64, so
  // that the run's fresh budgets stay in the first-level cache as a command's
  // one budget does), and each side's median taken: the floor, the engine's search (what
  // factorisation runs before it writes anything: its primes, the cofactor,
  // the next candidate and the trials, into a record kept by the caller as the
  // floor's is), the result built from that search (and freed), and the whole
  // command (`factor`: search and result). Every call of the engine gets a
  // fresh budget, made before the run and untimed.
  std::printf("\ntrial division beside a plain C loop over the same candidates; load average before: %s\n",
              bench::load_average().c_str());
  std::vector<const mpz_class*> searches;
  for (const mpz_class& n : cases().short_searches) searches.push_back(&n);
  for (const mpz_class& n : cases().smooth) searches.push_back(&n);
  struct Band {
    const char* name;
    double below;
    std::vector<double> search, build, command;
    double worst = 0;
    const mpz_class* worst_at = nullptr;
    double worst_floor = 0;
    int over_goal = 0;
    std::set<mpz_class> over{};  // the distinct numbers above the goal
  };
  Band bands[] = {{"floor under 1 us", 1e-6, {}, {}, {}},
                  {"floor 1 to 10 us", 1e-5, {}, {}, {}},
                  {"floor 10 to 100 us", 1e-4, {}, {}, {}},
                  {"floor 100 us and over", 1e300, {}, {}, {}},
                  {"all", 1e300, {}, {}, {}}};
  constexpr int kMostCalls = 64;
  int differing = 0;
  PlainFactors plain;
  TrialSearch found;
  std::vector<algebra::Budget> budgets;
  const auto fresh_budgets = [&](int calls) {
    budgets.clear();
    for (int i = 0; i < calls; ++i) budgets.push_back(algebra::Budget::default_());
  };
  for (const mpz_class* n : searches) {
    // The run's length from one warm call of the floor.
    plain_trial_division(*n, plain);
    const double guess = per_call(1, [&](int) { plain_trial_division(*n, plain); });
    const int calls = static_cast<int>(std::clamp(2e-6 / std::max(guess, 1e-9), 1.0, double(kMostCalls)));
    fresh_budgets(1);
    if (!trial_division(*n, budgets[0], found) || !same_search(found, plain)) ++differing;
    std::vector<double> floor_times, search_times, build_times, command_times;
    for (int round = 0; round < rounds; ++round) {
      for (int side = 0; side < 4; ++side) {
        switch ((side + round) % 4) {
          case 0:
            floor_times.push_back(per_call(calls, [&](int) { plain_trial_division(*n, plain); }));
            break;
          case 1:
            search_times.push_back(per_call(
                calls,
                [&](int i) {
                  benchmark::DoNotOptimize(trial_division(*n, budgets[static_cast<std::size_t>(i)], found));
                },
                [&] { fresh_budgets(calls); }));
            break;
          case 2:
            build_times.push_back(per_call(calls, [&](int) { benchmark::DoNotOptimize(factorisation(*n, found)); }));
            break;
          default:
            command_times.push_back(per_call(
                calls, [&](int i) { benchmark::DoNotOptimize(factor(*n, budgets[static_cast<std::size_t>(i)])); },
                [&] { fresh_budgets(calls); }));
        }
      }
    }
    const double floor = bench::median(floor_times), search = bench::median(search_times) / floor;
    const auto add = [&](Band& band) {
      band.search.push_back(search);
      band.build.push_back(bench::median(build_times));
      band.command.push_back(bench::median(command_times) / floor);
      if (search > band.worst) band.worst = search, band.worst_at = n, band.worst_floor = floor;
      if (search > 2) ++band.over_goal, band.over.insert(*n);
    };
    add(*std::find_if(std::begin(bands), std::end(bands), [&](const Band& band) { return floor < band.below; }));
    add(bands[4]);
  }
  std::printf("%zu cases (1,000 short searches, 1,000 long), %d rounds; searches that differ from the floor's: %d; "
              "runs timed again after the thread left its core: %d\n",
              searches.size(), rounds, differing, retimed_runs);
  std::printf("%-22s %6s | %-20s | %-17s | %s\n", "", "", "search / floor", "the result's build", "command / floor");
  std::printf("%-22s %6s | %9s %9s | %8s %8s | %8s %8s\n", "band", "cases", "median", "worst", "median", "worst", "median",
              "worst");
  for (const Band& band : bands)
    if (!band.search.empty())
      std::printf("%-22s %6zu | %8.2fx %8.2fx | %6.2fus %6.2fus | %7.2fx %7.2fx\n", band.name, band.search.size(),
                  bench::median(band.search), band.worst, bench::median(band.build) * 1e6,
                  *std::max_element(band.build.begin(), band.build.end()) * 1e6, bench::median(band.command),
                  *std::max_element(band.command.begin(), band.command.end()));
  std::printf("the search's worst case in each band (goal 2x):\n");
  for (const Band& band : bands)
    if (!band.search.empty()) {
      std::string over;
      for (const mpz_class& n : band.over) over += (over.empty() ? "" : ", ") + n.get_str();
      std::printf("  %s: %.2fx at n = %s (floor %.3f us); %d cases above 2x%s%s\n", band.name, band.worst,
                  band.worst_at->get_str().c_str(), band.worst_floor * 1e6, band.over_goal, over.empty() ? "" : ": n = ",
                  over.c_str());
    }
  std::printf("load average after: %s\n", bench::load_average().c_str());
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

// Answers false when an answer differs from PARI's.
bool compare_with_pari() {
  pari_init_opts(64'000'000, 0, INIT_DFTm | INIT_noINTGMPm);
  bench::Comparison answers("PARI");

  std::vector<double> ours, theirs, euclid_alone;
  for (const auto& [a, b] : cases().pairs) {
    const GEN pa = held(a), pb = held(b);
    json::Value result;
    ours.push_back(first_call([&] { result = euclid_of(a, b); }));
    euclid_alone.push_back(first_call([&] {
      auto budget = algebra::Budget::default_();
      benchmark::DoNotOptimize(euclid_pair(a, b, budget));
    }));
    const pari_sp top = avma;
    GEN u, v, d;
    theirs.push_back(first_call([&] { d = bezout(pa, pb, &u, &v); }));
    const std::string pair = "gcd " + from_pari(d).get_str() + " = " + from_pari(u).get_str() + " * a + " +
                             from_pari(v).get_str() + " * b";
    answers.check("gcd of " + a.get_str() + " and " + b.get_str(),
                  result["gcd"] == from_pari(d).get_str() && result["u"] == from_pari(u).get_str() &&
                      result["v"] == from_pari(v).get_str(),
                  json::write(json::Value{{"gcd", result["gcd"]}, {"u", result["u"]}, {"v", result["v"]}}), pair);
    set_avma(top);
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
    json::Value result;
    ours.push_back(first_call([&] { result = factor_of(n); }));
    const pari_sp frame = avma;
    theirs.push_back(first_call([&] { benchmark::DoNotOptimize(Z_factor(pn)); }));
    set_avma(frame);
    answers.check("factors of " + n.get_str(), result["complete"] == true && engine_factors(result) == pari_factors(pn),
                  (result["complete"] == true ? "" : "(incomplete) ") + engine_factors(result), pari_factors(pn));
    trials.push_back(result["search"]["trials"].get<double>());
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
      json::Value result;
      ours.push_back(first_call([&] { result = prime_of(n); }));
      long pari_prime = 0;
      const pari_sp frame = avma;
      theirs.push_back(first_call([&] { pari_prime = isprime(pn); }));
      set_avma(frame);
      const bool proven = result["classification"] == "prime";
      answers.check("primality of " + n.get_str(), proven == (pari_prime == 1) && result["status"] == "exact",
                    json::write(result["classification"]) + " (" + json::write(result["status"]) + ")",
                    pari_prime == 1 ? "prime" : "not prime");
      gunclone(pn);
    }
    report(primes ? "primality of primes below 200,001^2" : "primality of composites below 200,001^2", ours, theirs);
  }
  pari_close();
  return answers.verdict();
}

#else

bool compare_with_pari() {
  std::printf("PARI missing (libpari-dev): the integer engine was timed alone\n");
  return true;
}

#endif

}  // namespace
}  // namespace lumaro::integers

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 15, [](const lumaro::bench::Options& given) {
    lumaro::integers::compare_with_plain_loops(given.rounds);
    return lumaro::integers::compare_with_pari();
  });
}
