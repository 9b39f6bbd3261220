/*
 * Builds the x or y of a construction's point as an unevaluated expression tree. The entry point,
 * coordinate, validates the construction, then resolve walks an object's dependencies depth first,
 * hands their figures to the build overload for its constructor, checks the size of the result and
 * stores it in a memo. The builders share one small vector algebra; map carries out the
 * transformations and intersection the meetings. No step compares coordinate values, so a
 * condition such as a divisor not being zero stays inside the tree. The first failure met ends the
 * whole call, because resolve passes a dependency's failure straight up.
 */
#include "core/geometry/coordinates.hpp"

#include <utility>
#include <vector>

#include "core/functions/validate.hpp"
#include "core/geometry/points.hpp"
#include "core/geometry/validate.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry::coordinates {
namespace {

using functions::domain::RealDomain;

Expr rational(std::int64_t n) { return Expr::rational(n, 1); }
Expr square(const Expr& e) { return Expr::pow(e, 2); }

MathError type_error(std::string_view message) { return algebra::error("geometry_type", message); }
// Reported both by resolve, for an id that names no object, and by Inputs::figure, for an id
// absent from the gathered figures. A builder can therefore only ask for ids that its constructor
// lists in dependencies().
MathError missing() { return algebra::error("missing_dependency", "The defining object is unavailable."); }

// What a builder may read: the figures of the object's direct dependencies and the functions. Both
// are borrowed, so the pointers that figure returns are good only while the map in resolve lives,
// which covers the whole build call.
struct Inputs {
  const Memo& figures;
  const Functions& functions;

