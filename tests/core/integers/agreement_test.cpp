// Generated operands up to the 256-bit bound, each answer re-checked by its
// verifier and compared with GMP's own gcd, inverse and primality routines,
// which share no code with the engine's Euclid and trial division.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/integers/bounds.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/primality.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

// A signed integer of a random size from 0 to 256 bits; small sizes are
// drawn often, since they are where zeros, ones and ties live.
class Operands {
 public:
  Operands() {
    gmp_randinit_default(state_);
    gmp_randseed_ui(state_, 67);
  }
  ~Operands() { gmp_randclear(state_); }
  Operands(const Operands&) = delete;
  Operands& operator=(const Operands&) = delete;

  mpz_class next(unsigned long max_bits = kValueBits) {
    std::uniform_int_distribution<unsigned long> size(0, max_bits);
    unsigned long bits = size(engine_);
    if (engine_() % 4 == 0) bits %= 8;
    mpz_class n;
    mpz_urandomb(n.get_mpz_t(), state_, bits);
    if (engine_() % 2 == 0) n = -n;
    return n;
  }

 private:
  gmp_randstate_t state_;
  std::mt19937_64 engine_{67};
};

TEST(IntegerAgreement, EuclidInverseAndCongruenceOnGeneratedOperands) {
  Operands operands;
  for (int i = 0; i < 800; ++i) {
    const mpz_class a = operands.next(), b = operands.next();
    SCOPED_TRACE(decimal(a) + ", " + decimal(b));
    auto budget = algebra::Budget::default_();
    const auto result = euclid_result(a, b, budget);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(verify_euclid(*result).has_value()) << verify_euclid(*result).error().message;
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    ASSERT_EQ((*result)["gcd"], decimal(g));

    const mpz_class m = abs(b) < 2 ? mpz_class(abs(b) + 2) : mpz_class(abs(b));
    auto inverse_budget = algebra::Budget::default_();
    const auto inverted = inverse(a, m, inverse_budget);
    ASSERT_TRUE(inverted.has_value()) << inverted.error().message;
    ASSERT_TRUE(verify_inverse(*inverted).has_value()) << verify_inverse(*inverted).error().message;
    mpz_class expected;
    if (mpz_invert(expected.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) != 0)
      ASSERT_EQ((*inverted)["value"], decimal(expected));
    else
      ASSERT_TRUE((*inverted)["value"].is_null());

    // A right side that the gcd divides half of the time.
    const mpz_class g_am = gcd(a, m);
    const mpz_class c = i % 2 == 0 ? mpz_class(g_am * operands.next(kValueBits - bit_length(g_am))) : operands.next();
    auto congruence_budget = algebra::Budget::default_();
    const auto solved = congruence(a, c, m, {{"count", 4}}, congruence_budget);
    ASSERT_TRUE(solved.has_value()) << solved.error().message;
    ASSERT_TRUE(verify_congruence(*solved).has_value()) << verify_congruence(*solved).error().message;
    ASSERT_EQ((*solved)["solutions"]["kind"] == "empty", !mpz_divisible_p(c.get_mpz_t(), g_am.get_mpz_t()));
  }
}

TEST(IntegerAgreement, PrimalityOnGeneratedIntegers) {
  std::mt19937_64 engine(67);
  std::uniform_int_distribution<unsigned long> small(0, 100'000'000);
  int primes = 0;
  for (int i = 0; i < 400; ++i) {
    const mpz_class n = i < 50 ? mpz_class(static_cast<long>(i) - 5) : mpz_class(small(engine));
    SCOPED_TRACE(decimal(n));
    auto budget = algebra::Budget::default_();
    const auto result = prime(n, budget);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_TRUE(verify_primality(*result).has_value()) << verify_primality(*result).error().message;
    const std::string expected =
        n < 2 ? "neither" : mpz_probab_prime_p(n.get_mpz_t(), 40) != 0 ? "prime" : "composite";
    ASSERT_EQ((*result)["classification"], expected);
    primes += expected == "prime";
  }
  EXPECT_GT(primes, 20);
}

}  // namespace
}  // namespace lumaro::integers
