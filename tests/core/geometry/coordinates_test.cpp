/*
 * Tests the symbolic coordinates of constructed points: expressions in t that are derived first
 * and evaluated later. The coordinate helper derives an expression under a fresh budget, and at_t
 * then puts a value in for t, so an undefined point can show up only at that second step. One test
 * compares this route with the exact resolution at t = 2; further tests pin the shape of the
 * trees, the refusals and the limits. Objects name each other by id string, so the ids looked up
 * must match those in the construction.
 */
#include "core/geometry/coordinates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/geometry/evaluate.hpp"
#include "tests/core/geometry/exact.hpp"

namespace lumaro::geometry::coordinates_tests {
namespace {

using algebra::Budget;
using functions::FunctionSpec;
using functions::domain::RealDomain;
using functions::expression::Bindings;
using namespace geometry::testing;
namespace co = geometry::coordinates;

// The id also serves as the label, since these tests look objects up by id alone.
Object free(std::string id, Expr x, Expr y) { return Object{id, id, Constructor::FreePoint{x, y}}; }
Object make(std::string id, Constructor c) { return Object{id, id, std::move(c)}; }
Expr t() { return Expr::symbol("t"); }

// Each call starts with a new default budget, so the work of one lookup never counts against the
// next.
core::Result<Expr> coordinate(const std::vector<Object>& construction, std::string_view id, std::string_view selector,
                              const Functions& functions = {}) {
  Budget budget = Budget::default_();
  return co::coordinate(construction, id, selector, functions, budget);
}

// The value of a symbolic coordinate at t, or its failure code.
std::string at_t(const Expr& coordinate, const Expr& value) {
  Budget budget = Budget::default_();
  const auto got = functions::expression::evaluate(coordinate, Bindings{{"t", value}}, budget);
  // A failure comes back as its code in place of a value, which lets a test compare both outcomes
  // as plain strings.
  if (!got) return std::string(got.error().code);
  return shown(*got);
}

// A construction in t whose every point is computed both ways: the symbolic
// coordinates evaluated at t = value must equal the exact resolution with
// that value, for every branch kind of intersection.
TEST(GeometryCoordinates, AgreeWithTheExactResolution) {
  // At t = 2 the line AB is x + y = 2 and K has radius 2 about the origin, so they meet at (2, 0)
  // and (0, 2). K2 has radius 2 about (0, 2) and meets K at (sqrt 3, 1) and (-sqrt 3, 1), which
  // brings irrational coordinates into Z, W and the points built on them. X and Y name line and
  // circle in opposite orders, so both orders are covered.
  const std::vector<Object> construction = {
      free("O", n("0"), n("0")),
      free("A", t(), n("0")),
      free("B", n("0"), n("2")),
      make("M", Constructor::Midpoint{"A", "B"}),
      make("AB", Constructor::Line{"A", "B"}),
      make("K", Constructor::Circle{"O", t()}),
      make("X", Constructor::Intersection{"AB", "K", "lower"}),
      make("Y", Constructor::Intersection{"K", "AB", "upper"}),
      make("K2", Constructor::Circle{"B", n("2")}),
      make("Z", Constructor::Intersection{"K", "K2", "left"}),
      make("W", Constructor::Intersection{"K", "K2", "right"}),
      make("OB", Constructor::Segment{"O", "B"}),
      make("P", Constructor::Perpendicular{"OB", "A"}),
      make("Q", Constructor::Intersection{"P", "AB", ""}),
      make("F", Constructor::Projection{"M", "P"}),
      make("V", Constructor::Vector{"O", "M"}),
      make("T", Constructor::Translation{"X", "V"}),
      make("R", Constructor::Rotation{"Z", "A", Expr::times(n("1/2"), Expr::Pi{})}),
      make("S", Constructor::Reflection{"W", "AB"}),
      make("D", Constructor::Dilation{"Y", "B", n("-2")}),
      make("C", Constructor::PointOnCircle{"K2", Expr::times(n("1/3"), Expr::Pi{})}),
      make("PA", Constructor::Parallel{"AB", "O"}),
      make("G", Constructor::Projection{"B", "PA"}),
  };
  Budget budget = Budget::default_();
  // Here t is bound before anything is constructed, whereas the symbolic route below gets its
  // value only at the end.
  const auto exact = evaluate(construction, Bindings{{"t", n("2")}}, {}, budget).value();
  for (const ObjectResult& result : exact) {
    // Only points have x and y, so lines, circles and the vector are passed over. The test for a
    // value comes first because the second condition dereferences it.
    if (!result.value || !std::holds_alternative<figure::Point>(*result.value)) continue;
    const Point& p = std::get<figure::Point>(*result.value).point;
    for (const std::string_view selector : {"x", "y"}) {
      // No bindings are passed, so t stays a symbol in the result.
      const auto symbolic = coordinate(construction, result.id, selector);
      ASSERT_TRUE(symbolic) << result.id << ": " << symbolic.error().debug();
      Budget at_two = Budget::default_();
      const auto value = functions::expression::evaluate(*symbolic, Bindings{{"t", n("2")}}, at_two);
      ASSERT_TRUE(value) << result.id << "." << selector << ": " << value.error().debug();
      // The comparison is by exact value and not by tree, since the two routes may leave one
      // number in different forms.
      EXPECT_TRUE(same_value(*value, selector == "x" ? p.x : p.y)) << result.id << "." << selector;
    }
  }
}

TEST(GeometryCoordinates, ExpressionsAsBuilt) {
  const std::vector<Object> construction = {
      free("A", t(), n("0")), free("B", n("0"), n("2")), make("M", Constructor::Midpoint{"A", "B"})};
  // These comparisons are between trees, not values, so a change in how a coordinate is assembled
  // fails here even if its value stays the same.
  EXPECT_EQ(coordinate(construction, "A", "x").value(), t());
  // The x coordinates of A and B are t and 0, and the expected tree holds plain t where the sum t
  // + 0 might be looked for.
  EXPECT_EQ(coordinate(construction, "M", "x").value(), Expr::times(t(), n("1/2")));
  EXPECT_EQ(coordinate(construction, "M", "y").value(), Expr::times(n("2"), n("1/2")));
  // Rotation by 0 keeps cos and sin as calls.
  const std::vector<Object> turned = {free("C", n("1"), n("1")), free("P", t(), n("0")),
                                      make("R", Constructor::Rotation{"P", "C", n("0")})};
  // The offset of P from the centre C, with the difference written as a sum: t - 1 is t + 1 *
  // (-1). wy is built in the same way from 0 and 1.
  const Expr wx = Expr::plus(t(), Expr::times(n("1"), n("-1")));
  const Expr wy = Expr::plus(n("0"), Expr::times(n("1"), n("-1")));
  // The rotated x is the centre's x plus (cos * wx - sin * wy), with the subtraction written as
  // adding a negative. The nesting of the sums matters, because the trees must be equal.
  EXPECT_EQ(coordinate(turned, "R", "x").value(),
            Expr::plus(n("1"), Expr::plus(Expr::times(Expr::call("cos", n("0")), wx),
                                          Expr::negative(Expr::times(Expr::call("sin", n("0")), wy)))));
}

TEST(GeometryCoordinates, ConditionsTravelInsideTheExpressions) {
  FunctionSpec recip;
  recip.name = "g";
  // The body refers to its argument by this same id, which differs from the t of the construction,
  // so the two symbols cannot be confused.
  recip.argument = "g:x";
  recip.body = Expr::over(n("1"), Expr::symbol("g:x"));
  // Everything but 0 is allowed, which matches the one input where the body 1/x has no value.
  RealDomain no_zero = RealDomain::all();
  no_zero.excluded_points.push_back(n("0"));
  recip.domain = no_zero;
  recip.codomain = RealDomain::all();
  // PointOnFunction finds the function by this map key, not by the name g inside the spec.
  const Functions functions = {{"item-g", recip}};
  const std::vector<Object> construction = {
      free("A", t(), n("0")),
      free("B", t(), n("0")),
      make("AB", Constructor::Line{"A", "B"}),
      free("P", n("1"), n("1")),
      make("F", Constructor::Projection{"P", "AB"}),
      make("K", Constructor::Circle{"A", n("-1")}),
      make("onK", Constructor::PointOnCircle{"K", n("0")}),
      free("O", n("0"), n("0")),
      free("E", n("1"), n("0")),
      make("L1", Constructor::Line{"O", "E"}),
      make("L2", Constructor::Parallel{"L1", "P"}),
      make("meet", Constructor::Intersection{"L1", "L2", ""}),
      make("G", Constructor::PointOnFunction{"item-g", t()}),
      make("unit", Constructor::Circle{"O", n("1")}),
      make("cut", Constructor::Intersection{"L2", "unit", "upper"}),
  };
  // Calling value() demands that the symbolic derivation succeeds for both coordinates. An
  // undefined point therefore has to appear when t is filled in, as a code in the returned string.
  auto both = [&](std::string_view id, const Expr& value) {
    return at_t(coordinate(construction, id, "x", functions).value(), value) + " " +
           at_t(coordinate(construction, id, "y", functions).value(), value);
  };
  // A line through two equal points: its projection is undefined for every t.
  EXPECT_EQ(both("F", n("3")), "undefined_expression undefined_expression");
  // A negative radius makes every point built on it undefined.
  EXPECT_EQ(both("onK", n("3")), "undefined_expression undefined_expression");
  // Parallel lines meet in no point any input can give.
  EXPECT_EQ(both("meet", n("3")), "undefined_expression undefined_expression");
  // 1/t: x carries 0 * g(t), undefined where g is though t itself is defined.
  EXPECT_EQ(both("G", n("0")), "undefined_expression undefined_expression");
  // The point on the graph at t = 2 is (2, 1/2); the same expressions that failed at 0 give plain
  // values here.
  EXPECT_EQ(both("G", n("2")), "2 \\frac{1}{2}");
  // y = 1 touches the unit circle at (0, 1); nothing of t is needed.
  EXPECT_EQ(both("cut", n("5")), "0 1");
}

TEST(GeometryCoordinates, Refusals) {
  // With no functions supplied, curve is still refused for its type, while onCurve needs the
  // function itself and reports missing_dependency.
  const Functions none;
  // badBranch gives a circle word to a line and a circle, and badBranch2 gives a line word to two
  // circles. The second pair is K with itself, yet the expected refusal is for the word and not
  // for the coincidence.
  const std::vector<Object> construction = {
      free("A", t(), n("0")),
      free("B", n("0"), n("2")),
      make("AB", Constructor::Line{"A", "B"}),
      make("S", Constructor::Segment{"A", "B"}),
      make("K", Constructor::Circle{"A", n("1")}),
      make("V", Constructor::Vector{"A", "B"}),
      make("curve", Constructor::FunctionCurve{"item-f"}),
      make("onCurve", Constructor::PointOnFunction{"item-f", t()}),
      make("SK", Constructor::Intersection{"S", "K", "lower"}),
      make("badBranch", Constructor::Intersection{"AB", "K", "left"}),
      make("badBranch2", Constructor::Intersection{"K", "K", "upper"}),
      make("onLine", Constructor::PointOnCircle{"AB", n("0")}),
      make("byPoint", Constructor::Translation{"A", "B"}),
      make("moveCurve", Constructor::Translation{"curve", "V"}),
  };
  struct Row {
    std::string id, selector, code, message;
  };
  // The code geometry_type appears with several messages, so the table lists both; the message
  // tells which kind of object was wanted.
  const std::vector<Row> rows = {
      {"AB", "x", "geometry_type", "Choose a point for this input."},
      {"K", "y", "geometry_type", "Choose a point for this input."},
      {"V", "x", "geometry_type", "Choose a point for this input."},
      {"curve", "x", "geometry_type", "Choose a point for this coordinate."},
      {"ghost", "x", "missing_dependency", "The defining object is unavailable."},
      {"onCurve", "y", "missing_dependency", "The captured function is unavailable."},
      {"SK", "x", "measurement_unavailable", "This intersection has no admitted symbolic coordinate procedure."},
      {"badBranch", "x", "invalid_branch", "Choose lower or upper line parameter."},
      {"badBranch2", "x", "invalid_branch", "Choose left or right of the directed line between centres."},
      {"onLine", "x", "geometry_type", "Choose a circle."},
      {"byPoint", "x", "geometry_type", "Choose a vector."},
      {"moveCurve", "x", "geometry_type", "Choose a point for this coordinate."},
      {"A", "distance", "invalid_measurement", "Choose x or y."},
  };
  for (const Row& row : rows) {
    const auto got = coordinate(construction, row.id, row.selector, none);
    ASSERT_FALSE(got) << row.id;
    EXPECT_EQ(got.error().code, row.code) << row.id;
    EXPECT_EQ(got.error().message, row.message) << row.id;
  }
  // The mapping passed is the identity, so the refusal comes from the kind of figure and not from
  // what the mapping does.
  EXPECT_EQ(co::map(Figure{figure::EmptySet{}}, [](const Point& p) { return p; }, std::nullopt).error().message,
            "This object has no coordinate transformation.");
}

TEST(GeometryCoordinates, ValidationAndLimits) {
  // A duplicated identity fails before any resolution is charged.
  const std::vector<Object> twice = {free("A", t(), n("0")), free("A", t(), n("1"))};
  Budget budget = Budget::default_();
  const auto refused = co::coordinate(twice, "A", "x", {}, budget);
  EXPECT_EQ(refused.error().code, "invalid_geometry");
  // The exact count pins how early the refusal comes: work added before the duplicate is noticed
  // would change it.
  EXPECT_EQ(budget.work, 2u);
  // A cancelled budget stops the first charge.
  Budget cancelled = Budget::default_();
  // The flag is set before the call, so the code canceled must come from the call's own check of
  // the budget.
  cancelled.cancel->store(true);
  EXPECT_EQ(co::coordinate(std::vector<Object>{free("A", t(), n("0"))}, "A", "x", {}, cancelled).error().code,
            "canceled");
  // Repeated reflections grow past 1,024 nodes.
  std::vector<Object> growing = {free("A", t(), n("0")), free("B", n("0"), t()), make("AB", Constructor::Line{"A", "B"}),
                                 free("P0", t(), t())};
  // The line is x + y = t, and P0 = (t, t) reflects to (0, 0) and then back again. P6 therefore
  // has the same value as P0, and it is the size of its tree that is refused, not the value.
  for (int i = 1; i <= 6; ++i)
    growing.push_back(make("P" + std::to_string(i), Constructor::Reflection{"P" + std::to_string(i - 1), "AB"}));
  const auto grown = coordinate(growing, "P6", "x");
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().code, "expression_limit");
  // Dilating a circle about its own centre: the centre is rebuilt, unsimplified,
  // and the radius is multiplied by abs(k).
  const std::vector<Object> dilated = {free("C", t(), n("0")), make("K", Constructor::Circle{"C", n("3")}),
                                       make("D", Constructor::Dilation{"K", "C", n("-2")})};
  // The circle is fetched with resolve because coordinate accepts only points; resolve needs the
  // caller to supply both memo and budget.
  Budget memo_budget = Budget::default_();
  co::Memo memo;
  const Figure circle = co::resolve("D", dilated, {}, memo, memo_budget, 0).value();
  const auto& c = std::get<figure::Circle>(circle);
  // The flag stays false because the radius is 3 times abs(-2), which is not zero.
  EXPECT_FALSE(c.degenerate);
  // The radius 3 arrives wrapped in its condition, that 3 lies in the range from 0 upward, and the
  // dilation multiplies that whole expression. The product is left as a tree, so the value 6
  // appears nowhere in it.
  EXPECT_EQ(c.radius, Expr::times(Expr::restricted(n("3"), n("3"),
                                                   RealDomain::interval(n("0"), std::nullopt, true, false)),
                                  Expr::call("abs", n("-2"))));
  // A dilation leaves its centre fixed: at t = 5 the x coordinate is 5 + (-2) * (5 - 5) = 5.
  EXPECT_EQ(at_t(c.centre.x, n("5")), "5");
}

}  // namespace
}  // namespace lumaro::geometry::coordinates_tests
