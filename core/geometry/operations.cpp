/*
 * Measures points and finds where lines and circles meet, using the exact helpers from points.
 * `intersect` charges the budget, works out the kinds of the two figures and passes them to one of
 * three solvers. Each solver reduces its pair to a scalar whose sign tells whether the figures
 * meet, and only then divides or takes a root. Having no meeting point is a successful result, the
 * empty set, while an undecided sign or a bad branch is an error.
 */
#include "core/geometry/operations.hpp"

#include <utility>

#include "core/functions/compare.hpp"
#include "core/geometry/points.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry::operations {
namespace {

Expr two() { return Expr::rational(2, 1); }
Expr square(const Expr& e) { return Expr::pow(e, 2); }

// Solves first.origin + t first.direction for the point on both lines. With origins (0,0) and
// (2,0) and directions (1,1) and (0,1), c = 1, w = (2,0) and along = 2, so t = 2 and the lines
// meet at (2,2).
core::Result<Figure> meet_lines(const figure::Line& first, const figure::Line& second, algebra::Budget& budget) {
  const Expr c = LUMARO_TRY(cross(first.direction, second.direction, budget));
  const Point w = LUMARO_TRY(difference(second.origin, first.origin, budget));
  // A nonzero cross product means the directions are not parallel, which also makes the division
  // by c below possible.
  if (LUMARO_TRY(sign(c, budget)) != 0) {
    Expr along = LUMARO_TRY(cross(w, second.direction, budget));
    const Expr t = LUMARO_TRY(ev(Expr::over(std::move(along), c), budget));
    Point at = LUMARO_TRY(add(first.origin, LUMARO_TRY(scale(first.direction, t, budget)), budget));
    return Figure{figure::Point{std::move(at)}};
  }
  // Parallel: one line when the second origin lies on the first.
  const Expr off = LUMARO_TRY(cross(w, first.direction, budget));
  if (LUMARO_TRY(sign(off, budget)) == 0) return Figure{figure::CoincidentSet{}};
  return Figure{figure::EmptySet{}};
}

// Puts the line's parametric form into the circle's equation and solves the quadratic for t. A
// line from (0,0) along (1,0) and a circle of centre (3,0) and radius 2 give a = 1, b = -6, c = 5
// and disc = 16, so lower is t = 1 and upper is t = 5.
core::Result<Figure> meet_line_circle(const figure::Line& line, const figure::Circle& circle, std::string_view branch,
                                      algebra::Budget& budget) {
  const bool lower = branch == "lower";
  if (!lower && branch != "upper")
    return std::unexpected(algebra::error("invalid_branch", "Choose lower or upper line parameter."));
  const Point& o = line.origin;
  const Point& d = line.direction;
  // |o + t d - C|^2 = r^2 is a t^2 + b t + c = 0.
  const Point f = LUMARO_TRY(difference(o, circle.centre, budget));
  const Expr a = LUMARO_TRY(dot(d, d, budget));
  // The quadratic divides by 2a, so a zero direction has to be turned away first.
  if (LUMARO_TRY(sign(a, budget)) == 0)
    return std::unexpected(algebra::error("undefined_geometry", "A point does not define an oriented line."));
  const Expr b = LUMARO_TRY(ev(Expr::times(two(), LUMARO_TRY(dot(f, d, budget))), budget));
  const Expr c =
      LUMARO_TRY(ev(Expr::plus(LUMARO_TRY(dot(f, f, budget)), Expr::negative(square(circle.radius))), budget));
  const Expr disc =
      LUMARO_TRY(ev(Expr::plus(square(b), Expr::times(Expr::times(Expr::rational(-4, 1), a), c)), budget));
  // Tested before the root is taken. A zero discriminant passes on, and its zero root gives both
  // branches the same t.
  if (LUMARO_TRY(sign(disc, budget)) < 0) return Figure{figure::EmptySet{}};
  Expr root = LUMARO_TRY(ev(Expr::call("sqrt", disc), budget));
  // a is a squared length and positive here, so subtracting the root always gives the smaller t.
  if (lower) root = Expr::negative(std::move(root));
  const Expr t =
      LUMARO_TRY(ev(Expr::over(Expr::plus(Expr::negative(b), std::move(root)), Expr::times(two(), a)), budget));
  Point at = LUMARO_TRY(add(o, LUMARO_TRY(scale(d, t, budget)), budget));
  return Figure{figure::Point{std::move(at)}};
}

// Finds the foot of the common chord, then steps from it at right angles to the line of centres.
// Centres (0,0) and (6,0) with both radii 5 give a = 36, k = 1/2, h = 4/9 and s = 2/3; the foot is
// (3,0) and the normal (0,6), so left is (3,4) and right (3,-4).
core::Result<Figure> meet_circles(const figure::Circle& first, const figure::Circle& second, std::string_view branch,
                                  algebra::Budget& budget) {
  const bool left = branch == "left";
  if (!left && branch != "right")
    return std::unexpected(
        algebra::error("invalid_branch", "Choose left or right of the directed line between centres."));
  const Point d = LUMARO_TRY(difference(second.centre, first.centre, budget));
  const Expr a = LUMARO_TRY(dot(d, d, budget));
  // k and h both divide by a, so concentric circles must be settled before them.
  if (LUMARO_TRY(sign(a, budget)) == 0) {
    // One centre: the circles are one circle or do not meet. An undecided
    // comparison of the radii settles neither, so it is refused like every
    // other undecided sign rather than reported as no meeting point.
    using functions::expression::Order;
    switch (LUMARO_TRY(functions::expression::compare(first.radius, second.radius, budget))) {
      case Order::equal:
        return Figure{figure::CoincidentSet{}};
      case Order::less:
      case Order::greater:
        return Figure{figure::EmptySet{}};
      case Order::undecided:
        break;
    }
    return std::unexpected(
        algebra::error("geometry_check_unavailable", "The exact geometric comparison is unresolved."));
  }
  // C1 + k d is the foot of the common chord on the line of centres; h a is
  // the squared half-length of the chord.
  const Expr r1 = square(first.radius);
  const Expr k = LUMARO_TRY(ev(Expr::over(Expr::plus(Expr::plus(r1, Expr::negative(square(second.radius))), a),
                                          Expr::times(two(), a)),
                               budget));
  const Expr h = LUMARO_TRY(ev(Expr::plus(Expr::over(r1, a), Expr::negative(square(k))), budget));
  // Negative both when the circles lie too far apart and when one lies inside the other without
  // touching.
  if (LUMARO_TRY(sign(h, budget)) < 0) return Figure{figure::EmptySet{}};
  Expr s = LUMARO_TRY(ev(Expr::call("sqrt", h), budget));
  // d turned a quarter turn counterclockwise, so a positive multiple lies to the left. It is as
  // long as d, which is why h was divided by a.
  const Point normal{LUMARO_TRY(ev(Expr::negative(d.y), budget)), d.x};
  const Expr m = left ? std::move(s) : LUMARO_TRY(ev(Expr::negative(std::move(s)), budget));
  const Point foot = LUMARO_TRY(add(first.centre, LUMARO_TRY(scale(d, k, budget)), budget));
  Point at = LUMARO_TRY(add(foot, LUMARO_TRY(scale(normal, m, budget)), budget));
  return Figure{figure::Point{std::move(at)}};
}

}  // namespace

