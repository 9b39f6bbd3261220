// Primality by trial division, with a certificate a learner can check by hand.
//
// Divisors 2, 3, 5, 7, 9, 11, … are tried until one divides n (composite: the
// certificate is that proper factor and its quotient) or one's square passes n
// (prime: nothing below it divides n). Integers below 2 are neither. Each
// trial spends 3 integer visits, a zero-work charge and one of the budget's
// search steps; a budget whose steps are spent (100,000, shared with every
// search under it) ends the search with an "unresolved", partial answer that
// says where it stopped. A fresh budget therefore classifies every n below
// 200,001² exactly.
#pragma once

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

// The "primality" result: classification "neither", "prime", "composite" or
// "unresolved", certificates "trial-division-v1" and "proper-factor-v1".
core::Result<json::Value> prime(const mpz_class& n, algebra::Budget& budget);

// Re-checks a "primality" result from its text alone. A proper factor must
// divide n and lie strictly between 1 and n, its quotient with it giving n
// back. A prime's "excludedBelow" d must have d² > n and no integer from 2 to
// d − 1 may divide n; an unresolved answer's d must have d² ≤ n with nothing
// below it dividing n. The trials are redone in machine words, apart from the
// engine's own arithmetic.
core::Result<void> verify_primality(const json::Value& result);

}  // namespace lumaro::integers
