// The ten elementary functions applied to exact values.
//
// `elementary` settles the function's own condition first (x >= 0 for sqrt,
// x > 0 for log, -1 <= x <= 1 for asin and acos, the sign for abs) with
// `compare`: a condition shown false fails with "undefined_expression", one
// that cannot be decided with "condition_unavailable"; nothing is postponed.
// Then it reduces what it knows exactly: the inverse pairs exp/log and
// sin/asin, cos/acos, tan/atan; square roots of rationals to a rational times
// the root of a square-free-up-to-64² rest (sqrt 12 = 2 sqrt 3); sines,
// cosines and tangents at rational multiples of pi with denominators 1, 2, 3,
// 4 and 6; and the inverse trigonometric functions at exactly those values, as
// `trig` writes them (matching is by shape, not by value). Anything else stays
// the call of the function on its argument, itself an exact value.
//
// Every elementary and every trig call costs one budget unit before anything
// else; a square-factor reduction costs one unit per trial divisor 2..64 and
// one per division.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {

core::Result<Expr> elementary(std::string_view name, Expr argument, algebra::Budget& budget);

// The exact sin, cos or tan of k * pi, or nothing when the denominator of k is
// not 1, 2, 3, 4 or 6. The tangent at an odd multiple of pi/2 fails as a
// division by zero.
core::Result<std::optional<Expr>> trig(std::string_view name, const Rational& k, algebra::Budget& budget);

namespace elementary_detail {
// The exact sine of o * pi / 12; 15 degrees and its odd-twelfth kin fail with
// "exact_unavailable".
core::Result<Expr> sine_at(std::int64_t twelfths);
}  // namespace elementary_detail

}  // namespace lumaro::functions::expression
