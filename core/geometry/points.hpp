// Exact vector algebra on points, and the readers that take a point or a line
// out of a figure.
//
// Everything a figure rule, a transformation or an intersection computes goes
// through these: each sum, product and negation is built with the expression
// builders and brought at once to its exact value by exact evaluation with no
// symbol values, so a point carries values, never the expressions that made
// it. Every sign is decided by exact comparison with zero; an answer that
// comparison cannot give is the failure "geometry_check_unavailable", never a
// guess.
//
// `as_point` and `as_line` only read a figure; all others evaluate and charge
// the caller's budget.
#pragma once

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/figure.hpp"

namespace lumaro::geometry {

// The point whose coordinates are the exact values of x and y; y is not
// evaluated when x fails.
core::Result<Point> point(const Expr& x, const Expr& y, algebra::Budget& budget);
// a - b, a + b, and v scaled by k (the scalar on the right).
core::Result<Point> difference(const Point& a, const Point& b, algebra::Budget& budget);
core::Result<Point> add(const Point& a, const Point& b, algebra::Budget& budget);
core::Result<Point> scale(const Point& v, const Expr& k, algebra::Budget& budget);
// u.x v.x + u.y v.y and u.x v.y - u.y v.x, evaluated.
core::Result<Expr> dot(const Point& u, const Point& v, algebra::Budget& budget);
core::Result<Expr> cross(const Point& u, const Point& v, algebra::Budget& budget);
// The exact value of a closed expression.
core::Result<Expr> ev(const Expr& expression, algebra::Budget& budget);
// -1, 0 or +1 for a closed expression's value.
core::Result<int> sign(const Expr& value, algebra::Budget& budget);

// The line through `origin` along `direction`, both kept as given (the
// direction is not normalised); a direction of squared length zero defines no
// line.
core::Result<Figure> defined_line(Point origin, Point direction, algebra::Budget& budget);

// A line as a point on it and a direction, the form every reader of a line
// works with.
struct Carrier {
  Point origin;
  Point direction;
};

// The point of a point figure.
core::Result<Point> as_point(const Figure& figure);
// A line's origin and direction, or a segment's start and end - start, that
// difference built but not evaluated (so it may be zero).
core::Result<Carrier> as_line(const Figure& figure);

// Whether `e` is, as stored, the rational constant 0.
bool is_rational_zero(const Expr& e);

}  // namespace lumaro::geometry