// The first figure must be a point whatever the selector. A coordinate is returned without using
// the budget; for (1,2) and (4,6) the distance comes from d = (-3,-4) and s = 25, giving 5.
core::Result<Expr> measure(const Figure& first, const Figure* second, std::string_view selector,
                           algebra::Budget& budget) {
  const Point p = LUMARO_TRY(as_point(first));
  if (selector == "x") return p.x;
  if (selector == "y") return p.y;
  if (selector != "distance")
    return std::unexpected(algebra::error("invalid_measurement", "Choose x, y or distance."));
  if (second == nullptr) return std::unexpected(algebra::error("missing_input", "Choose two points."));
  const Point q = LUMARO_TRY(as_point(*second));
  const Point d = LUMARO_TRY(difference(p, q, budget));
  const Expr s = LUMARO_TRY(dot(d, d, budget));
  return ev(Expr::call("sqrt", s), budget);
}

core::Result<Figure> intersect(const Figure& first, const Figure& second, std::string_view branch,
                               algebra::Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  const auto* line1 = std::get_if<figure::Line>(&first);
  const auto* line2 = std::get_if<figure::Line>(&second);
  const auto* circle1 = std::get_if<figure::Circle>(&first);
  const auto* circle2 = std::get_if<figure::Circle>(&second);
  // Two lines meet in at most one point unless they coincide, so the branch is neither read nor
  // checked for them.
  if (line1 != nullptr && line2 != nullptr) return meet_lines(*line1, *line2, budget);
  if (line1 != nullptr && circle2 != nullptr) return meet_line_circle(*line1, *circle2, branch, budget);
  // The arguments are swapped so the solver gets the line first.
  if (circle1 != nullptr && line2 != nullptr) return meet_line_circle(*line2, *circle1, branch, budget);
  if (circle1 != nullptr && circle2 != nullptr) return meet_circles(*circle1, *circle2, branch, budget);
  return std::unexpected(algebra::error(
      "intersection_unavailable",
      "Exact intersections currently require two lines, a line and a circle, or two circles."));
}

}  // namespace lumaro::geometry::operations
