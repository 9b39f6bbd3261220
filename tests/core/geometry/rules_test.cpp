/*
 * Tests figure_rule, which turns one object's constructor into a figure, given the figures of its
 * dependencies, values for symbols, and a table of functions. Each test is a list of rows passed
 * to check, which runs the rule and expects either a matching figure or an exact error code and
 * message. Many rows contain two faults at once and so fix which one is reported first. Where the
 * stored form of a result matters and not just its value, a test calls figure_rule directly and
 * compares with ==.
 */
#include "core/geometry/rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/geometry/exact.hpp"

namespace lumaro::geometry::rules_tests {
namespace {

using algebra::Budget;
using functions::FunctionSpec;
using functions::domain::RealDomain;
using functions::expression::Bindings;
using namespace geometry::testing;

// Evaluates an expression that needs no bindings, to build expected coordinates that are not plain
// rationals, such as the square root of 8. The result is unwrapped unchecked, so the expression
// must have a value.
Expr value(const Expr& e) {
  Budget budget = Budget::default_();
  return functions::expression::evaluate(e, {}, budget).value();
}

// Builds a function of one argument over a given domain, with all reals as its codomain. The
// argument is always "f:x", so a body has to use exactly that symbol for its input.
FunctionSpec declared(std::string name, Expr body, RealDomain domain) {
  FunctionSpec f;
  f.name = std::move(name);
  f.argument = "f:x";
  f.body = std::move(body);
  f.domain = std::move(domain);
  f.codomain = RealDomain::all();
  return f;
}

// x -> x^2 on the reals; x -> 1/x on [1, +inf).
const Functions& functions_held() {
  // Built once and handed out by reference, so the rows share one unchanging table. Constructors
  // refer to the keys, such as "item-square", not to the names "f" and "g". The second domain has
  // no upper end; its lower end 1 is included, which the first flag states.
  static const Functions held = {
      {"item-square", declared("f", Expr::pow(Expr::symbol("f:x"), 2), RealDomain::all())},
      {"item-recip", declared("g", Expr::over(n("1"), Expr::symbol("f:x")),
                              RealDomain::interval(n("1"), std::nullopt, true, false))},
  };
  return held;
}

// The last three members have defaults, so a row that succeeds can end after its figure. A
// successful row that needs symbol values must still fill code and message with empty strings to
// reach them.
struct Row {
  std::string name;
  Constructor constructor;
  DependencyFigures figures;
  std::optional<Figure> expected;  // none: refused with code and message
  std::string code = {}, message = {};
  Bindings values = {};
};

// Runs every row through figure_rule. An assertion that fails in here returns from this function
// only: later rows are skipped, but statements after the call in the test still run.
void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Each row gets its own budget, so what one row spends cannot make a later one fail.
    Budget budget = Budget::default_();
    const Object object{"o", "o", row.constructor};
    const auto got = figure_rule(object, row.figures, row.values, functions_held(), budget);
    // An empty expectation means the rule must refuse. Code and message are compared in full, so a
    // change of wording in the rules shows up here.
    if (!row.expected) {
      ASSERT_FALSE(got) << row.name;
      EXPECT_EQ(got.error().code, row.code) << row.name;
      EXPECT_EQ(got.error().message, row.message) << row.name;
      continue;
    }
    ASSERT_TRUE(got) << row.name << ": " << got.error().debug();
    // This comparison is looser than ==. A direction kept as 4 + -(1) and 3 + -(1) matches an
    // expected (3, 2) in the Parallel test, so a row cannot prove which form was stored.
    EXPECT_TRUE(same_figure(*got, *row.expected)) << row.name;
  }
}

const std::string kPointType = "Choose a point for this input.";
const std::string kLineType = "Choose a line for this input.";
const std::string kNoLine = "Coincident points do not define a line.";
// A segment whose ends coincide. It is a valid figure, but its direction is (0, 0), which makes it
// the standard input for rules that need a line. It also serves as a figure of the wrong kind.
const Figure kSegmentNowhere = segment_figure(at("1", "1"), at("1", "1"));

