/*
 * Gives the geometry code its exact arithmetic: vector operations build an expression and pass it
 * through `ev`, which evaluates it without symbol values. `sign` turns an exact comparison into a
 * number or an error, and `defined_line` relies on it to reject a zero direction. The readers at
 * the end take points and lines out of figures without evaluating anything.
 */
#include "core/geometry/points.hpp"

#include <utility>
#include <variant>

#include "core/functions/compare.hpp"
#include "core/functions/evaluate.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry {
namespace {

// Points are evaluated closed: a coordinate that still names a symbol here is
// a fault of its producer, and exact evaluation reports it as such.
const functions::expression::Bindings& no_values() {
  // One empty set of bindings, built on first use and shared by all later calls.
  static const functions::expression::Bindings none;
  return none;
}

// Builds a + (-b) without evaluating it; callers pass the result to `ev` or, in `as_line`, store
// it as it is.
Expr minus(const Expr& a, const Expr& b) { return Expr::plus(a, Expr::negative(b)); }

}  // namespace

core::Result<Expr> ev(const Expr& expression, algebra::Budget& budget) {
  return functions::expression::evaluate(expression, no_values(), budget);
}

core::Result<Point> point(const Expr& x, const Expr& y, algebra::Budget& budget) {
  Expr px = LUMARO_TRY(ev(x, budget));
  Expr py = LUMARO_TRY(ev(y, budget));
  return Point{std::move(px), std::move(py)};
}

core::Result<Point> difference(const Point& a, const Point& b, algebra::Budget& budget) {
  return point(minus(a.x, b.x), minus(a.y, b.y), budget);
}

core::Result<Point> add(const Point& a, const Point& b, algebra::Budget& budget) {
  return point(Expr::plus(a.x, b.x), Expr::plus(a.y, b.y), budget);
}

core::Result<Point> scale(const Point& v, const Expr& k, algebra::Budget& budget) {
  return point(Expr::times(v.x, k), Expr::times(v.y, k), budget);
}

core::Result<Expr> dot(const Point& u, const Point& v, algebra::Budget& budget) {
  return ev(Expr::plus(Expr::times(u.x, v.x), Expr::times(u.y, v.y)), budget);
}

// Zero exactly when u and v are parallel or one of them is zero. Positive when v lies
// counterclockwise from u: (1,0) and (0,1) give 1.
core::Result<Expr> cross(const Point& u, const Point& v, algebra::Budget& budget) {
  return ev(minus(Expr::times(u.x, v.y), Expr::times(u.y, v.x)), budget);
}

core::Result<int> sign(const Expr& value, algebra::Budget& budget) {
  using functions::expression::Order;
  const Order order = LUMARO_TRY(functions::expression::compare(value, Expr::zero(), budget));
  switch (order) {
    case Order::less:
      return -1;
    case Order::equal:
      return 0;
    case Order::greater:
      return 1;
    // Leaves the switch for the error below, so callers never mistake an unresolved comparison for
    // zero.
    case Order::undecided:
      break;
  }
  return std::unexpected(
      algebra::error("geometry_check_unavailable", "The exact geometric comparison is unresolved."));
}

core::Result<Figure> defined_line(Point origin, Point direction, algebra::Budget& budget) {
  // The squared length is zero just when both components are, so no square root is needed.
  const Expr length = LUMARO_TRY(dot(direction, direction, budget));
  if (LUMARO_TRY(sign(length, budget)) == 0)
    return std::unexpected(algebra::error("undefined_geometry", "Coincident points do not define a line."));
  return Figure{figure::Line{std::move(origin), std::move(direction)}};
}

core::Result<Point> as_point(const Figure& figure) {
  if (const auto* p = std::get_if<figure::Point>(&figure)) return p->point;
  return std::unexpected(algebra::error("geometry_type", "Choose a point for this input."));
}

core::Result<Carrier> as_line(const Figure& figure) {
  if (const auto* l = std::get_if<figure::Line>(&figure)) return Carrier{l->origin, l->direction};
  // A segment serves as the line that carries it. With no budget here, the difference stays
  // unevaluated and a zero direction goes unnoticed until a caller tests it or divides by it.
  if (const auto* s = std::get_if<figure::Segment>(&figure))
    return Carrier{s->start, Point{minus(s->end.x, s->start.x), minus(s->end.y, s->start.y)}};
  return std::unexpected(algebra::error("geometry_type", "Choose a line for this input."));
}

// Looks at the stored form and evaluates nothing, so an expression of another form answers false
// even if its value is zero. Pass it an evaluated value.
bool is_rational_zero(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_zero();
}

}  // namespace lumaro::geometry