  core::Result<const Figure*> figure(std::string_view id) const {
    const auto it = figures.find(id);
    if (it == figures.end()) return std::unexpected(missing());
    return &it->second;
  }
  // Hands out a Point of its own, so builders can move its parts into a new figure without
  // disturbing the stored one.
  core::Result<Point> point(std::string_view id) const { return as_point(*LUMARO_TRY(figure(id))); }
  core::Result<Carrier> line(std::string_view id) const { return as_line(*LUMARO_TRY(figure(id))); }
};

// Wraps a plain coordinate pair in figure::Point, the variant alternative; the two types share a
// name but are distinct.
Figure point_figure(Point p) { return Figure{figure::Point{std::move(p)}}; }

core::Result<Figure> build(const Constructor::FreePoint& k, const Inputs&) { return point_figure(Point{k.x, k.y}); }

core::Result<Figure> build(const Constructor::Vector& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  Point b = LUMARO_TRY(in.point(k.second));
  return Figure{figure::Vector{std::move(a), std::move(b)}};
}

core::Result<Figure> build(const Constructor::Midpoint& k, const Inputs& in) {
  const Point a = LUMARO_TRY(in.point(k.first));
  const Point b = LUMARO_TRY(in.point(k.second));
  return point_figure(scale(sum(a, b), Expr::rational(1, 2)));
}

core::Result<Figure> build(const Constructor::Line& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  const Point b = LUMARO_TRY(in.point(k.second));
  // The direction is not normalised, so the line's parameter is 0 at the first point and 1 at the
  // second: (1, 2) and (4, 6) give direction (3, 4). The line-circle branches in intersection
  // depend on this orientation.
  Point d = diff(b, a);
  return Figure{figure::Line{std::move(a), std::move(d)}};
}

core::Result<Figure> build(const Constructor::Segment& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  Point b = LUMARO_TRY(in.point(k.second));
  return Figure{figure::Segment{std::move(a), std::move(b)}};
}

core::Result<Figure> build(const Constructor::Circle& k, const Inputs& in) {
  Point c = LUMARO_TRY(in.point(k.centre));
  // The radius carries its own condition from here on, so whatever is built from it is undefined
  // for a negative value. The degenerate flag is false because whether a symbolic radius is zero
  // depends on input values that are not present here.
  Expr r = Expr::restricted(k.radius, k.radius, RealDomain::interval(Expr::zero(), std::nullopt, true, false));
  return Figure{figure::Circle{std::move(c), std::move(r), false}};
}

core::Result<Figure> build(const Constructor::PointOnCircle& k, const Inputs& in) {
  const auto* circle = std::get_if<figure::Circle>(LUMARO_TRY(in.figure(k.circle)));
  if (circle == nullptr) return std::unexpected(type_error("Choose a circle."));
  // Centre plus radius times (cos, sin): centre (1, 2), radius 3 and angle 0 give (4, 2).
  return point_figure(Point{Expr::plus(circle->centre.x, Expr::times(circle->radius, Expr::call("cos", k.angle))),
                            Expr::plus(circle->centre.y, Expr::times(circle->radius, Expr::call("sin", k.angle)))});
}

core::Result<Figure> build(const Constructor::PointOnFunction& k, const Inputs& in) {
  const auto it = in.functions.find(k.function);
  if (it == in.functions.end())
    return std::unexpected(algebra::error("missing_dependency", "The captured function is unavailable."));
  Expr value = it->second.applied(k.input);
  // 0 * f(u) keeps x undefined wherever f(u) is.
  Expr x = Expr::plus(k.input, Expr::times(Expr::zero(), value));
  // Here value is moved from, so x has to be complete before this line.
  return point_figure(Point{std::move(x), std::move(value)});
}

// A graph has no single coordinate pair, so resolving one fails, and so does an object that lists
// it as a dependency. PointOnFunction reads its function from the functions map, not from a
// resolved curve.
core::Result<Figure> build(const Constructor::FunctionCurve&, const Inputs&) {
  return std::unexpected(type_error("Choose a point for this coordinate."));
}

core::Result<Figure> build(const Constructor::Parallel& k, const Inputs& in) {
  Point p = LUMARO_TRY(in.point(k.point));
  Carrier l = LUMARO_TRY(in.line(k.line));
  return Figure{figure::Line{std::move(p), std::move(l.direction)}};
}

core::Result<Figure> build(const Constructor::Perpendicular& k, const Inputs& in) {
  Carrier l = LUMARO_TRY(in.line(k.line));
  Point p = LUMARO_TRY(in.point(k.point));
  // The quarter turn (x, y) to (-y, x). A line along (2, 1) gives (-1, 2), and their dot product
  // -2 + 2 is 0.
  Point d{Expr::negative(std::move(l.direction.y)), std::move(l.direction.x)};
  return Figure{figure::Line{std::move(p), std::move(d)}};
}

// o + d t, t = (p - o).d / nonzero(d.d): the foot of the perpendicular.
Point foot(const Point& p, const Point& o, const Point& d) {
  // With p = (3, 4), o = (0, 0) and d = (2, 0), t is 6 / 4 = 3/2 and the foot is (3, 0). Dividing
  // by d.d is what lets d have any nonzero length.
  const Expr t = Expr::over(dot(diff(p, o), d), nonzero(dot(d, d)));
  return sum(o, scale(d, t));
}

core::Result<Figure> build(const Constructor::Projection& k, const Inputs& in) {
  const Carrier l = LUMARO_TRY(in.line(k.line));
  const Point p = LUMARO_TRY(in.point(k.point));
  return point_figure(foot(p, l.origin, l.direction));
}

core::Result<Figure> build(const Constructor::Intersection& k, const Inputs& in) {
  const Figure* first = LUMARO_TRY(in.figure(k.first));
  const Figure* second = LUMARO_TRY(in.figure(k.second));
  return point_figure(LUMARO_TRY(intersection(*first, *second, k.branch)));
}

core::Result<Figure> build(const Constructor::Translation& k, const Inputs& in) {
  const auto* v = std::get_if<figure::Vector>(LUMARO_TRY(in.figure(k.vector)));
  if (v == nullptr) return std::unexpected(type_error("Choose a vector."));
  const Point shift = diff(v->end, v->origin);
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // A translation keeps lengths, so no radius factor is passed and a circle keeps its radius
  // expression as it is.
  return map(*object, [&](const Point& p) { return sum(p, shift); }, std::nullopt);
}

core::Result<Figure> build(const Constructor::Rotation& k, const Inputs& in) {
  const Point c = LUMARO_TRY(in.point(k.centre));
  const Expr cosine = Expr::call("cos", k.angle);
  const Expr sine = Expr::call("sin", k.angle);
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // Turns the offset from the centre and adds the centre back. For a quarter turn about (1, 1),
  // the point (3, 1) has offset (2, 0), which becomes (0, 2), so the image is (1, 3). The lambda
  // borrows the locals by reference, which holds because map calls it before returning and keeps
  // no copy.
  return map(
      *object,
      [&](const Point& p) {
        const Point w = diff(p, c);
        return sum(c, Point{Expr::plus(Expr::times(cosine, w.x), Expr::negative(Expr::times(sine, w.y))),
                            Expr::plus(Expr::times(sine, w.x), Expr::times(cosine, w.y))});
      },
      std::nullopt);
}

core::Result<Figure> build(const Constructor::Reflection& k, const Inputs& in) {
  const Carrier mirror = LUMARO_TRY(in.line(k.line));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // The foot is the midpoint of p and its image, so the image is 2 * foot - p: in a mirror along
  // the x axis, (3, 4) has foot (3, 0) and goes to (3, -4).
  return map(
      *object,
      [&](const Point& p) { return diff(scale(foot(p, mirror.origin, mirror.direction), rational(2)), p); },
      std::nullopt);
}

core::Result<Figure> build(const Constructor::Dilation& k, const Inputs& in) {
  const Point c = LUMARO_TRY(in.point(k.centre));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // The factor may be negative, which puts the image on the far side of the centre: factor -2
  // about (1, 1) sends (3, 1) to (-3, 1). The radius takes the absolute value, 2, since a negative
  // one would leave its domain.
  return map(
      *object, [&](const Point& p) { return sum(c, scale(diff(p, c), k.factor)); }, Expr::call("abs", k.factor));
}

core::Result<void> check(const Expr& e) { return functions::expression::validate(e, kMaxCoordinateNodes); }

core::Result<void> check(const Point& p) {
  LUMARO_CHECK(check(p.x));
  return check(p.y);
}

// Points, lines and circles are held to the coordinate limits; vectors and
// segments are checked through the points they are made of.
core::Result<void> check(const Figure& figure) {
  if (const auto* p = std::get_if<figure::Point>(&figure)) return check(p->point);
  if (const auto* l = std::get_if<figure::Line>(&figure)) {
    LUMARO_CHECK(check(l->origin));
    return check(l->direction);
  }
  if (const auto* c = std::get_if<figure::Circle>(&figure)) {
    LUMARO_CHECK(check(c->centre));
    return check(c->radius);
  }
  return {};
}

}  // namespace

