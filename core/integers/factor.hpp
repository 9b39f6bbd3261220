// Prime factorisation by trial division, each prime with the certificate that
// shows why it is prime.
//
// Divisors 2, 3, 5, 7, 9, 11, … are tried against the part of |n| not yet
// factored; each trial spends 3 integer visits, a zero-work charge and one of
// the budget's search steps (100,000, shared with every search under it).
// When the steps run out the answer is "partial": the primes found so far,
// the cofactor left and the divisor where the search stopped. The last prime
// is certified by the square test alone (its trial divisor squared passes
// it), so a fresh budget factors every |n| below 200,001² completely.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

// A prime that a trial divided out, and how many times. Its certificate's
// bound is the prime itself: every smaller candidate had been tried.
struct TrialPrime {
  unsigned long base;
  std::uint64_t exponent;
};

// What one search found, in machine words where it can be: the primes the
// trials divided out, what is left of |n|, and the search's record. Nothing is
// written as text here; a record kept by its caller is searched into again
// without allocating. An |n| that fits a machine word is searched in one.
class TrialSearch {
 public:
  // Primes in ascending order.
  std::span<const TrialPrime> primes() const {
    return spill_.empty() ? std::span<const TrialPrime>(held_.data(), count_) : std::span<const TrialPrime>(spill_);
  }
  // The part of |n| no trial divided out: 1 or the last prime (see
  // rest_is_prime) when the search is complete, the cofactor when not.
  const mpz_class& rest() const { return rest_; }
  // A complete search whose rest is a prime above every candidate tried (its
  // certificate's bound is next()): it is the last factor, and the cofactor is 1.
  bool rest_is_prime() const { return rest_is_prime_; }
  bool complete() const { return complete_; }
  // The candidate the search would have tried next.
  unsigned long next() const { return next_; }
  std::uint64_t trials() const { return trials_; }

 private:
  friend core::Result<void> trial_division(const mpz_class& n, algebra::Budget& budget, TrialSearch& found);
  void start();
  void divided_out(unsigned long d);
  TrialPrime& latest() { return spill_.empty() ? held_[count_ - 1] : spill_.back(); }
  // The trials on the cofactor m, held in a word or in rest_.
  template <class Cofactor>
  core::Result<void> divide_out(Cofactor& m, algebra::Budget& budget);

  // Below 2^256, where every reported integer is, no number has more than 43
  // distinct primes (the product of the first 44 passes it); a larger n may
  // spill its primes into the vector.
  static constexpr std::size_t kHeld = 44;
  std::array<TrialPrime, kHeld> held_;
  std::size_t count_ = 0;
  std::vector<TrialPrime> spill_;
  mpz_class rest_;
  unsigned long next_ = 2;
  std::uint64_t trials_ = 0;
  bool complete_ = false;
  bool rest_is_prime_ = false;
};

// The trial division that factor runs, for a nonzero n, charged to `budget`
// as factor charges it; `found` is overwritten. Fails only when the budget does.
core::Result<void> trial_division(const mpz_class& n, algebra::Budget& budget, TrialSearch& found);

// The "factorisation" result of a search made on the nonzero n.
json::Value factorisation(const mpz_class& n, const TrialSearch& found);

// The "factorisation" result of a nonzero n; zero has none.
core::Result<json::Value> factor(const mpz_class& n, algebra::Budget& budget);

// Re-checks a "factorisation" result from its text alone: the unit, the prime
// powers and the cofactor give n back; bases ascend and each is prime by its
// certificate (nothing from 2 to below "excludedBelow" divides it, and that
// bound is the base itself or passes its square root); a complete answer has
// cofactor 1, and a partial one a cofactor that no integer below
// "nextCandidate" divides and that is at least its square. Trials run in
// machine words, apart from the engine's own arithmetic.
core::Result<void> verify_factorisation(const json::Value& result);

}  // namespace lumaro::integers
