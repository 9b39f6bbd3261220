// Euclidean division and least nonnegative residues.
//
// The remainder is always taken nonnegative (0 ≤ r < |b|), whatever the signs,
// so that a learner's "a = b·q + r" reads the same way for every input: −17
// divided by 5 is 5·(−4) + 3, and 17 divided by −5 is −5·(−3) + 2.
#pragma once

#include <gmpxx.h>

#include "core/failures/math_error.hpp"

namespace lumaro::integers {

struct Division {
  mpz_class q;
  mpz_class r;
};

// a = b·q + r with 0 ≤ r < |b|; q and r within 256 bits. b = 0 is undefined.
core::Result<Division> division(const mpz_class& a, const mpz_class& b);
// The least nonnegative residue of a modulo m, for m ≥ 1.
mpz_class modulo(const mpz_class& a, const mpz_class& m);

}  // namespace lumaro::integers