// Coordinates are evaluated, x before y. In the last row x lacks a value and y divides by zero,
// and the missing value is what gets reported.
TEST(GeometryRule, FreePoint) {
  check({
      {"a half and a bound symbol", Constructor::FreePoint{n("1/2"), Expr::symbol("a")}, {},
       point_figure(at("1/2", "3")), "", "", {{"a", n("3")}}},
      {"values, not expressions", Constructor::FreePoint{Expr::plus(n("1"), n("1")), Expr::call("sqrt", n("8"))}, {},
       point_figure(at(n("2"), value(root(8)))), "", "", {}},
      {"x fails first", Constructor::FreePoint{Expr::symbol("a"), Expr::over(n("1"), n("0"))}, {}, std::nullopt,
       "missing_input", "Supply a value for a."},
  });
}

// The stored figure keeps both points, not their difference. Naming the same point twice is
// allowed and needs only one entry among the figures; the zero vector that results is accepted,
// unlike a line through one point.
TEST(GeometryRule, Vector) {
  check({
      {"two points", Constructor::Vector{"A", "B"},
       {{"A", point_figure(at("0", "1"))}, {"B", point_figure(at("2", "3"))}},
       vector_figure(at("0", "1"), at("2", "3"))},
      {"the zero vector", Constructor::Vector{"A", "A"}, {{"A", point_figure(at("1", "1"))}},
       vector_figure(at("1", "1"), at("1", "1"))},
      {"a line for a point", Constructor::Vector{"L", "A"},
       {{"A", point_figure(at("0", "1"))}, {"L", line_figure(at("0", "0"), at("1", "0"))}}, std::nullopt,
       "geometry_type", kPointType},
  });
}

// Coordinates are averaged: (0 + 2)/2 = 1 and (0 + 4)/2 = 2. A name with no figure at all is a
// missing dependency, which is kept apart from a figure of the wrong kind.
TEST(GeometryRule, Midpoint) {
  check({
      {"of (0, 0) and (2, 4)", Constructor::Midpoint{"A", "B"},
       {{"A", point_figure(at("0", "0"))}, {"B", point_figure(at("2", "4"))}}, point_figure(at("1", "2"))},
      {"of a point with itself", Constructor::Midpoint{"A", "A"}, {{"A", point_figure(at("3", "5"))}},
       point_figure(at("3", "5"))},
      {"a missing figure", Constructor::Midpoint{"A", "Z"}, {{"A", point_figure(at("3", "5"))}}, std::nullopt,
       "missing_dependency", "The defining object is unavailable."},
  });
}

// A line is stored as a point and a direction, so (1, 1) and (3, 2) give the direction (3 - 1, 2 -
// 1) = (2, 1). With one point used twice that difference is zero, and the rule refuses.
TEST(GeometryRule, Line) {
  check({
      {"through (1, 1) and (3, 2)", Constructor::Line{"A", "B"},
       {{"A", point_figure(at("1", "1"))}, {"B", point_figure(at("3", "2"))}},
       line_figure(at("1", "1"), at("2", "1"))},
      {"through one point twice", Constructor::Line{"A", "A"}, {{"A", point_figure(at("1", "1"))}}, std::nullopt,
       "undefined_geometry", kNoLine},
      {"the first bad input is named", Constructor::Line{"K", "S"},
       {{"K", circle_figure(at("0", "0"), n("1"))}, {"S", kSegmentNowhere}}, std::nullopt, "geometry_type",
       kPointType},
  });
}

// Endpoints are kept as given, and equal ones are no error. Rules that take a segment in place of
// a line therefore have to deal with a zero direction themselves.
TEST(GeometryRule, Segment) {
  check({
      {"two points", Constructor::Segment{"A", "B"},
       {{"A", point_figure(at("0", "0"))}, {"B", point_figure(at("1", "2"))}},
       segment_figure(at("0", "0"), at("1", "2"))},
      {"coinciding ends", Constructor::Segment{"A", "A"}, {{"A", point_figure(at("1", "1"))}}, kSegmentNowhere},
  });
}

