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

}  // namespace lumaro::integers
