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

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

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
