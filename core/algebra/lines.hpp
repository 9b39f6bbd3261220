// Floating-point fallbacks for lines whose values have no exact form (π, e,
// logarithms, sines of angles that are no notable angle, fractional powers).
//
// real_of evaluates an expression made only of numbers and functions as a
// double; any letter, call or derivative, any non-finite value and any
// magnitude of 10^12 or more gives no value. Odd roots of negative numbers
// stay real (real_power).
#pragma once

#include <optional>

#include "core/algebra/budget.hpp"
#include "core/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra::lines {

// The value of an expression without letters. Exact sub-results (mmc, mdc,
// factorials, counts and the exponent of a power) are computed exactly through
// their polynomial forms, charged to `budget`; a refused or exhausted budget
// leaves that node without a value.
std::optional<double> real_of(const scalar::Expr& expr, Budget& budget);

// base^power, keeping odd roots of negative bases real: with the exact
// exponent p/q when it is known, otherwise with the odd q from 3 to 99 that
// makes power·q whole.
double real_power(const std::optional<Rational>& exponent, double base, double power);

}  // namespace lumaro::algebra::lines