// The sign of the radius decides the outcome: negative is refused, zero gives a degenerate circle,
// and a sign that cannot be settled is an error of its own. The long radius is in fact zero, since
// (√2 + √3)² = 5 + 2√6, but the comparison is expected to remain unresolved rather than guess.
// Because the radius is judged first, a line as centre is reported only when the radius is
// acceptable.
TEST(GeometryRule, Circle) {
  const Figure centre = point_figure(at("1", "2"));
  check({
      {"radius from a symbol", Constructor::Circle{"C", Expr::symbol("r")}, {{"C", centre}},
       circle_figure(at("1", "2"), n("2")), "", "", {{"r", n("2")}}},
      {"radius zero is degenerate", Constructor::Circle{"C", Expr::plus(n("1"), n("-1"))}, {{"C", centre}},
       circle_figure(at("1", "2"), n("0"))},
      {"radius -1", Constructor::Circle{"C", n("-1")}, {{"C", centre}}, std::nullopt, "invalid_radius",
       "A circle's radius must be nonnegative."},
      {"the radius is judged before the centre", Constructor::Circle{"L", n("-1")},
       {{"L", line_figure(at("0", "0"), at("1", "0"))}}, std::nullopt, "invalid_radius",
       "A circle's radius must be nonnegative."},
      {"a radius no comparison can sign",
       Constructor::Circle{"C", Expr::plus(Expr::call("sqrt", Expr::plus(n("5"), Expr::times(n("2"), root(6)))),
                                           Expr::negative(Expr::plus(root(2), root(3))))},
       {{"C", centre}}, std::nullopt, "geometry_check_unavailable", "The exact geometric comparison is unresolved."},
      {"a centre that is a line", Constructor::Circle{"L", n("1")}, {{"L", line_figure(at("0", "0"), at("1", "0"))}},
       std::nullopt, "geometry_type", kPointType},
  });
  // The radius kept is the value, flagged degenerate exactly when it is zero.
  Budget budget = Budget::default_();
  // Uses == so that the stored radius must be the evaluated 0, not the sum 1 + -1, and the
  // degenerate flag must be set.
  const auto zero = figure_rule(Object{"o", "o", Constructor::Circle{"C", Expr::plus(n("1"), n("-1"))}},
                                {{"C", centre}}, {}, functions_held(), budget);
  EXPECT_EQ(zero.value(), Figure(figure::Circle{at("1", "2"), n("0"), true}));
}

// The point is centre + radius·(cos, sin) of the angle in radians. With centre (1, 2) and radius
// 2, π/2 gives (1, 2 + 2) = (1, 4), and π/3 gives (1 + 1, 2 + √3). At radius zero the centre is
// the answer for any angle, so an unbound symbol there is no error, while at radius 2 it is.
TEST(GeometryRule, PointOnCircle) {
  const DependencyFigures circle = {{"K", circle_figure(at("1", "2"), n("2"))}};
  const Expr quarter = Expr::times(n("1/2"), Expr::Pi{});
  check({
      {"a quarter turn", Constructor::PointOnCircle{"K", quarter}, circle, point_figure(at("1", "4"))},
      {"angle zero", Constructor::PointOnCircle{"K", n("0")}, circle, point_figure(at("3", "2"))},
      {"a sixth of a turn", Constructor::PointOnCircle{"K", Expr::times(n("1/3"), Expr::Pi{})}, circle,
       point_figure(at(n("2"), value(Expr::plus(n("2"), root(3)))))},
      {"radius zero ignores an angle without value", Constructor::PointOnCircle{"K", Expr::symbol("t")},
       {{"K", circle_figure(at("1", "2"), n("0"))}}, point_figure(at("1", "2"))},
      {"an angle without value", Constructor::PointOnCircle{"K", Expr::symbol("t")}, circle, std::nullopt,
       "missing_input", "Supply a value for t."},
      {"a segment for the circle", Constructor::PointOnCircle{"S", n("0")}, {{"S", kSegmentNowhere}}, std::nullopt,
       "geometry_type", "Choose a circle."},
  });
}

// The function comes from the function table, which is why these rows have no figures. The table
// is consulted before the input is evaluated, so an unknown function wins over an unbound u. The
// input 1/2 is refused although 1/x has a value there, because the declared domain starts at 1.
TEST(GeometryRule, PointOnFunction) {
  check({
      {"x^2 at 3", Constructor::PointOnFunction{"item-square", n("3")}, {}, point_figure(at("3", "9"))},
      {"an input from a symbol", Constructor::PointOnFunction{"item-recip", Expr::symbol("u")}, {},
       point_figure(at("4", "1/4")), "", "", {{"u", n("4")}}},
      {"outside the declared domain", Constructor::PointOnFunction{"item-recip", n("1/2")}, {}, std::nullopt,
       "outside_domain", "This input is outside the declared domain."},
      {"an unknown function, before the input", Constructor::PointOnFunction{"item-none", Expr::symbol("u")}, {},
       std::nullopt, "missing_dependency", "The defining function is unavailable."},
  });
}

