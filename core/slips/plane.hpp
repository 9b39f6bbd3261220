// Coordinate-plane slips: a point marked with its coordinates swapped or one
// sign changed, a line drawn through its intercept on the wrong axis or with
// its slope upside down or of the wrong sign, a slope formula turned over, the
// x of a vertex without its minus, and a parabola turned upside down about its
// vertex or mirrored in the y-axis.
//
// The finders build, from the exercise alone, the wrong answers these slips
// give; the callers of the candidate search compare them with the learner's
// answer. `curve` compares a drawn curve itself. Texts: numbers plain ("-3/4"),
// points "(2;-3)", lines and parabolas as the drawing module writes them
// ("y=2x+1"), read back under the exercise's symbol prefix so that the built
// lines use its symbol ids.
//
// Pure; nothing fails: a rule that does not apply, or whose exact arithmetic,
// evaluation or reading back fails, gives nothing (or drops that one answer).
// Evaluations and system solutions each run under a fresh default budget.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/drawing/equations.hpp"
#include "core/drawing/strokes.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::plane {

// On a point x = a ∧ y = b: "coordinates-swapped" (a ≠ b), then
// "coordinate-sign" of the first (a ≠ 0) and of the second coordinate (b ≠ 0).
std::vector<Found> point(const std::vector<scalar::Related>& relations);
// On a linear system with one solution: "coordinates-swapped" of that point.
std::vector<Found> crossing(const std::vector<scalar::Related>& relations);
// On y = E with E a line in x of slope m ≠ 0 and intercept b:
// "intercept-on-x" (through (b, 0)), "slope-upside-down" (1/m), "slope-sign"
// (−m).
std::vector<Found> line(const scalar::Expr& left, const scalar::Expr& right);
// On m = (y2 − y1)/(x2 − x1) with numbers: "slope-upside-down" and
// "slope-sign".
std::vector<Found> slope(const scalar::Expr& left, const scalar::Expr& right);
// On U = −N/D (U the x of the vertex): "vertex-sign", N/D.
std::vector<Found> vertex(const scalar::Expr& left, const scalar::Expr& right);
// On y = ax² + bx + c with a ≠ 0: "parabola-upside-down", then "vertex-sign"
// when b ≠ 0.
std::vector<Found> parabola(const scalar::Expr& left, const scalar::Expr& right);

// The slip of a curve drawn through `points` where y = ax² + bx + c was asked:
// the parabola turned upside down about its vertex, or mirrored in the y-axis.
// A drawing that lies on the asked parabola has no slip.
std::optional<std::pair<Slip, Named>> curve(const drawing::Quadratic& asked,
                                            const std::vector<drawing::GridPoint>& points);

// (p, q) of p − q when both are numbers: 7 − 3 gives (7, 3).
std::optional<std::pair<scalar::Expr, scalar::Expr>> difference(const scalar::Expr& e);
// "3", "-3/4".
std::string plain(const Rational& r);
// y = m·x + b read back under the prefix.
std::optional<scalar::ScalarItem> line_item(std::string_view prefix, const Rational& m, const Rational& b);
// The slope and intercept of E as a line in x, from its values at x = 0, 1, 2.
std::optional<std::pair<Rational, Rational>> slope_of(const scalar::Expr& e, std::string_view x_key);

}  // namespace lumaro::slips::plane
