// Division slips: a division of whole numbers written as a fraction, such as
// 2045/5, worked by long division with a 0 dropped from the quotient (49 for
// 409) or with the remainder forgotten. Whole numbers here are non-negative
// integers of any size, written in plain decimal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::division {

// At a division n/d of two whole-number literals with d > 1 and n ≥ d: one
// "quotient-zero" per quotient with a zero dropped, then "remainder-dropped"
// when the remainder is not 0.
void here(const scalar::Expr& place, std::vector<Local>& out);
// The value of a rational node holding a whole number not below zero.
std::optional<mpz_class> whole_of(const scalar::Expr& e);
// A zero step of long division: where the quotient, having started, takes the
// digit 0 because the partial dividend is smaller than the divisor.
struct ZeroStep {
  // The leading digits of the dividend used before the step's digit.
  std::string before;
  // The partial dividend at the step, smaller than the divisor.
  std::string small;
  friend bool operator==(const ZeroStep&, const ZeroStep&) = default;
};
// The first zero step of the long division of n by d; none for d = 0, n < d, a
// negative n or a division without one. Leading quotient zeros are not zero
// steps.
std::optional<ZeroStep> zero_step_of(const mpz_class& n, const mpz_class& d);
// q, or q + r/d when r is not 0.
scalar::Expr with_remainder(const mpz_class& q, const mpz_class& r, const mpz_class& d);
// The distinct non-zero numbers other than q left by deleting one 0 digit of q
// (left to right), then all of them: 1020 gives 120, 102, 12.
std::vector<mpz_class> without_a_zero(const mpz_class& q);

}  // namespace lumaro::slips::division