// The figure holds just the function's key, with no sampling or evaluation, but the key must exist
// in the table.
TEST(GeometryRule, FunctionCurve) {
  check({
      {"a known function", Constructor::FunctionCurve{"item-square"}, {},
       Figure{figure::FunctionCurve{"item-square"}}},
      {"an unknown function", Constructor::FunctionCurve{"item-none"}, {}, std::nullopt, "missing_dependency",
       "The defining function is unavailable."},
  });
}

// The new line takes its point from P and its direction from L, or from a segment's end minus
// start: (4 - 1, 3 - 1) = (3, 2). A vector is refused even though it has a direction, and a
// segment of no length is refused because its direction is zero.
TEST(GeometryRule, Parallel) {
  const Figure diagonal = line_figure(at("0", "0"), at("1", "1"));
  check({
      {"through (0, 2)", Constructor::Parallel{"L", "P"}, {{"L", diagonal}, {"P", point_figure(at("0", "2"))}},
       line_figure(at("0", "2"), at("1", "1"))},
      {"to a segment", Constructor::Parallel{"S", "P"},
       {{"S", segment_figure(at("1", "1"), at("4", "3"))}, {"P", point_figure(at("0", "0"))}},
       line_figure(at("0", "0"), at("3", "2"))},
      {"to a segment shrunk to a point", Constructor::Parallel{"S", "P"},
       {{"S", kSegmentNowhere}, {"P", point_figure(at("0", "0"))}}, std::nullopt, "undefined_geometry", kNoLine},
      {"to a vector", Constructor::Parallel{"V", "P"},
       {{"V", vector_figure(at("0", "0"), at("1", "0"))}, {"P", point_figure(at("0", "0"))}}, std::nullopt,
       "geometry_type", kLineType},
      {"to a circle", Constructor::Parallel{"K", "P"},
       {{"K", circle_figure(at("0", "0"), n("1"))}, {"P", point_figure(at("0", "0"))}}, std::nullopt,
       "geometry_type", kLineType},
  });
  // The direction taken over from a segment stays as read: end - start unevaluated.
  Budget budget = Budget::default_();
  // Called directly because the row above with the same segment passes whether the direction is
  // stored as 3 or as 4 + -(1).
  const auto got = figure_rule(Object{"o", "o", Constructor::Parallel{"S", "P"}},
                               {{"S", segment_figure(at("1", "1"), at("4", "3"))}, {"P", point_figure(at("0", "0"))}},
                               {}, functions_held(), budget);
  EXPECT_EQ(std::get<figure::Line>(got.value()).direction,
            at(Expr::plus(n("4"), Expr::negative(n("1"))), Expr::plus(n("3"), Expr::negative(n("1")))));
}

// The direction (a, b) is turned a quarter counterclockwise into (-b, a), so (1, 1) becomes (-1,
// 1) and the segment's (3, 2) becomes (-2, 3). As with parallels, a zero direction is refused as
// undefined geometry.
TEST(GeometryRule, Perpendicular) {
  check({
      {"through (0, 2)", Constructor::Perpendicular{"L", "P"},
       {{"L", line_figure(at("0", "0"), at("1", "1"))}, {"P", point_figure(at("0", "2"))}},
       line_figure(at("0", "2"), at("-1", "1"))},
      {"to a segment", Constructor::Perpendicular{"S", "P"},
       {{"S", segment_figure(at("1", "1"), at("4", "3"))}, {"P", point_figure(at("0", "0"))}},
       line_figure(at("0", "0"), at("-2", "3"))},
      {"to a segment shrunk to a point", Constructor::Perpendicular{"S", "P"},
       {{"S", kSegmentNowhere}, {"P", point_figure(at("0", "0"))}}, std::nullopt, "undefined_geometry", kNoLine},
      {"through a circle", Constructor::Perpendicular{"L", "K"},
       {{"L", line_figure(at("0", "0"), at("1", "1"))}, {"K", circle_figure(at("0", "0"), n("1"))}}, std::nullopt,
       "geometry_type", kPointType},
  });
}

