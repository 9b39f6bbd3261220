// Exact arithmetic of closed function expressions: the operations that exact
// evaluation applies to operands it has already evaluated.
//
// They never approximate. Rational constants fold exactly (within the
// rationals' 256-bit bound), rational multiples of pi keep one coefficient, a
// few identities vanish (x + (-x), x / x, sqrt(x) * sqrt(x), sqrt(x)^2), rational
// terms and factors move to the left, and everything else is built by the
// expression builders. add and mul are purely structural; div and power ask
// `compare` whether an operand is zero and refuse what it cannot decide.
//
// Operands are consumed; a failure leaves nothing behind but the budget units
// already charged.
#pragma once

#include <cstdint>
#include <optional>

#include "core/budget/budget.hpp"
#include "core/functions/expression.hpp"

// In a namespace of their own, so that argument-dependent lookup on Expr never
// finds these short names in place of a caller's own add or mul.
namespace lumaro::functions::expression::arithmetic {

Expr neg(Expr value);
core::Result<Expr> add(Expr left, Expr right);
core::Result<Expr> mul(Expr left, Expr right);
core::Result<Expr> div(Expr numerator, Expr denominator, algebra::Budget& budget);
core::Result<Expr> power(Expr base, std::int32_t exponent, algebra::Budget& budget);

}  // namespace lumaro::functions::expression::arithmetic