// These builders fix the shape of the trees. Figures compare structurally and expressions are held
// to a node limit, so rewriting a formula into an equal one can change both comparisons and which
// constructions fit.
Point sum(const Point& a, const Point& b) { return Point{Expr::plus(a.x, b.x), Expr::plus(a.y, b.y)}; }
Point scale(const Point& p, const Expr& k) { return Point{Expr::times(p.x, k), Expr::times(p.y, k)}; }
Point diff(const Point& a, const Point& b) { return sum(a, scale(b, rational(-1))); }
Expr dot(const Point& u, const Point& v) { return Expr::plus(Expr::times(u.x, v.x), Expr::times(u.y, v.y)); }
Expr cross(const Point& u, const Point& v) {
  return Expr::plus(Expr::times(u.x, v.y), Expr::negative(Expr::times(u.y, v.x)));
}

Expr nonzero(const Expr& e) {
  // No bounds and open ends give the whole real line, from which the single point 0 is then taken
  // out.
  RealDomain without_zero = RealDomain::interval(std::nullopt, std::nullopt, false, false);
  without_zero.excluded_points.push_back(Expr::zero());
  return Expr::restricted(e, e, std::move(without_zero));
}

// Only the defining points go through g, so g has to be affine for lines and, for circles, a
// similarity whose scale is radius_factor, or 1 when that is absent.
core::Result<Figure> map(const Figure& figure, const std::function<Point(const Point&)>& g,
                         const std::optional<Expr>& radius_factor) {
  if (const auto* p = std::get_if<figure::Point>(&figure)) return point_figure(g(p->point));
  if (const auto* v = std::get_if<figure::Vector>(&figure)) return Figure{figure::Vector{g(v->origin), g(v->end)}};
  if (const auto* s = std::get_if<figure::Segment>(&figure)) return Figure{figure::Segment{g(s->start), g(s->end)}};
  if (const auto* l = std::get_if<figure::Line>(&figure)) {
    Point origin = g(l->origin);
    // A direction is a difference of points, not a point, so it cannot go through g itself: a
    // translation by (2, 3) would shift it. Mapping origin and origin + direction and subtracting
    // leaves (0, 1) as (0, 1).
    Point direction = diff(g(sum(l->origin, l->direction)), origin);
    return Figure{figure::Line{std::move(origin), std::move(direction)}};
  }
  if (const auto* c = std::get_if<figure::Circle>(&figure)) {
    Expr radius = radius_factor ? Expr::times(c->radius, *radius_factor) : c->radius;
    return Figure{figure::Circle{g(c->centre), std::move(radius), false}};
  }
  return std::unexpected(algebra::error("measurement_unavailable", "This object has no coordinate transformation."));
}

