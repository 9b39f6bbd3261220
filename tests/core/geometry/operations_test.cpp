/*
 * Tests measure, which reads a coordinate or a distance, and intersect, which finds where lines
 * and circles meet. Rows of figures run through each operation with a fresh budget and are
 * compared with an exact result or with a refusal's code and message. The intersection tables
 * share check, which also puts every point it gets back into the equations of both input figures
 * through lies_on. Expected surd coordinates are built with value, so they have been through the
 * evaluator before the comparison.
 */
#include "core/geometry/operations.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/geometry/exact.hpp"

namespace lumaro::geometry::operations_tests {
namespace {

using algebra::Budget;
using namespace geometry::testing;
using operations::intersect;
using operations::measure;

// The value of e with no symbols.
Expr value(const Expr& e) {
  // A budget of its own keeps the work of preparing expected values out of the budget a test hands
  // to the operation.
  Budget budget = Budget::default_();
  return functions::expression::evaluate(e, {}, budget).value();
}
Expr sq(const Expr& e) { return Expr::pow(e, 2); }
Expr minus(const Expr& a, const Expr& b) { return Expr::plus(a, Expr::negative(b)); }

// Put back into the figure's own equation, exactly: a point of a line makes
// cross(p - o, d) zero, a point of a circle makes |p - C|^2 - r^2 zero.
::testing::AssertionResult lies_on(const Point& p, const Figure& figure) {
  // Figures other than lines and circles must not reach this function, because std::get below
  // throws for them.
  if (const auto* l = std::get_if<figure::Line>(&figure)) {
    // For p = (1, 1) on the line from (0, 2) along (1, -1) this is (1 - 0) * -1 - (1 - 2) * 1 = 0.
    // The length of the direction does not matter, since it scales the product and zero stays
    // zero.
    const Expr side = Expr::plus(Expr::times(minus(p.x, l->origin.x), l->direction.y),
                                 Expr::negative(Expr::times(minus(p.y, l->origin.y), l->direction.x)));
    return same_value(side, n("0")) << " (off the line)";
  }
  const auto& c = std::get<figure::Circle>(figure);
  // Comparing squares avoids taking a root: (1/2, sqrt 3 / 2) against the unit circle gives 1/4 +
  // 3/4 = 1.
  const Expr power = Expr::plus(sq(minus(p.x, c.centre.x)), sq(minus(p.y, c.centre.y)));
  return same_value(power, sq(c.radius)) << " (off the circle)";
}

TEST(GeometryMeasure, CoordinatesAndDistances) {
  // A row with a value expects success and leaves code and message empty; a row without one
  // expects a refusal with exactly that code and message.
  struct Row {
    std::string name;
    Figure first;
    std::optional<Figure> second;
    std::string selector;
    std::optional<Expr> value;
    std::string code, message;
  };
  const Figure origin = point_figure(at("0", "0"));
  // The rows also fix which complaint wins. A circle measured for distance with no second figure
  // is refused for its kind, not for the missing point, so the first figure is looked at before
  // the second. Selectors are case sensitive: "X" is unknown although "x" is valid.
  const std::vector<Row> rows = {
      {"x as stored", point_figure(at(Expr::plus(n("1"), n("1")), n("3"))), std::nullopt, "x",
       Expr::plus(n("1"), n("1")), "", ""},
      {"y as stored", point_figure(at("1/2", "3")), std::nullopt, "y", n("3"), "", ""},
      {"a 3-4-5 distance", origin, point_figure(at("3", "4")), "distance", n("5"), "", ""},
      {"a surd distance", origin, point_figure(at("1", "1")), "distance", root(2), "", ""},
      {"to itself", point_figure(at("2", "7")), point_figure(at("2", "7")), "distance", n("0"), "", ""},
      {"x of a segment", segment_figure(at("0", "0"), at("1", "1")), std::nullopt, "x", std::nullopt, "geometry_type",
       "Choose a point for this input."},
      {"distance from a circle, second absent", circle_figure(at("0", "0"), n("1")), std::nullopt, "distance",
       std::nullopt, "geometry_type", "Choose a point for this input."},
      {"distance without a second point", origin, std::nullopt, "distance", std::nullopt, "missing_input",
       "Choose two points."},
      {"distance to a line", origin, line_figure(at("0", "0"), at("1", "0")), "distance", std::nullopt,
       "geometry_type", "Choose a point for this input."},
      {"unknown selector", origin, std::nullopt, "X", std::nullopt, "invalid_measurement",
       "Choose x, y or distance."},
  };
  for (const Row& row : rows) {
    Budget budget = Budget::default_();
    // An absent second figure is passed as a null pointer; otherwise the pointer refers into the
    // row, which outlives the call.
    const auto got = measure(row.first, row.second ? &*row.second : nullptr, row.selector, budget);
    if (row.value) {
      ASSERT_TRUE(got) << row.name << ": " << got.error().debug();
      // Plain equality is used here, not same_value, because a coordinate must come back as it was
      // stored: 1 + 1 stays a sum and is not turned into 2.
      EXPECT_EQ(*got, *row.value) << row.name << ": " << shown(*got);
    } else {
      ASSERT_FALSE(got) << row.name;
      EXPECT_EQ(got.error().code, row.code) << row.name;
      EXPECT_EQ(got.error().message, row.message) << row.name;
    }
  }
}

TEST(GeometryMeasure, CoordinatesCostNothingEvenOnASpentBudget) {
  Budget budget = Budget::default_();
  // With the cancel flag set, an operation that charges the budget first is refused as canceled,
  // as the last test here shows for intersect. Reading y still succeeds, and a missing second
  // point is still reported as such.
  budget.cancel->store(true);
  EXPECT_EQ(measure(point_figure(at("1", "2")), nullptr, "y", budget).value(), n("2"));
  EXPECT_EQ(measure(point_figure(at("1", "2")), nullptr, "distance", budget).error().code, "missing_input");
}

// One intersection case. When message is left out, check compares the code alone.
struct Meeting {
  std::string name;
  Figure first, second;
  std::string branch;
  std::optional<Figure> expected;  // none: refused with code and message
  std::string code, message = {};
};

// The function returns void because the ASSERT macros need that. A failed ASSERT leaves the
// function, so later rows of that table do not run, whereas a failed EXPECT lets them go on.
void check(const std::vector<Meeting>& rows) {
  for (const Meeting& row : rows) {
    Budget budget = Budget::default_();
    const auto got = intersect(row.first, row.second, row.branch, budget);
    if (!row.expected) {
      ASSERT_FALSE(got) << row.name;
      EXPECT_EQ(got.error().code, row.code) << row.name;
      if (!row.message.empty()) {
        EXPECT_EQ(got.error().message, row.message) << row.name;
      }
      continue;
    }
    ASSERT_TRUE(got) << row.name << ": " << got.error().debug();
    ASSERT_TRUE(same_figure(*got, *row.expected)) << row.name;
    // Empty and coincident sets have no coordinates to put back, so the equations are tried for
    // points alone. This test does not depend on the expected figure, and so also catches a row
    // whose expected point was worked out wrongly.
    if (const auto* p = std::get_if<figure::Point>(&*got)) {
      // Every meeting point satisfies both figures' equations exactly.
      EXPECT_TRUE(lies_on(p->point, row.first)) << row.name;
      EXPECT_TRUE(lies_on(p->point, row.second)) << row.name;
    }
  }
}

TEST(GeometryIntersect, TwoLines) {
  const Figure x_axis = line_figure(at("0", "0"), at("1", "0"));
  // Two lines meet at one point at most, so the branch has nothing to choose and even "left" is
  // accepted. Parallel lines are told apart by position, not by direction vectors: (1, 0) and (-3,
  // 0) are parallel, giving an empty set when the second line passes through (0, 1), and (4, 0)
  // with (-2, 0) gives a coincident set.
  check({
      {"meet on the first line", x_axis, line_figure(at("5", "0"), at("0", "1")), "", point_figure(at("5", "0")), ""},
      {"the branch is not read", line_figure(at("0", "0"), at("1", "1")), line_figure(at("0", "2"), at("1", "-1")),
       "left", point_figure(at("1", "1")), ""},
      {"a surd crossing", line_figure(at("0", "0"), at(n("1"), root(2))), line_figure(at("1", "0"), at("0", "1")),
       "", point_figure(at(n("1"), root(2))), ""},
      {"parallel and distinct", x_axis, line_figure(at("0", "1"), at("-3", "0")), "", Figure{figure::EmptySet{}}, ""},
      {"one line, other origin and length", x_axis, line_figure(at("4", "0"), at("-2", "0")), "",
       Figure{figure::CoincidentSet{}}, ""},
  });
}

TEST(GeometryIntersect, LineAndCircleBothBranches) {
  const Figure unit = circle_figure(at("0", "0"), n("1"));
  const Figure x_axis = line_figure(at("0", "0"), at("1", "0"));
  // y = x meets the circle of radius 2 about (1, 1) at 1 -+ sqrt 2 on both axes.
  const Figure diagonal = line_figure(at("0", "0"), at("1", "1"));
  // On the diagonal the line parameter equals both coordinates, so the smaller parameter 1 - sqrt
  // 2 is the lower point and 1 + sqrt 2 the upper one.
  const Figure around = circle_figure(at("1", "1"), n("2"));
  const Expr low = value(minus(n("1"), root(2)));
  const Expr high = value(Expr::plus(n("1"), root(2)));
  // x = 1/2 meets the unit circle at (1/2, -+ sqrt 3 / 2), listed the circle first.
  const Figure upright = line_figure(at("1/2", "5"), at("0", "-2"));
  const Expr half_root_3 = value(Expr::times(n("1/2"), root(3)));
  // Lower and upper order the meetings by the parameter t in origin + t * direction, not by
  // height. Along (-1, 0) the unit circle is met at t = -1 in (1, 0), which is therefore lower. On
  // the upright line y = 5 - 2t, so the point with the smaller y has the larger t and is upper.
  // Swapping the arguments changes nothing, as the parameter belongs to the line. A tangent gives
  // its one point for either branch.
  check({
      {"lower along +x", x_axis, unit, "lower", point_figure(at("-1", "0")), ""},
      {"upper along +x", x_axis, unit, "upper", point_figure(at("1", "0")), ""},
      {"lower along -x", line_figure(at("0", "0"), at("-1", "0")), unit, "lower", point_figure(at("1", "0")), ""},
      {"upper along -x", line_figure(at("0", "0"), at("-1", "0")), unit, "upper", point_figure(at("-1", "0")), ""},
      {"surd lower", diagonal, around, "lower", point_figure(at(low, low)), ""},
      {"surd upper", diagonal, around, "upper", point_figure(at(high, high)), ""},
      {"circle first, line pointing down: upper is lower on the page", unit, upright, "upper",
       point_figure(at(n("1/2"), value(Expr::negative(half_root_3)))), ""},
      {"circle first, line pointing down: lower", unit, upright, "lower", point_figure(at(n("1/2"), half_root_3)),
       ""},
      {"tangent, lower", line_figure(at("0", "1"), at("1", "0")), unit, "lower", point_figure(at("0", "1")), ""},
      {"tangent, upper", line_figure(at("0", "1"), at("1", "0")), unit, "upper", point_figure(at("0", "1")), ""},
      {"a miss", line_figure(at("0", "2"), at("1", "0")), unit, "upper", Figure{figure::EmptySet{}}, ""},
      {"a degenerate circle met", x_axis, circle_figure(at("3", "0"), n("0")), "lower", point_figure(at("3", "0")),
       ""},
      {"a line of no direction", line_figure(at("0", "0"), at("0", "0")), unit, "lower", std::nullopt,
       "undefined_geometry", "A point does not define an oriented line."},
      {"branch left", x_axis, unit, "left", std::nullopt, "invalid_branch", "Choose lower or upper line parameter."},
      {"empty branch", x_axis, unit, "", std::nullopt, "invalid_branch", "Choose lower or upper line parameter."},
      {"branch checked before the line", line_figure(at("0", "0"), at("0", "0")), unit, "Upper", std::nullopt,
       "invalid_branch"},
  });
}

TEST(GeometryIntersect, TwoCirclesBothBranches) {
  const Figure unit = circle_figure(at("0", "0"), n("1"));
  // The centres lie 1 apart with both radii 1, so x = 1/2 and y^2 = 1 - 1/4 = 3/4.
  const Figure unit_right = circle_figure(at("1", "0"), n("1"));
  const Expr half_root_3 = value(Expr::times(n("1/2"), root(3)));
  const Expr minus_half_root_3 = value(Expr::negative(half_root_3));
  // Radius sqrt 2 about (0, 0) and about (2, 0): they meet at (1, 1) and
  // (1, -1).
  const Figure wide = circle_figure(at("0", "0"), root(2));
  // Left unevaluated, since each sum it enters goes through value as a whole. For radius 2 about
  // (0, 0) and (1, 1) the meetings lie on x + y = 1, at (1/2, 1/2) shifted by sqrt 7 / 2 along
  // (-1, 1) for left and along (1, -1) for right.
  const Expr half_root_7 = Expr::times(n("1/2"), root(7));
  const Figure small = circle_figure(at("2", "0"), root(2));
  // sqrt(5 + 2 sqrt 6) equals sqrt 2 + sqrt 3, which no enclosure shows.
  const Expr nested = Expr::call("sqrt", Expr::plus(n("5"), Expr::times(n("2"), root(6))));
  // Left and right are sides of the direction from the first centre to the second, so swapping the
  // circles swaps the answers. Touching circles give the same point for both branches. Separation
  // is tested both ways: a distance of 5 exceeds 1 + 1, and a distance of 1 is less than 3 - 1, so
  // both are empty. If equality of the radii cannot be settled, the result is a refusal, not a
  // guess between coincident and empty.
  check({
      {"left", unit, unit_right, "left", point_figure(at(n("1/2"), half_root_3)), ""},
      {"right", unit, unit_right, "right", point_figure(at(n("1/2"), minus_half_root_3)), ""},
      {"swapped, left", unit_right, unit, "left", point_figure(at(n("1/2"), minus_half_root_3)), ""},
      {"swapped, right", unit_right, unit, "right", point_figure(at(n("1/2"), half_root_3)), ""},
      {"surd radius, left", wide, small, "left", point_figure(at("1", "1")), ""},
      {"surd radius, right", wide, small, "right", point_figure(at("1", "-1")), ""},
      {"both coordinates surds, left", circle_figure(at("0", "0"), n("2")), circle_figure(at("1", "1"), n("2")),
       "left", point_figure(at(value(minus(n("1/2"), half_root_7)), value(Expr::plus(n("1/2"), half_root_7)))), ""},
      {"both coordinates surds, right", circle_figure(at("0", "0"), n("2")), circle_figure(at("1", "1"), n("2")),
       "right", point_figure(at(value(Expr::plus(n("1/2"), half_root_7)), value(minus(n("1/2"), half_root_7)))), ""},
      {"touching outside, left", unit, circle_figure(at("2", "0"), n("1")), "left", point_figure(at("1", "0")), ""},
      {"touching outside, right", unit, circle_figure(at("2", "0"), n("1")), "right", point_figure(at("1", "0")), ""},
      {"touching inside", circle_figure(at("0", "0"), n("2")), unit_right, "left", point_figure(at("2", "0")), ""},
      {"one inside the other", circle_figure(at("0", "0"), n("3")), unit_right, "left", Figure{figure::EmptySet{}},
       ""},
      {"far apart", unit, circle_figure(at("5", "0"), n("1")), "right", Figure{figure::EmptySet{}}, ""},
      {"concentric, equal radii", unit, circle_figure(at("0", "0"), n("1")), "left", Figure{figure::CoincidentSet{}},
       ""},
      {"concentric, different radii", unit, circle_figure(at("0", "0"), n("2")), "right", Figure{figure::EmptySet{}},
       ""},
      {"concentric, radii no comparison can tell", circle_figure(at("0", "0"), nested),
       circle_figure(at("0", "0"), Expr::plus(root(2), root(3))), "left", std::nullopt, "geometry_check_unavailable",
       "The exact geometric comparison is unresolved."},
      {"branch in capitals", unit, unit_right, "LEFT", std::nullopt, "invalid_branch",
       "Choose left or right of the directed line between centres."},
      {"a line's branch", unit, unit_right, "upper", std::nullopt, "invalid_branch"},
  });
}

TEST(GeometryIntersect, OtherKindsAreRefusedAfterOneUnit) {
  // The segment crosses the unit circle and is refused all the same: a segment is not treated as
  // its carrying line here.
  const std::vector<Figure> others = {
      point_figure(at("0", "0")), vector_figure(at("0", "0"), at("1", "0")),
      segment_figure(at("-2", "0"), at("2", "0")), Figure{figure::FunctionCurve{"f"}},
      Figure{figure::CoincidentSet{}}, Figure{figure::EmptySet{}}};
  const Figure unit = circle_figure(at("0", "0"), n("1"));
  for (const Figure& other : others) {
    // Both argument orders are tried, so a refusal cannot depend on which side the unsupported
    // figure is on.
    for (const bool other_first : {true, false}) {
      Budget budget = Budget::default_();
      const auto got = other_first ? intersect(other, unit, "left", budget) : intersect(unit, other, "left", budget);
      ASSERT_FALSE(got) << other.kind();
      EXPECT_EQ(got.error().code, "intersection_unavailable") << other.kind();
      EXPECT_EQ(got.error().message,
                "Exact intersections currently require two lines, a line and a circle, or two circles.");
      // A fresh budget for each call makes this count exact: the refusal comes after one unit,
      // before any algebra is paid for.
      EXPECT_EQ(budget.work, 1u) << other.kind();
    }
  }
  Budget cancelled = Budget::default_();
  cancelled.cancel->store(true);
  // This pair would be refused for its kind too. Getting canceled instead shows that the unit is
  // charged before the kinds are judged.
  EXPECT_EQ(intersect(others[0], unit, "left", cancelled).error().code, "canceled");
}

}  // namespace
}  // namespace lumaro::geometry::operations_tests
