// LaTeX of scalar expressions and items, in the content notation.
//
// Rendering is total: every tree renders and nothing fails. Numbers are written
// exactly (integers, or \frac with the minus in front), never with a decimal
// mark. A node is wrapped in \left( \right) only when it binds more loosely
// than its place requires:
//
//   node                       binds   wrapped where the place asks
//   Add                          1       2, 3, 4
//   Negate, Multiply             2       3, 4
//   IntegerPower, Power          3       4
//   a negative number            2       3, 4, and as a factor after the first
//   anything else                -       never
//
// Places: 0 at the top and inside braces or brackets, 1 a term of a sum, 2 a
// factor or the value of a subtracted term, 3 the operand of a negation, 4 the
// base of a power and the operand of a factorial. A negative number is wrapped
// as a base, under a negation or as a later factor because "-2^{2}" reads as
// -4, "--2" is no school writing and "3 \cdot -2" reads as a subtraction.
//
// Signs are written as a teacher writes them: a sum's term that is a negative
// number, or a product led by one, is subtracted ("x - 1", "3x^{2} - 2x"),
// and a product led by -1 is written as a negation ("-m", never "-1 \cdot m").
// Only the text changes; the tree is rendered as it stands.
#pragma once

#include <string>
#include <string_view>

#include "core/scalar/expr.hpp"

namespace lumaro::scalar {

// left [0], the sign of "eq" "ne" "lt" "le" "gt" (anything else is "\ge"), right [0].
std::string relation_latex(std::string_view op, const Expr& left, const Expr& right);
// An angle in degrees: numbers get "^\circ", α and β their commands.
std::string degrees_latex(const Expr& angle);
// Whether the text holds "d(" for a differential: at the start, or after a
// character that is neither an ASCII letter nor "\".
bool writes_differentials(std::string_view text);

}  // namespace lumaro::scalar
