// Measuring points and intersecting figures exactly.
//
// `measure` reads a point's x or y (its stored expression, untouched) or the
// distance between two points (the square root of the squared distance,
// rational when that is a perfect square). `intersect` meets two lines, a line
// and a circle, or two circles, and answers a point, the coincident set (the
// same line, the same circle) or the empty set; other pairs, segments
// included, are refused.
//
// Two meeting points are told apart by a branch. A line with a circle: "lower"
// is the point with the smaller parameter along the line's direction, "upper"
// the larger, whatever the order of the two figures. Two circles: "left" and
// "right" of the directed line from the first centre to the second, so
// swapping the circles swaps the branches. A tangent gives one point for both.
// Branches are compared byte for byte and checked before any computation.
//
// Every intermediate quantity is evaluated exactly before it is used and every
// sign is decided exactly; what exact comparison cannot decide is refused
// ("geometry_check_unavailable"), including whether two concentric circles
// have equal radii.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/figure.hpp"

namespace lumaro::geometry::operations {

// `selector` is "x", "y" or "distance"; `second` is read only for a distance.
core::Result<Expr> measure(const Figure& first, const Figure* second, std::string_view selector,
                           algebra::Budget& budget);

// Charges one unit before it looks at the figures.
core::Result<Figure> intersect(const Figure& first, const Figure& second, std::string_view branch,
                               algebra::Budget& budget);

}  // namespace lumaro::geometry::operations
