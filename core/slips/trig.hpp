// Trigonometry slips of school notation (sen, cos, tg; angles in degrees).
#pragma once

#include <vector>

#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::trig {

// At a place: "times-for-divide" for a quotient by a trigonometric ratio (and
// nothing else for a quotient); for a trigonometric node, "trig-swapped" when it
// is sen or cos, then "trig-value-swapped" at 30° or 60°.
void here(const scalar::Expr& place, std::vector<Local>& out);
// On the equation left = right: "ratio-inverted" (left orientation first, then
// right) for a ratio equal to a positive fraction, then "angles-to-half-turn"
// for an equation in α or β with 90 taken as 180.
std::vector<Found> equation(const scalar::Expr& left, const scalar::Expr& right);

}  // namespace lumaro::slips::trig
