// The polynomial form of a scalar expression in one target symbol.
//
// Every other symbol needs a given rational value; numbers, sums, products,
// quotients by constants, whole powers, |·|, mmc/mdc, counts and sen/cos/tg at
// notable angles are computed exactly. What has no exact polynomial form is
// refused with a code that tells the caller which other route applies
// ("real_value", "root_unavailable", "absolute_unavailable",
// "dependent_definition", "needs_context", "variable_denominator").
//
// Work is charged to the caller's scalar::Budget: one unit per node entered,
// one per term merged by add, left×right terms by mul. Forms hold at most 256
// terms. The walk recurses once per level of the tree; trees come from the
// parser (at most 128 nodes) or from JSON (the reader's nesting limit).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::scalar {

// Exponent to non-zero coefficient, ascending; the empty map is zero.
using TargetPolynomial = std::map<std::uint32_t, Rational>;
using GivenValues = std::map<std::string, Rational, std::less<>>;

core::Result<TargetPolynomial> polynomial(const Expr& expr, std::string_view target, const GivenValues& given,
                                          Budget& budget);
core::Result<TargetPolynomial> add(TargetPolynomial left, TargetPolynomial right, Budget& budget);
core::Result<TargetPolynomial> mul(TargetPolynomial left, TargetPolynomial right, Budget& budget);
TargetPolynomial constant(const Rational& value);

// The value of a form at x. Raising x to each exponent by repeated squaring
// costs 1 unit per multiplication; each term costs 2 more.
core::Result<Rational> substitute(const TargetPolynomial& polynomial, const Rational& x, Budget& budget);

// The value of an expression without symbols, on a fresh counter of its own.
core::Result<Rational> constant_value(const Expr& expr);

}  // namespace lumaro::scalar
