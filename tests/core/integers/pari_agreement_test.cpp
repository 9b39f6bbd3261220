// The integer engine against PARI/GP's C library on 2,000 generated integers
// up to 256 bits: gcd and Bézout pair (bezout), inverses (invmod), linear
// congruences (matsolvemod), primality (isprime, which proves) and
// factorisation (Z_factor, and Z_factor_limit for a search that stopped
// early). Every answer of the engine is also re-checked by its own verifier,
// and claims written from PARI's answers are established (refuted when one
// value is moved).
// PARI shares no code with the engine; built only where Debian's libpari-dev
// is installed.
#ifdef LUMARO_HAVE_PARI

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/claims.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/factor.hpp"
#include "core/integers/primality.hpp"
#include "tests/core/integers/support.hpp"

// Last: PARI's headers define many short macros.
#include <pari/pari.h>

namespace lumaro::integers {
namespace {

// PARI keeps its own stack and leaves GMP's allocators alone (the engine's
// integers are allocated by GMP too), and installs no signal handlers, so that
// the sanitizers keep theirs.
void start_pari() {
  static const bool started = [] {
    pari_init_opts(32'000'000, 0, INIT_DFTm | INIT_noINTGMPm);
    return true;
  }();
  (void)started;
}

GEN to_pari(const mpz_class& n) {
  const GEN magnitude = strtoi(decimal(abs(n)).c_str());
  return sgn(n) < 0 ? negi(magnitude) : magnitude;
}

mpz_class from_pari(GEN x) { return mpz_class(itostr(x), 10); }

// PARI's stack is reset at the end of every scope that uses it.
class PariFrame {
 public:
  PariFrame() : top_(avma) {}
  ~PariFrame() { set_avma(top_); }
  PariFrame(const PariFrame&) = delete;
  PariFrame& operator=(const PariFrame&) = delete;

 private:
  pari_sp top_;
};

// Integers up to the 256-bit bound, in four families by turn: below 2^35,
// where trial division finishes; smooth numbers of up to 240 bits times one
// prime below 2^32, which finish too; any size up to 256 bits, where it
// mostly cannot; and the edges (0, ±1, powers of two and their neighbours,
// squares and products of primes around the 200,001 the search reaches,
// Carmichael numbers, Mersenne primes, 2^256 − 1).
class Integers {
 public:
  Integers() {
    gmp_randinit_default(state_);
    gmp_randseed_ui(state_, 2026);
  }
  ~Integers() { gmp_randclear(state_); }
  Integers(const Integers&) = delete;
  Integers& operator=(const Integers&) = delete;

  mpz_class next(int i) {
    mpz_class n;
    switch (i % 4) {
      case 0: mpz_urandomb(n.get_mpz_t(), state_, 1 + engine_() % 35); break;
      case 1: n = smooth(); break;
      case 2: mpz_urandomb(n.get_mpz_t(), state_, engine_() % (kValueBits + 1)); break;
      default: n = edge(i / 4); break;
    }
    if (engine_() % 3 == 0) n = -n;
    return n;
  }

 private:
  mpz_class random_prime(unsigned long bits) {
    mpz_class n;
    mpz_urandomb(n.get_mpz_t(), state_, bits);
    mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
    return n;
  }

  mpz_class smooth() {
    const unsigned long target = 40 + engine_() % 200;
    mpz_class n = random_prime(1 + engine_() % 32);
    while (bit_length(n) < target) n *= random_prime(2 + engine_() % 15);
    return n;
  }

  mpz_class edge(int k) {
    static const std::vector<mpz_class> fixed = [] {
      std::vector<mpz_class> list = {0, 1, 2, 3, 4, 561, 41'041, 825'265, 199'999, 200'003};
      const mpz_class near[] = {199'999, 200'003, 199'967, 200'009};  // primes around 200,001
      for (const mpz_class& p : near)
        for (const mpz_class& q : near) list.push_back(p * q);
      list.push_back(testing::power_of_two(61) - 1);
      list.push_back(testing::power_of_two(127) - 1);
      list.push_back(testing::power_of_two(256) - 1);
      return list;
    }();
    if (static_cast<std::size_t>(k) < fixed.size()) return fixed[k];
    const unsigned long bits = 1 + engine_() % (kValueBits - 1);
    const mpz_class power = testing::power_of_two(bits);
    switch (engine_() % 4) {
      case 0: return power - 1;
      case 1: return power + 1;
      case 2: return power;
      default: {
        const mpz_class p = random_prime(2 + engine_() % 17);
        return p * p;
      }
    }
  }

