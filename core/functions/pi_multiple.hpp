// Recognising k * pi for a rational k by the shape of an exact expression.
//
// Only these shapes are read: the rational zero (k = 0), pi, the negation of a
// multiple, a rational times a multiple (the rational on the left) and a
// multiple over a rational. Sums, e, a rational on the other side and every
// other node give nothing; so does a product or quotient beyond the rationals'
// bound or a zero divisor. Exact arithmetic folds pi + pi into 2 * pi before
// anyone asks.
#pragma once

#include <optional>

#include "core/functions/expression.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::functions::expression {

std::optional<Rational> pi_multiple(const Expr& expression);

}  // namespace lumaro::functions::expression
