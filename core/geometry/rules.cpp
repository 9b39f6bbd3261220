/*
 * Turns one object's constructor into a figure. `figure_rule` bundles its arguments into `Inputs`
 * and visits the constructor, and overload resolution picks the matching `rule`. Each rule fetches
 * named figures through `Inputs`, which checks that they exist and have the right kind, then
 * computes with the point helpers or hands over to `transform` or `intersect`. The figures of the
 * named objects must therefore be in the map before the call. The order of the reads inside a rule
 * decides which error is reported.
 */
#include "core/geometry/rules.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "core/functions/evaluate.hpp"
#include "core/geometry/operations.hpp"
#include "core/geometry/points.hpp"
#include "core/geometry/transform.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry {
namespace {

using functions::expression::Bindings;

// What one rule reads: the figures of the named objects, the symbol values and
// the functions, all read-only.
struct Inputs {
  // References to the arguments of `figure_rule`, so an `Inputs` must not outlive that call.
  const DependencyFigures& figures;
  const Bindings& values;
  const Functions& functions;
  algebra::Budget& budget;

  // The pointer refers to the map's own element, which spares a copy of the figure and holds while
  // the map keeps that entry. `circle`, `vector` and `function` hand out pointers in the same way.
  core::Result<const Figure*> figure(std::string_view id) const {
    const auto it = figures.find(id);
    if (it == figures.end())
      return std::unexpected(algebra::error("missing_dependency", "The defining object is unavailable."));
    return &it->second;
  }
  core::Result<Point> point(std::string_view id) const { return as_point(*LUMARO_TRY(figure(id))); }
  core::Result<Carrier> line(std::string_view id) const { return as_line(*LUMARO_TRY(figure(id))); }
  core::Result<const figure::Circle*> circle(std::string_view id) const {
    const auto* c = std::get_if<figure::Circle>(LUMARO_TRY(figure(id)));
    if (c == nullptr) return std::unexpected(algebra::error("geometry_type", "Choose a circle."));
    return c;
  }
  core::Result<const figure::Vector*> vector(std::string_view id) const {
    const auto* v = std::get_if<figure::Vector>(LUMARO_TRY(figure(id)));
    if (v == nullptr) return std::unexpected(algebra::error("geometry_type", "Choose a vector."));
    return v;
  }
  core::Result<const functions::FunctionSpec*> function(std::string_view reference) const {
    const auto it = functions.find(reference);
    if (it == functions.end())
      return std::unexpected(algebra::error("missing_dependency", "The defining function is unavailable."));
    return &it->second;
  }
  // Uses the symbol values, unlike `ev`. A constructor's own expressions have to pass through here
  // before the point helpers see them, since those accept closed expressions.
  core::Result<Expr> evaluate(const Expr& e) const { return functions::expression::evaluate(e, values, budget); }
};

Figure point_figure(Point p) { return Figure{figure::Point{std::move(p)}}; }

core::Result<Figure> rule(const Constructor::FreePoint& k, const Inputs& in) {
  Expr x = LUMARO_TRY(in.evaluate(k.x));
  Expr y = LUMARO_TRY(in.evaluate(k.y));
  return point_figure(Point{std::move(x), std::move(y)});
}

// Both ends are stored as read, so two equal points give a zero vector and no error.
core::Result<Figure> rule(const Constructor::Vector& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  Point b = LUMARO_TRY(in.point(k.second));
  return Figure{figure::Vector{std::move(a), std::move(b)}};
}

// Halves the sum: (1,2) and (4,6) add up to (5,8), which gives (5/2,4).
core::Result<Figure> rule(const Constructor::Midpoint& k, const Inputs& in) {
  const Point a = LUMARO_TRY(in.point(k.first));
  const Point b = LUMARO_TRY(in.point(k.second));
  const Point sum = LUMARO_TRY(add(a, b, in.budget));
  return point_figure(LUMARO_TRY(scale(sum, Expr::rational(1, 2), in.budget)));
}

core::Result<Figure> rule(const Constructor::Line& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  const Point b = LUMARO_TRY(in.point(k.second));
  // Runs from the first point to the second. This orientation later decides which meeting point
  // with a circle is lower and which is upper.
  Point d = LUMARO_TRY(difference(b, a, in.budget));
  return defined_line(std::move(a), std::move(d), in.budget);
}

// Unlike a line, a segment may have equal ends. Rules that use it as a line have to cope with its
// zero direction.
core::Result<Figure> rule(const Constructor::Segment& k, const Inputs& in) {
  Point a = LUMARO_TRY(in.point(k.first));
  Point b = LUMARO_TRY(in.point(k.second));
  return Figure{figure::Segment{std::move(a), std::move(b)}};
}

core::Result<Figure> rule(const Constructor::Circle& k, const Inputs& in) {
  Expr r = LUMARO_TRY(in.evaluate(k.radius));
  const int s = LUMARO_TRY(sign(r, in.budget));
  if (s < 0) return std::unexpected(algebra::error("invalid_radius", "A circle's radius must be nonnegative."));
  // The centre is read only once the radius has passed, so a negative radius
  // is the fault reported even when the centre is no point.
  Point c = LUMARO_TRY(in.point(k.centre));
  // A zero radius is accepted, and the sign already computed marks the circle as degenerate.
  return Figure{figure::Circle{std::move(c), std::move(r), s == 0}};
}

core::Result<Figure> rule(const Constructor::PointOnCircle& k, const Inputs& in) {
  const figure::Circle* circle = LUMARO_TRY(in.circle(k.circle));
  // Every angle names the centre of a circle of radius zero, so the angle is
  // not needed (and may even lack a value).
  if (is_rational_zero(circle->radius)) return point_figure(circle->centre);
  const Expr angle = LUMARO_TRY(in.evaluate(k.angle));
  // centre + radius (cos, sin): centre (1,2), radius 3 and angle 0 give (4,2).
  return point_figure(LUMARO_TRY(point(
      Expr::plus(circle->centre.x, Expr::times(circle->radius, Expr::call("cos", angle))),
      Expr::plus(circle->centre.y, Expr::times(circle->radius, Expr::call("sin", angle))), in.budget)));
}

core::Result<Figure> rule(const Constructor::PointOnFunction& k, const Inputs& in) {
  const functions::FunctionSpec* f = LUMARO_TRY(in.function(k.function));
  Expr x = LUMARO_TRY(in.evaluate(k.input));
  // The function gets the evaluated x, so the stored point and the function's argument agree.
  Expr y = LUMARO_TRY(f->value(x, in.values, in.budget));
  return point_figure(Point{std::move(x), std::move(y)});
}

core::Result<Figure> rule(const Constructor::FunctionCurve& k, const Inputs& in) {
  // The lookup is made for its error alone. The figure keeps the reference text, so whoever uses
  // the curve has to find the function again.
  LUMARO_TRY(in.function(k.function));
  return Figure{figure::FunctionCurve{k.function}};
}

// Takes just the direction from the line. A segment with equal ends has a zero direction, which
// `defined_line` refuses.
core::Result<Figure> rule(const Constructor::Parallel& k, const Inputs& in) {
  Carrier l = LUMARO_TRY(in.line(k.line));
  Point p = LUMARO_TRY(in.point(k.point));
  return defined_line(std::move(p), std::move(l.direction), in.budget);
}

core::Result<Figure> rule(const Constructor::Perpendicular& k, const Inputs& in) {
  Carrier l = LUMARO_TRY(in.line(k.line));
  Point p = LUMARO_TRY(in.point(k.point));
  // Turns the direction a quarter turn counterclockwise, from (x,y) to (-y,x), so (3,1) becomes
  // (-1,3).
  Expr u = LUMARO_TRY(ev(Expr::negative(l.direction.y), in.budget));
  return defined_line(std::move(p), Point{std::move(u), std::move(l.direction.x)}, in.budget);
}

// Finds the foot l.origin + t l.direction with t = v.d / d.d. For a line through (0,0) along (1,1)
// and the point (3,1), n = 4 and q = 2, so t = 2 and the foot is (2,2). t is not limited to 0..1,
// so the foot may lie beyond the ends of a segment.
core::Result<Figure> rule(const Constructor::Projection& k, const Inputs& in) {
  // The line is read before the point it is declared after.
  const Carrier l = LUMARO_TRY(in.line(k.line));
  const Point p = LUMARO_TRY(in.point(k.point));
  const Point v = LUMARO_TRY(difference(p, l.origin, in.budget));
  Expr n = LUMARO_TRY(dot(v, l.direction, in.budget));
  Expr q = LUMARO_TRY(dot(l.direction, l.direction, in.budget));
  // No sign test: only a segment shrunk to a point has q = 0, and exact
  // division refuses it.
  const Expr t = LUMARO_TRY(ev(Expr::over(std::move(n), std::move(q)), in.budget));
  return point_figure(LUMARO_TRY(add(l.origin, LUMARO_TRY(scale(l.direction, t, in.budget)), in.budget)));
}

// Both figures are looked up before the branch is examined, so a missing object is reported ahead
// of an invalid branch.
core::Result<Figure> rule(const Constructor::Intersection& k, const Inputs& in) {
  const Figure* first = LUMARO_TRY(in.figure(k.first));
  const Figure* second = LUMARO_TRY(in.figure(k.second));
  return operations::intersect(*first, *second, k.branch, in.budget);
}

core::Result<Figure> rule(const Constructor::Translation& k, const Inputs& in) {
  // The vector is checked before the object is looked at.
  const figure::Vector* v = LUMARO_TRY(in.vector(k.vector));
  // Only the displacement matters: a vector from (1,1) to (4,3) shifts by (3,2) wherever it is
  // drawn.
  Point shift = LUMARO_TRY(difference(v->end, v->origin, in.budget));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  return transform(*object, transformation::Translation{std::move(shift)}, std::nullopt, in.budget);
}

core::Result<Figure> rule(const Constructor::Rotation& k, const Inputs& in) {
  Point centre = LUMARO_TRY(in.point(k.centre));
  const Expr angle = LUMARO_TRY(in.evaluate(k.angle));
  // Cosine and sine are evaluated once here and reused for each point of the object. The angle is
  // already free of symbols, so `ev` is enough.
  Expr c = LUMARO_TRY(ev(Expr::call("cos", angle), in.budget));
  Expr s = LUMARO_TRY(ev(Expr::call("sin", angle), in.budget));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  return transform(*object, transformation::Rotation{std::move(centre), std::move(c), std::move(s)}, std::nullopt,
                   in.budget);
}

core::Result<Figure> rule(const Constructor::Reflection& k, const Inputs& in) {
  Carrier mirror = LUMARO_TRY(in.line(k.line));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // A rotation, translation or reflection keeps lengths, so no radius factor is passed.
  return transform(*object, transformation::Reflection{std::move(mirror.origin), std::move(mirror.direction)},
                   std::nullopt, in.budget);
}

core::Result<Figure> rule(const Constructor::Dilation& k, const Inputs& in) {
  Point centre = LUMARO_TRY(in.point(k.centre));
  Expr factor = LUMARO_TRY(in.evaluate(k.factor));
  const Figure* object = LUMARO_TRY(in.figure(k.object));
  // A circle's radius grows by |k| whatever the sign of k.
  std::optional<Expr> radius_factor = LUMARO_TRY(ev(Expr::call("abs", factor), in.budget));
  return transform(*object, transformation::Dilation{std::move(centre), std::move(factor)}, radius_factor,
                   in.budget);
}

}  // namespace

core::Result<Figure> figure_rule(const Object& object, const DependencyFigures& figures, const Bindings& values,
                                 const Functions& functions, algebra::Budget& budget) {
  const Inputs in{figures, values, functions, budget};
  // The cast gives std::visit the variant that Constructor derives from. A constructor kind that
  // no `rule` overload accepts stops the build, so a new kind needs its rule here.
  return std::visit([&](const auto& k) { return rule(k, in); },
                    static_cast<const Constructor::Base&>(object.constructor));
}

}  // namespace lumaro::geometry