  gmp_randstate_t state_;
  std::mt19937_64 engine_{2026};
};

void expect_euclid_agrees(const mpz_class& a, const mpz_class& b) {
  auto budget = algebra::Budget::default_();
  const auto result = euclid_result(a, b, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(verify_euclid(*result).has_value()) << verify_euclid(*result).error().message;

  // Bézout pairs are not unique, but both sides run the extended Euclid and
  // keep the same least pair, signs and order of operands included.
  const PariFrame frame;
  GEN u = nullptr, v = nullptr;
  const GEN d = bezout(to_pari(a), to_pari(b), &u, &v);
  ASSERT_EQ((*result)["gcd"], decimal(from_pari(d)));
  ASSERT_EQ((*result)["u"], decimal(from_pari(u)));
  ASSERT_EQ((*result)["v"], decimal(from_pari(v)));
}

void expect_inverse_agrees(const mpz_class& a, const mpz_class& m) {
  auto budget = algebra::Budget::default_();
  const auto result = inverse(a, m, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(verify_inverse(*result).has_value()) << verify_inverse(*result).error().message;

  const PariFrame frame;
  GEN theirs = nullptr;
  if (invmod(to_pari(a), to_pari(m), &theirs) != 0) {
    ASSERT_EQ((*result)["exists"], true);
    ASSERT_EQ((*result)["value"], decimal(from_pari(modii(theirs, to_pari(m)))));
  } else {
    ASSERT_EQ((*result)["exists"], false);
  }
}

// a·x ≡ c (mod m): PARI answers one solution and the lattice of the
// homogeneous ones, whose generator is the period.
void expect_congruence_agrees(const mpz_class& a, const mpz_class& c, const mpz_class& m) {
  auto budget = algebra::Budget::default_();
  const auto result = congruence(a, c, m, {{"count", 3}}, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(verify_congruence(*result).has_value()) << verify_congruence(*result).error().message;
  const json::Value& solutions = (*result)["solutions"];

  const PariFrame frame;
  const GEN solved = matsolvemod(mkmat(mkcol(to_pari(a))), to_pari(m), mkcol(to_pari(c)), 1);
  if (typ(solved) == t_INT) {
    ASSERT_EQ(solutions["kind"], "empty");
    return;
  }
  ASSERT_EQ(solutions["kind"], "residueProgression");
  const GEN lattice = gel(solved, 2);
  GEN period = to_pari(m);
  for (long j = 1; j < lg(lattice); ++j) period = gcdii(period, gcoeff(lattice, 1, j));
  const GEN base = modii(gel(gel(solved, 1), 1), period);
  ASSERT_EQ(solutions["period"], decimal(from_pari(period)));
  ASSERT_EQ(solutions["base"], decimal(from_pari(base)));
  ASSERT_EQ(solutions["count"], decimal(from_pari(diviiexact(to_pari(m), period))));
}

// The smallest prime factor PARI finds below `limit`, or nothing.
std::optional<mpz_class> small_prime_factor(const mpz_class& n, const mpz_class& limit) {
  const PariFrame frame;
  const GEN found = Z_factor_limit(to_pari(abs(n)), limit.get_ui());
  const GEN first = gcoeff(found, 1, 1);
  if (cmpii(first, to_pari(limit)) >= 0) return std::nullopt;
  return from_pari(first);
}

void expect_primality_agrees(const mpz_class& n, std::array<int, 4>& tally) {
  auto budget = algebra::Budget::default_();
  const auto result = prime(n, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(verify_primality(*result).has_value()) << verify_primality(*result).error().message;
  const json::Value& classification = (*result)["classification"];

  if (classification == "neither") {
    ASSERT_LT(n, 2);
    ++tally[0];
  } else if (classification == "prime") {
    const PariFrame frame;
    ASSERT_EQ(isprime(to_pari(n)), 1);
    ++tally[1];
  } else if (classification == "composite") {
    // Trials ascend, so the first divisor found is the least prime factor.
    const mpz_class divisor((*result)["divisor"].get<std::string>(), 10);
    ASSERT_EQ(small_prime_factor(n, divisor + 1), divisor);
    ++tally[2];
  } else {
    const mpz_class below((*result)["certificate"]["excludedBelow"].get<std::string>(), 10);
    ASSERT_EQ(small_prime_factor(n, below), std::nullopt);
    ++tally[3];
  }
}

// The primes PARI finds below `limit` (all of them when 0), as the engine's
// entries, and the product of what is left.
struct Split {
  json::Value factors = json::Value::array();
  mpz_class rest = 1;
};

Split pari_factors(const mpz_class& n, unsigned long limit) {
  const PariFrame frame;
  const GEN found = limit == 0 ? Z_factor(to_pari(abs(n))) : Z_factor_limit(to_pari(abs(n)), limit);
  Split split;
  for (long i = 1; i < lg(gel(found, 1)); ++i) {
    const mpz_class p = from_pari(gcoeff(found, i, 1));
    const long e = itos(gcoeff(found, i, 2));
    if (limit != 0 && p >= limit) {
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), p.get_mpz_t(), static_cast<unsigned long>(e));
      split.rest *= power;
      continue;
    }
    split.factors.push_back({{"base", decimal(p)}, {"exponent", e}});
  }
  return split;
}

// A search with `steps` trials left of its budget.
void expect_factorisation_agrees(const mpz_class& n, std::uint64_t steps, std::array<int, 2>& tally) {
  auto budget = algebra::Budget::default_();
  budget.steps = algebra::Budget::kStepLimit - steps;
  const auto result = factor(n, budget);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(verify_factorisation(*result).has_value()) << verify_factorisation(*result).error().message;

  // A search that stops right after a division by d has not yet tried d
  // again: its power of d goes with the cofactor, beside what PARI leaves
  // above d.
  const bool complete = (*result)["complete"] == true;
  const mpz_class next((*result)["search"]["nextCandidate"].get<std::string>(), 10);
  Split ours;
  ours.rest = mpz_class((*result)["cofactor"].get<std::string>(), 10);
  for (const json::Value& entry : (*result)["factors"]) {
    const mpz_class base(entry["base"].get<std::string>(), 10);
    if (!complete && base >= next) {
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), base.get_mpz_t(), entry["exponent"].get<unsigned long>());
      ours.rest *= power;
      continue;
    }
    ours.factors.push_back({{"base", entry["base"]}, {"exponent", entry["exponent"]}});
  }
  const Split theirs = pari_factors(n, complete ? 0 : next.get_ui());
  ASSERT_TRUE(json::equal(ours.factors, theirs.factors)) << ours.factors.dump() << " against " << theirs.factors.dump();
  ASSERT_EQ(ours.rest, theirs.rest);
  ++tally[complete ? 0 : 1];
}

TEST(IntegerPariAgreement, TwoThousandGeneratedIntegers) {
  start_pari();
  Integers integers;
  std::vector<mpz_class> generated;
  for (int i = 0; i < 2'000; ++i) generated.push_back(integers.next(i));

  std::array<int, 4> primality{};
  std::array<int, 2> factorisation{};
  for (std::size_t i = 0; i < generated.size(); ++i) {
    const mpz_class& n = generated[i];
    // Its partner: the integer generated just before, of another family.
    const mpz_class& other = generated[(i + generated.size() - 1) % generated.size()];
    SCOPED_TRACE(decimal(n) + " with " + decimal(other));
    expect_euclid_agrees(n, other);
    const mpz_class m = abs(other) < 2 ? mpz_class(abs(other) + 2) : mpz_class(abs(other));
    expect_inverse_agrees(n, m);
    // A right side that gcd(n, m) divides half of the time.
    const mpz_class right = i % 2 == 0 ? mpz_class(gcd(n, m) * (i + 1)) : generated[(i + 7) % generated.size()];
    if (bit_length(right) <= kValueBits) expect_congruence_agrees(n, right, m);
    expect_primality_agrees(n, primality);
    // Whole searches where they finish quickly (the first two families and
    // the fixed edges) and for every 20th of the others; the rest with 2,000
    // trials left, which stops them early at a point PARI is asked about too.
    if (sgn(n) != 0) {
      const bool whole = i % 4 < 2 || i < 120 || i % 80 >= 78;
      expect_factorisation_agrees(n, whole ? algebra::Budget::kStepLimit : 2'000, factorisation);
    }
    if (HasFatalFailure()) return;
  }
  // Every kind of answer was met.
  EXPECT_GT(primality[0], 100);
  EXPECT_GT(primality[1], 20);
  EXPECT_GT(primality[2], 1'000);
  EXPECT_GT(primality[3], 5);
  EXPECT_GT(factorisation[0], 1'000);
  EXPECT_GT(factorisation[1], 400);
  std::printf("primality neither/prime/composite/unresolved: %d/%d/%d/%d; factorisations complete/partial: %d/%d\n",
              primality[0], primality[1], primality[2], primality[3], factorisation[0], factorisation[1]);
}

// Claims written from PARI's answers are established, and the same claims
// with one value moved are refuted: the claim checker agrees with PARI through
// every kind, not only through the operations it calls.
std::string pari_text(GEN x) { return decimal(from_pari(x)); }

struct PariClaims {
  std::vector<json::Value> claims;  // each established
  std::vector<json::Value> wrong;   // each refuted
};

PariClaims claims_from_pari(const mpz_class& a, const mpz_class& b, const mpz_class& m, bool factor_a) {
  const PariFrame frame;
  const GEN pa = to_pari(a), pb = to_pari(b), pm = to_pari(m);
  PariClaims out;
  const auto both = [&](json::Value claim, const std::string& key, const std::string& value) {
    claim[key] = value;
    out.claims.push_back(claim);
    claim[key] = decimal(mpz_class(value, 10) + 1);
    out.wrong.push_back(std::move(claim));
  };
  if (sgn(b) != 0) {
    GEN r = nullptr;
    const GEN q = truedvmdii(pa, pb, &r);
    both({{"kind", "division"}, {"a", "a"}, {"b", "b"}, {"q", pari_text(q)}}, "r", pari_text(r));
  }
  if (sgn(a) != 0) {
    const bool divides = dvdii(pb, pa) != 0;
    out.claims.push_back({{"kind", "divisibility"}, {"a", "a"}, {"b", "b"}, {"holds", divides}});
    out.wrong.push_back({{"kind", "divisibility"}, {"a", "a"}, {"b", "b"}, {"holds", !divides}});
  }
  const bool congruent = dvdii(subii(pa, pb), pm) != 0;
  out.claims.push_back({{"kind", "congruence"}, {"a", "a"}, {"b", "b"}, {"m", "m"}, {"holds", congruent}});
  out.wrong.push_back({{"kind", "congruence"}, {"a", "a"}, {"b", "b"}, {"m", "m"}, {"holds", !congruent}});

  GEN u = nullptr, v = nullptr;
  const GEN g = bezout(pa, pb, &u, &v);
  both({{"kind", "gcd"}, {"a", "a"}, {"b", "b"}}, "value", pari_text(g));
  both({{"kind", "bezout"}, {"a", "a"}, {"b", "b"}, {"u", pari_text(u)}, {"v", pari_text(v)}}, "value", pari_text(g));
  const mpz_class lcm = from_pari(lcmii(pa, pb));
  if (bit_length(lcm) <= kValueBits) both({{"kind", "lcm"}, {"a", "a"}, {"b", "b"}}, "value", decimal(lcm));

  GEN inverse_of = nullptr;
  const json::Value inverse_claim = {{"kind", "inverse"}, {"a", "a"}, {"m", "m"}};
  json::Value claim = inverse_claim;
  if (invmod(pa, pm, &inverse_of) != 0) {
    const std::string x = pari_text(modii(inverse_of, pm));
    claim["candidate"] = {{"kind", "value"}, {"value", x}};
    out.claims.push_back(claim);
    claim["candidate"] = {{"kind", "none"}};
    out.wrong.push_back(claim);
  } else {
    claim["candidate"] = {{"kind", "none"}};
    out.claims.push_back(claim);
    claim["candidate"] = {{"kind", "value"}, {"value", "1"}};
    out.wrong.push_back(claim);
  }

  const GEN solved = matsolvemod(mkmat(mkcol(pa)), pm, mkcol(pb), 1);
  claim = {{"kind", "linearCongruenceSolutions"}, {"a", "a"}, {"b", "b"}, {"m", "m"}};
  if (typ(solved) == t_INT) {
    claim["candidate"] = {{"kind", "empty"}};
    out.claims.push_back(claim);
    claim["candidate"] = {{"kind", "residueProgression"}, {"base", "0"}, {"period", decimal(m)}, {"count", "1"}};
    out.wrong.push_back(claim);
  } else {
    GEN period = pm;
    const GEN lattice = gel(solved, 2);
    for (long j = 1; j < lg(lattice); ++j) period = gcdii(period, gcoeff(lattice, 1, j));
    json::Value progression = {{"kind", "residueProgression"},
                               {"base", pari_text(modii(gel(gel(solved, 1), 1), period))},
                               {"period", pari_text(period)},
                               {"count", pari_text(diviiexact(pm, period))}};
    claim["candidate"] = progression;
    out.claims.push_back(claim);
    claim["candidate"] = {{"kind", "empty"}};
    out.wrong.push_back(claim);
  }

  if (factor_a && sgn(a) != 0) {
    const GEN found = Z_factor(absi(pa));
    json::Value factors = json::Value::array();
    for (long i = 1; i < lg(gel(found, 1)); ++i)
      factors.push_back({{"base", pari_text(gcoeff(found, i, 1))}, {"exponent", itos(gcoeff(found, i, 2))}});
    claim = {{"kind", "primeFactorisation"}, {"n", "a"}, {"unit", sgn(a)}, {"factors", factors}};
    out.claims.push_back(claim);
    claim["unit"] = -sgn(a);
    out.wrong.push_back(claim);
  }
  return out;
}

TEST(IntegerPariAgreement, ClaimsWrittenFromPariAnswers) {
  start_pari();
  Integers integers;
  std::vector<mpz_class> generated;
  for (int i = 0; i < 400; ++i) generated.push_back(integers.next(i));
  int decided = 0;
  for (std::size_t i = 0; i < generated.size(); ++i) {
    const mpz_class& a = generated[i];
    const mpz_class& b = generated[(i + 1) % generated.size()];
    const mpz_class m = abs(b) < 2 ? mpz_class(abs(b) + 2) : mpz_class(abs(b));
    const json::Value cells = {{"a", cell(a)}, {"b", cell(b)}, {"m", cell(m)}};
    SCOPED_TRACE(decimal(a) + " with " + decimal(b));
    // Below 2^35, where both factorisations finish at once.
    const PariClaims written = claims_from_pari(a, b, m, i % 4 == 0);
    for (const auto& [list, outcome] : {std::pair{&written.claims, "established"}, std::pair{&written.wrong, "refuted"}}) {
      for (const json::Value& claim : *list) {
        auto budget = algebra::Budget::default_();
        const auto verdict = claims::check(cells, {{"claim", claim}}, budget);
        ASSERT_TRUE(verdict.has_value()) << claim.dump() << ": " << verdict.error().message;
        ASSERT_EQ((*verdict)["outcome"], outcome) << claim.dump() << " -> " << verdict->dump();
        ++decided;
      }
    }
  }
  EXPECT_GT(decided, 5'000);
}

}  // namespace
}  // namespace lumaro::integers

#endif  // LUMARO_HAVE_PARI