// The foot is the line's point plus t times its direction d, where t = (P - origin)·d / d·d. For
// (0, 2) on the diagonal t = 2/2 = 1, giving (1, 1); for (4, 0) and d = (1, √3) t = 4/4 = 1. A
// segment of no length makes d·d zero, so the refusal is a division by zero, not the message
// parallels give. In the last row both inputs are of the wrong kind and the line is reported,
// though the constructor names the point first.
TEST(GeometryRule, Projection) {
  const Figure diagonal = line_figure(at("0", "0"), at("1", "1"));
  check({
      {"of (0, 2)", Constructor::Projection{"P", "L"}, {{"L", diagonal}, {"P", point_figure(at("0", "2"))}},
       point_figure(at("1", "1"))},
      {"of a point of the line", Constructor::Projection{"P", "L"},
       {{"L", diagonal}, {"P", point_figure(at("5", "5"))}}, point_figure(at("5", "5"))},
      {"onto a surd line", Constructor::Projection{"P", "L"},
       {{"L", line_figure(at("0", "0"), at(n("1"), root(3)))}, {"P", point_figure(at("4", "0"))}},
       point_figure(at(n("1"), root(3)))},
      {"onto a segment shrunk to a point", Constructor::Projection{"P", "S"},
       {{"S", kSegmentNowhere}, {"P", point_figure(at("0", "2"))}}, std::nullopt, "undefined_expression",
       "Division by zero is undefined."},
      {"the line is read before the point", Constructor::Projection{"K", "V"},
       {{"V", vector_figure(at("0", "0"), at("1", "0"))}, {"K", circle_figure(at("0", "0"), n("1"))}}, std::nullopt,
       "geometry_type", kLineType},
  });
}

// The branch picks one of two meeting points: the x axis crosses the unit circle at (1, 0) and
// (-1, 0), and "upper" means the first. Two lines need no branch, so an empty one is fine, and
// parallel lines succeed with an empty set instead of an error. The segments do cross at (1, 1),
// yet that pair of kinds is refused.
TEST(GeometryRule, Intersection) {
  const Figure unit = circle_figure(at("0", "0"), n("1"));
  check({
      {"a line and a circle", Constructor::Intersection{"L", "K", "upper"},
       {{"L", line_figure(at("0", "0"), at("1", "0"))}, {"K", unit}}, point_figure(at("1", "0"))},
      {"parallel lines", Constructor::Intersection{"L", "M", ""},
       {{"L", line_figure(at("0", "0"), at("1", "0"))}, {"M", line_figure(at("0", "1"), at("1", "0"))}},
       Figure{figure::EmptySet{}}},
      {"two segments", Constructor::Intersection{"S", "T", "left"},
       {{"S", segment_figure(at("0", "0"), at("2", "2"))}, {"T", segment_figure(at("0", "2"), at("2", "0"))}},
       std::nullopt, "intersection_unavailable",
       "Exact intersections currently require two lines, a line and a circle, or two circles."},
      {"a wrong branch", Constructor::Intersection{"K", "M", "up"},
       {{"K", unit}, {"M", circle_figure(at("1", "0"), n("1"))}}, std::nullopt, "invalid_branch",
       "Choose left or right of the directed line between centres."},
  });
}

// The shift is the vector's end minus its start, here (1, 2). A circle moves by its centre and
// keeps its radius, even a radius of zero. With both inputs unusable, the vector is the one
// reported.
TEST(GeometryRule, Translation) {
  const Figure shift = vector_figure(at("0", "0"), at("1", "2"));
  check({
      {"a point", Constructor::Translation{"P", "V"}, {{"V", shift}, {"P", point_figure(at("3", "4"))}},
       point_figure(at("4", "6"))},
      {"a circle", Constructor::Translation{"K", "V"}, {{"V", shift}, {"K", circle_figure(at("0", "0"), n("0"))}},
       circle_figure(at("1", "2"), n("0"))},
      {"by a point", Constructor::Translation{"P", "Q"},
       {{"Q", point_figure(at("1", "1"))}, {"P", point_figure(at("3", "4"))}}, std::nullopt, "geometry_type",
       "Choose a vector."},
      {"the vector before the object", Constructor::Translation{"X", "Q"},
       {{"Q", point_figure(at("1", "1"))}, {"X", Figure{figure::FunctionCurve{"f"}}}}, std::nullopt,
       "geometry_type", "Choose a vector."},
      {"a curve", Constructor::Translation{"X", "V"}, {{"V", shift}, {"X", Figure{figure::FunctionCurve{"f"}}}},
       std::nullopt, "geometry_transform_unavailable", "Choose a point, vector, line, segment or circle."},
  });
}

