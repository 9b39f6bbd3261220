// Checks on the line a learner wrote, for the slip operations that hold the
// slip finder's candidates against it: whether an equation is of the second
// degree, the written line put right by the slip a candidate names (the wrong
// piece swapped back for the right one, or the relation sign put back), and
// whether a trigonometric candidate agrees with the functions written, and the
// hand-over of a drawn curve to the coordinate-plane rules.
//
// All are pure and never fail: where a form does not apply they answer none or
// no. Readers enter only negations, sums, products, quotients and integer
// powers, as the builders do.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/drawing/equations.hpp"
#include "core/drawing/strokes.hpp"

#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// An equation whose two sides are polynomials of degree at most two in the
// letter and whose square coefficients differ.
bool of_the_second_degree(const scalar::ScalarItem& item, std::string_view letter);

// e with the first occurrence of the pattern replaced: a run of consecutive
// terms of a sum, or (for a one-piece pattern) a node equal to it in canonical
// form. Denominators and the insides of opaque kinds are never searched.
std::optional<scalar::Expr> swap_in(const scalar::Expr& e, const std::vector<scalar::Expr>& pattern,
                                    const std::vector<scalar::Expr>& replacement);

// The written line with the candidate's slip undone: the sign put back for
// "sign-became-equals" and "sign-not-turned", else the candidate's wrong parts
// swapped for its right ones (left side first). None when the line does not
// hold what the candidate says it wrote.
std::optional<scalar::ScalarItem> put_right(const scalar::ScalarItem& written, const Candidate& candidate);

// Whether a trigonometric candidate agrees with the trigonometric functions
// written in the line: "trig-swapped" only when its other function is written
// there, "trig-value-swapped" only when its function is not. Any other kind
// agrees.
bool written_as(const Candidate& candidate, const scalar::ScalarItem& written);

// The slip that turns the asked parabola y = ax² + bx + c into the curve drawn
// through the points ("parabola-upside-down" or "vertex-sign", with its named
// values), as the coordinate-plane rules find it; none for a drawing on the
// asked parabola or on neither wrong one.
std::optional<std::pair<Slip, Named>> curve_slip(const drawing::Quadratic& asked,
                                                 const std::vector<drawing::GridPoint>& points);

}  // namespace lumaro::slips
