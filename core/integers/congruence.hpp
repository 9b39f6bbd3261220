// Modular inverses and linear congruences, decided by a Bézout pair.
//
// With g = gcd(a, m) = u·a + v·m from Euclid: a has an inverse modulo m
// exactly when g = 1, and then it is u reduced modulo m. The congruence
// a·x ≡ b (mod m) has a solution exactly when g divides b; its obstruction is
// the remainder b mod g, and otherwise its solutions are one residue
// progression x ≡ x0 (mod m/g), that is the g residues x0 + k·(m/g) modulo m,
// of which a window is listed. Listing never walks past the window, however
// large g is.
#pragma once

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

// The "inverse" result, certificate "bezout-inverse-v1". m must be at least 2.
core::Result<json::Value> inverse(const mpz_class& a, const mpz_class& m, algebra::Budget& budget);
// The "linearCongruence" result, certificate "linear-congruence-v1", with the
// window of solutions read from the arguments' "offset" and "count". m ≥ 1.
core::Result<json::Value> congruence(const mpz_class& a, const mpz_class& b, const mpz_class& m,
                                     const json::Value& arguments, algebra::Budget& budget);

// Re-check the results above from their text alone: the Bézout pair gives the
// stated gcd, which divides a and m (so it is their gcd); an inverse times a is
// 1 modulo m; a missing inverse has g > 1; an obstruction is a common divisor
// of a and m that leaves b a nonzero remainder; a base solution satisfies the
// congruence, lies below its period m/g, and every listed row is a solution in
// its place of the progression.
core::Result<void> verify_inverse(const json::Value& result);
core::Result<void> verify_congruence(const json::Value& result);

}  // namespace lumaro::integers
