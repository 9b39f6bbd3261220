// Whole-line rules: slips that rewrite a whole member of a line at once.
//
// A learner who factorises a difference of squares as a square, completes the
// square without taking the added number back, factorises a trinomial with the
// signs of its roots, squares a trinomial from its two end terms, or drops the
// minus of one term rewrites the whole side, not one place of it. `whole` reads
// the side as a polynomial in the unknown and builds those wrong sides, in this
// order: "difference-as-square", "square-not-offset", "factor-signs" (only for
// a side standing alone: an expression, or a member equated to 0),
// "square-by-its-ends", then "minus-lost" for each negative term (at most six).
// The last two need a sum.
//
// Pure; never fails: a rule whose shape does not match or whose exact
// arithmetic fails gives no hit.
#pragma once

#include <string_view>
#include <vector>

#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// The hits of the five whole-line rules on one side. `alone` says the side is
// the whole line or the other side is exactly 0.
std::vector<Local> whole(const scalar::Expr& side, bool alone, std::string_view letter);

}  // namespace lumaro::slips