// Accepts only figure::Line and figure::Circle; a segment or vector reaches the final error. For
// two lines the branch is ignored.
core::Result<Point> intersection(const Figure& first, const Figure& second, std::string_view branch) {
  const auto* line1 = std::get_if<figure::Line>(&first);
  const auto* line2 = std::get_if<figure::Line>(&second);
  const auto* circle1 = std::get_if<figure::Circle>(&first);
  const auto* circle2 = std::get_if<figure::Circle>(&second);
  if (line1 != nullptr && line2 != nullptr) {
    // The cross product of the directions is zero exactly when they are parallel, hence the
    // condition on it. For (0, 0) + t(1, 1) and (0, 2) + t(1, -1), t is -2 / -2 = 1 and the lines
    // meet at (1, 1).
    const Expr t = Expr::over(cross(diff(line2->origin, line1->origin), line2->direction),
                              nonzero(cross(line1->direction, line2->direction)));
    return sum(line1->origin, scale(line1->direction, t));
  }
  const figure::Line* line = line1 != nullptr ? line1 : line2;
  const figure::Circle* circle = circle1 != nullptr ? circle1 : circle2;
  if (line != nullptr && circle != nullptr) {
    const bool lower = branch == "lower";
    if (!lower && branch != "upper")
      return std::unexpected(algebra::error("invalid_branch", "Choose lower or upper line parameter."));
    const Point& o = line->origin;
    const Point& d = line->direction;
    const Point f = diff(o, circle->centre);
    // Substituting o + d t into the circle gives a t^2 + b t + c = 0. Since a is positive wherever
    // it is defined, adding the root gives the larger t, the upper branch. For origin (0, 3),
    // direction (1, 0) and radius 5 about (0, 0): b = 0, c = -16, disc = 64, t = 4 or -4. A line
    // that misses the circle makes disc negative, and a tangent gives both branches the same
    // point.
    const Expr a = nonzero(dot(d, d));
    const Expr b = Expr::times(rational(2), dot(f, d));
    const Expr c = Expr::plus(dot(f, f), Expr::negative(square(circle->radius)));
    const Expr disc = Expr::plus(square(b), Expr::times(Expr::times(rational(-4), a), c));
    Expr root = Expr::call("sqrt", disc);
    if (lower) root = Expr::negative(std::move(root));
    const Expr t = Expr::over(Expr::plus(Expr::negative(b), std::move(root)), Expr::times(rational(2), a));
    return sum(o, scale(d, t));
  }
  if (circle1 != nullptr && circle2 != nullptr) {
    const bool left = branch == "left";
    if (!left && branch != "right")
      return std::unexpected(
          algebra::error("invalid_branch", "Choose left or right of the directed line between centres."));
    const Point d = diff(circle2->centre, circle1->centre);
    const Expr a = nonzero(dot(d, d));
    const Expr r1 = square(circle1->radius);
    // The point is centre1 + k d + s normal, with k and s measured in units of the distance
    // between centres. For centres (0, 0) and (6, 0) with both radii 5: a = 36, k = 1/2, h = 25/36
    // - 1/4 = 4/9, s = 2/3, and left gives (3, 4).
    const Expr k = Expr::over(Expr::plus(Expr::plus(r1, Expr::negative(square(circle2->radius))), a),
                              Expr::times(rational(2), a));
    const Expr h = Expr::plus(Expr::over(r1, a), Expr::negative(square(k)));
    Expr s = Expr::call("sqrt", h);
    if (!left) s = Expr::negative(std::move(s));
    // This is d turned a quarter counterclockwise, so a positive s lies left of the way from the
    // first centre to the second. Swapping the circles reverses d and exchanges the branches.
    const Point normal{Expr::negative(d.y), d.x};
    return sum(sum(circle1->centre, scale(d, k)), scale(normal, s));
  }
  return std::unexpected(
      algebra::error("measurement_unavailable", "This intersection has no admitted symbolic coordinate procedure."));
}

