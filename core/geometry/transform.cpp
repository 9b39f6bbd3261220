/*
 * Applies a translation, rotation, reflection or dilation to a figure by mapping its defining
 * points and rebuilding the same kind of figure from the images. `transform` chooses by figure
 * kind, `image` by kind of map, and the `map_point` overloads hold the formulas. Radii are not
 * points, so a circle's is scaled separately by the factor the caller supplies.
 */
#include "core/geometry/transform.hpp"

#include <utility>

#include "core/geometry/points.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry {
namespace {

using namespace transformation;

core::Result<Point> map_point(const Translation& m, const Point& p, algebra::Budget& budget) {
  return add(p, m.displacement, budget);
}

// Turns the offset from the centre, then adds the centre back. With cos = 0 and sin = 1 the offset
// (1,0) becomes (0,1), a counterclockwise quarter turn.
core::Result<Point> map_point(const Rotation& m, const Point& p, algebra::Budget& budget) {
  const Point w = LUMARO_TRY(difference(p, m.centre, budget));
  const Point turned = LUMARO_TRY(point(Expr::plus(Expr::times(m.cos, w.x), Expr::negative(Expr::times(m.sin, w.y))),
                                        Expr::plus(Expr::times(m.sin, w.x), Expr::times(m.cos, w.y)), budget));
  return add(m.centre, turned, budget);
}

core::Result<Point> map_point(const Reflection& m, const Point& p, algebra::Budget& budget) {
  const Point w = LUMARO_TRY(difference(p, m.origin, budget));
  Expr along = LUMARO_TRY(dot(w, m.direction, budget));
  Expr length = LUMARO_TRY(dot(m.direction, m.direction, budget));
  // A zero mirror direction (a segment shrunk to a point) is refused here by
  // exact division, as a division by zero.
  const Expr t = LUMARO_TRY(ev(Expr::over(std::move(along), std::move(length)), budget));
  const Point foot = LUMARO_TRY(add(m.origin, LUMARO_TRY(scale(m.direction, t, budget)), budget));
  // The foot is midway between p and its image, so the image is 2 foot - p. For a mirror through
  // (0,0) along (1,1), p = (3,1) has foot (2,2) and image (1,3).
  return difference(LUMARO_TRY(scale(foot, Expr::rational(2, 1), budget)), p, budget);
}

// A negative factor lands on the far side of the centre: centre (1,1), factor -2 and p = (2,3)
// give (-1,-3).
core::Result<Point> map_point(const Dilation& m, const Point& p, algebra::Budget& budget) {
  const Point w = LUMARO_TRY(difference(p, m.centre, budget));
  return add(m.centre, LUMARO_TRY(scale(w, m.factor, budget)), budget);
}

}  // namespace

core::Result<Point> image(const PointMap& map, const Point& p, algebra::Budget& budget) {
  return std::visit([&](const auto& m) { return map_point(m, p, budget); }, map);
}

core::Result<Figure> transform(const Figure& figure, const PointMap& map, const std::optional<Expr>& radius_factor,
                               algebra::Budget& budget) {
  if (const auto* p = std::get_if<figure::Point>(&figure))
    return Figure{figure::Point{LUMARO_TRY(image(map, p->point, budget))}};
  if (const auto* v = std::get_if<figure::Vector>(&figure)) {
    Point origin = LUMARO_TRY(image(map, v->origin, budget));
    Point end = LUMARO_TRY(image(map, v->end, budget));
    return Figure{figure::Vector{std::move(origin), std::move(end)}};
  }
  if (const auto* s = std::get_if<figure::Segment>(&figure)) {
    Point start = LUMARO_TRY(image(map, s->start, budget));
    Point end = LUMARO_TRY(image(map, s->end, budget));
    return Figure{figure::Segment{std::move(start), std::move(end)}};
  }
  if (const auto* l = std::get_if<figure::Line>(&figure)) {
    // A direction is a difference of points, and mapping it as a point would wrongly add the shift
    // or the centre. Two points of the line are mapped instead: shifting origin (0,0) and
    // direction (1,2) by (5,0) gives (5,0) and (6,2), whose difference is again (1,2).
    const Point second = LUMARO_TRY(add(l->origin, l->direction, budget));
    Point origin = LUMARO_TRY(image(map, l->origin, budget));
    const Point far = LUMARO_TRY(image(map, second, budget));
    Point direction = LUMARO_TRY(difference(far, origin, budget));
    // A dilation by zero sends both points to the centre, and the line is refused here; a segment
    // or vector would collapse without an error.
    return defined_line(std::move(origin), std::move(direction), budget);
  }
  if (const auto* c = std::get_if<figure::Circle>(&figure)) {
    // Without a factor the radius is multiplied by one and keeps its value.
    Expr radius = LUMARO_TRY(ev(Expr::times(c->radius, radius_factor ? *radius_factor : Expr::one()), budget));
    Point centre = LUMARO_TRY(image(map, c->centre, budget));
    // Recomputed from the new radius, since a dilation by zero turns an ordinary circle into a
    // degenerate one.
    const bool degenerate = is_rational_zero(radius);
    return Figure{figure::Circle{std::move(centre), std::move(radius), degenerate}};
  }
  return std::unexpected(
      algebra::error("geometry_transform_unavailable", "Choose a point, vector, line, segment or circle."));
}

}  // namespace lumaro::geometry
