// The floating-point value of an expression made only of numbers.
//
// Exact sub-results (mmc, mdc, factorials, counts and the exponent of a power)
// are computed exactly through their polynomial forms, so this sits with the
// kernel's forms; the interpreter checks a number written after ≈ with it, and
// the comparisons of lines fall back on it where no exact value exists.
#pragma once

#include <optional>

#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"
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