core::Result<Figure> resolve(std::string_view id, std::span<const Object> construction, const Functions& functions,
                             Memo& memo, algebra::Budget& budget, std::size_t depth) {
  LUMARO_CHECK(budget.charge(1));
  // Depth 64 still passes and 65 is refused. The test comes before the memo lookup, so even a
  // stored figure is refused when asked for too deep.
  if (depth > kMaxDepth)
    return std::unexpected(algebra::error("computation_limit", "The coordinate dependency is too deep."));
  if (const auto it = memo.find(id); it != memo.end()) return it->second;
  const Object* object = find_object(construction, id);
  if (object == nullptr) return std::unexpected(missing());
  Memo figures;
  for (const std::string_view dependency : object->constructor.dependencies()) {
    Figure figure = LUMARO_TRY(resolve(dependency, construction, functions, memo, budget, depth + 1));
    figures.insert_or_assign(std::string(dependency), std::move(figure));
  }
  const Inputs in{figures, functions};
  // The visit picks the build overload by the constructor's alternative, so a new alternative
  // needs an overload of its own.
  Figure figure = LUMARO_TRY(std::visit([&](const auto& k) { return build(k, in); },
                                        static_cast<const Constructor::Base&>(object->constructor)));
  // Checking before storing keeps an oversized figure out of the memo and stops growth at the step
  // that caused it.
  LUMARO_CHECK(check(figure));
  memo.insert_or_assign(object->id, figure);
  return figure;
}

core::Result<Expr> coordinate(std::span<const Object> construction, std::string_view id, std::string_view selector,
                              const Functions& functions, algebra::Budget& budget) {
  LUMARO_CHECK(validate(construction, budget));
  Memo memo;
  const Figure figure = LUMARO_TRY(resolve(id, construction, functions, memo, budget, 0));
  Point p = LUMARO_TRY(as_point(figure));
  // A member of a local is not moved implicitly on return, so std::move spares a copy of the
  // expression.
  if (selector == "x") return std::move(p.x);
  if (selector == "y") return std::move(p.y);
  return std::unexpected(algebra::error("invalid_measurement", "Choose x or y."));
}

}  // namespace lumaro::geometry::coordinates
