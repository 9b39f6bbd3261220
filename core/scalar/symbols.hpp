// Which symbols an expression depends on (Expr::symbols, declared with Expr),
// the identifier of a trigonometric call that has no exact value, and the
// plain text of a polynomial in x.
//
// A letter's identifier is the prefix, ":" and the letter. A call sen, cos or tg
// whose angle is not a notable number of degrees stands for an unknown of its
// own, "trig:" then the name, a space and the angle ("trig:sen 10°",
// "trig:sen α"); the angle's own symbols are then not listed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::scalar {

std::string trig_symbol(std::string_view function, const Expr& angle);

// "(c)*x^p" for each power in ascending order, joined by "+"; "0" when empty.
std::string poly_text(const std::map<std::uint32_t, Rational>& polynomial);

}  // namespace lumaro::scalar
