// Small exact operations on the polynomial form of scalar expressions: the
// coefficients of an expression of degree at most two, the remainder of one
// form modulo another, and the truth of a stated assumption under given values.
// (The exact value of an expression without unknowns, constant_value, lives
// beside the polynomial form itself.)
#pragma once

#include <optional>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/workbench/math_result.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::scalar {

// a, b and constant of `expr` in `target`, computed on a fresh counter of its
// own; an exponent above 2 is refused with "degree_unavailable".
core::Result<Coefficients> coefficients(const Expr& expr, std::string_view target, const GivenValues& given);

// The remainder of `dividend` modulo `divisor` by long division. Each division
// step costs 1 unit and 1 more per divisor term, besides the merging sum. A zero
// divisor is refused with "check_failed".
core::Result<TargetPolynomial> remainder(TargetPolynomial dividend, const TargetPolynomial& divisor, Budget& budget);

// Whether the relation `assumption` holds under `given`: true, false, or none
// (undecided) when a side mentions a symbol without a value.
core::Result<std::optional<bool>> condition_truth(const ScalarItem& assumption, const GivenValues& given,
                                                  Budget& budget);

}  // namespace lumaro::scalar