// The offset from the centre is turned counterclockwise: (2, 1) - (1, 1) = (1, 0) becomes (0, 1),
// which lands on (1, 2). For a line, both the point and the direction turn. The angle is evaluated
// before the object's kind is looked at, so an empty set with an unbound angle reports the missing
// value.
TEST(GeometryRule, Rotation) {
  const Expr quarter = Expr::times(n("1/2"), Expr::Pi{});
  check({
      {"a quarter turn about (1, 1)", Constructor::Rotation{"P", "C", quarter},
       {{"C", point_figure(at("1", "1"))}, {"P", point_figure(at("2", "1"))}}, point_figure(at("1", "2"))},
      {"a half turn of a line", Constructor::Rotation{"L", "C", Expr::Pi{}},
       {{"C", point_figure(at("0", "0"))}, {"L", line_figure(at("1", "0"), at("0", "1"))}},
       line_figure(at("-1", "0"), at("0", "-1"))},
      {"an angle without value, before the object", Constructor::Rotation{"X", "C", Expr::symbol("t")},
       {{"C", point_figure(at("0", "0"))}, {"X", Figure{figure::EmptySet{}}}}, std::nullopt, "missing_input",
       "Supply a value for t."},
      {"about a line", Constructor::Rotation{"P", "L", quarter},
       {{"L", line_figure(at("0", "0"), at("1", "0"))}, {"P", point_figure(at("2", "1"))}}, std::nullopt,
       "geometry_type", kPointType},
  });
}

// The image is twice the foot on the line minus the point. For (5, 0) and the diagonal segment the
// foot is (5/2, 5/2), beyond the segment's end at (1, 1), so the row shows that the whole carrier
// line is the mirror. A segment of no length fails in the same way as in a projection.
TEST(GeometryRule, Reflection) {
  check({
      {"in a line", Constructor::Reflection{"P", "L"},
       {{"L", line_figure(at("0", "0"), at("1", "0"))}, {"P", point_figure(at("0", "1"))}},
       point_figure(at("0", "-1"))},
      {"in a segment's carrier", Constructor::Reflection{"P", "S"},
       {{"S", segment_figure(at("0", "0"), at("1", "1"))}, {"P", point_figure(at("5", "0"))}},
       point_figure(at("0", "5"))},
      {"in a segment shrunk to a point", Constructor::Reflection{"P", "S"},
       {{"S", kSegmentNowhere}, {"P", point_figure(at("5", "0"))}}, std::nullopt, "undefined_expression",
       "Division by zero is undefined."},
      {"in a vector", Constructor::Reflection{"P", "V"},
       {{"V", vector_figure(at("0", "0"), at("1", "0"))}, {"P", point_figure(at("5", "0"))}}, std::nullopt,
       "geometry_type", kLineType},
  });
}

// Offsets from the centre are multiplied by the factor: (1, 1) + 3·(1, 2) = (4, 7). A circle's
// radius is scaled by the factor's absolute value, so -2 turns 3 into 6, not -6. A factor of zero
// is fine for a circle, which shrinks to radius 0 at the centre, but not for a line, whose
// direction would vanish.
TEST(GeometryRule, Dilation) {
  check({
      {"a circle by -2 about the origin", Constructor::Dilation{"K", "C", n("-2")},
       {{"C", point_figure(at("0", "0"))}, {"K", circle_figure(at("1", "0"), n("3"))}},
       circle_figure(at("-2", "0"), n("6"))},
      {"a point by a symbol", Constructor::Dilation{"P", "C", Expr::symbol("k")},
       {{"C", point_figure(at("1", "1"))}, {"P", point_figure(at("2", "3"))}}, point_figure(at("4", "7")), "", "",
       {{"k", n("3")}}},
      {"a circle by zero", Constructor::Dilation{"K", "C", n("0")},
       {{"C", point_figure(at("1", "1"))}, {"K", circle_figure(at("4", "0"), n("3"))}},
       circle_figure(at("1", "1"), n("0"))},
      {"a line by zero", Constructor::Dilation{"L", "C", n("0")},
       {{"C", point_figure(at("1", "1"))}, {"L", line_figure(at("4", "0"), at("1", "0"))}}, std::nullopt,
       "undefined_geometry", kNoLine},
      {"an empty set", Constructor::Dilation{"X", "C", n("2")},
       {{"C", point_figure(at("1", "1"))}, {"X", Figure{figure::EmptySet{}}}}, std::nullopt,
       "geometry_transform_unavailable", "Choose a point, vector, line, segment or circle."},
  });
}

}  // namespace
}  // namespace lumaro::geometry::rules_tests
