// The extended Euclidean algorithm with a trace a learner can follow.
//
// Every division step becomes one trace row {"a", "b", "q", "r", "u", "v",
// "latex"}: the step's own dividend and divisor (both ≥ 0) with the quotient
// and nonnegative remainder, and the coefficients that write the remainder as
// u·a + v·b of the signed operands given. The algorithm runs on
// (max(|a|, |b|), min(|a|, |b|)), exchanging the coefficients back when the
// operands were swapped and giving each its operand's sign, and it proves its
// Bézout pair (u·a + v·b = gcd) before returning: a pair that does not
// reconstruct the gcd fails the whole computation.
//
// Each step costs 8 integer visits and a zero-work charge of the caller's
// budget. The trace holds at most 1,024 rows; coefficients are held to 512 bits
// while computed and 256 bits when reported. Since every coefficient grows at
// least like the Fibonacci numbers, operands of 256 bits need at most a few
// hundred steps.
#pragma once

#include <cstddef>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

inline constexpr std::size_t kMaxTraceRows = 1'024;

struct Euclid {
  std::vector<json::Value> rows;
  mpz_class gcd;  // ≥ 0; 0 only when both operands are
  mpz_class u;    // coefficient of the first operand
  mpz_class v;    // coefficient of the second operand
  bool swapped = false;  // |a| < |b|: the algorithm started from |b|
};

// `trace_limit` is the trace's bound; only tests choose another, since the
// coefficient bounds stop any run long before 1,024 rows.
core::Result<Euclid> euclid(const mpz_class& a, const mpz_class& b, algebra::Budget& budget,
                            std::size_t trace_limit = kMaxTraceRows);

// The same steps, charges, bounds and proven pair without writing the trace,
// for callers that show only the gcd and the pair (inverses, congruences,
// common divisors).
core::Result<Euclid> euclid_pair(const mpz_class& a, const mpz_class& b, algebra::Budget& budget);

// The "integer_euclid" result: gcd, Bézout pair, lcm cell, trace, certificate
// "euclidean-bezout-v1" and the line \gcd(a,b)=g.
core::Result<json::Value> euclid_result(const mpz_class& a, const mpz_class& b, algebra::Budget& budget);

// Re-checks a "integer_euclid" result from its text alone: the pair gives the
// gcd and the gcd divides both operands (so it is their greatest common
// divisor), every trace row is a true division whose coefficients give its
// remainder, the rows chain from (max, min) down to remainder 0, and an exact
// lcm times the gcd is |a·b|. A fault is "certificate_error" naming the check.
core::Result<void> verify_euclid(const json::Value& result);

}  // namespace lumaro::integers
