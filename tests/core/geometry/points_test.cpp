/*
 * Tests exact arithmetic on points, the readers that take a point or a line out of a figure, and
 * transform, which maps figures by translation, rotation, reflection or dilation. The first tests
 * cover the helpers: vector operations, sign decisions, checked line building and readers. The
 * table of moves then sends each figure through one map and compares the image or the refusal
 * code. Two limits recur: a comparison that cannot be settled exactly is refused, and a zero
 * direction is accepted by some operations and refused by others.
 */
#include "core/geometry/points.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/geometry/transform.hpp"
#include "tests/core/geometry/exact.hpp"

namespace lumaro::geometry::points_tests {
namespace {

using algebra::Budget;
using namespace geometry::testing;
using transformation::Dilation;
using transformation::Reflection;
using transformation::Rotation;
using transformation::Translation;

TEST(GeometryPoints, VectorAlgebraIsExact) {
  Budget budget = Budget::default_();
  // The second argument is taken from the first: 1/2 - 1 = -1/2 and 3 - (-1) = 4. Equality here is
  // on the expressions, so the results must come back already folded.
  EXPECT_EQ(difference(at("1/2", "3"), at("1", "-1"), budget).value(), at("-1/2", "4"));
  EXPECT_EQ(add(at("1/2", "3"), at("1/3", "-1"), budget).value(), at("5/6", "2"));
  EXPECT_EQ(scale(at("2", "-4"), n("1/2"), budget).value(), at("1", "-2"));
  EXPECT_EQ(dot(at("1", "2"), at("3", "4"), budget).value(), n("11"));
  // The order of arguments sets the sign: 1 * 4 - 2 * 3 = -2, and swapping them would give 2.
  EXPECT_EQ(cross(at("1", "2"), at("3", "4"), budget).value(), n("-2"));
  // sqrt 2 * sqrt 2 folds: the squared length of (sqrt 2, sqrt 2) is 4.
  EXPECT_EQ(dot(at(root(2), root(2)), at(root(2), root(2)), budget).value(), n("4"));
}

TEST(GeometryPoints, PointEvaluatesXFirstAndStopsThere) {
  Budget budget = Budget::default_();
  // Both coordinates are bad in different ways, a symbol without a value and a division by zero,
  // so the error code tells which one was evaluated first.
  const auto got = point(Expr::symbol("a"), Expr::over(n("1"), n("0")), budget);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().code, "missing_input");
  // With a sound x the same bad y is reached, which shows that the first call stopped early and
  // did not overlook it.
  const auto y_fails = point(n("1"), Expr::over(n("1"), n("0")), budget);
  ASSERT_FALSE(y_fails);
  EXPECT_EQ(y_fails.error().code, "undefined_expression");
}

TEST(GeometryPoints, SignIsExactOrRefused) {
  struct Row {
    Expr value;
    std::optional<int> sign;  // none: refused as unresolved
  };
  // sqrt(5 + 2 sqrt 6) - sqrt 2 - sqrt 3 is zero, but no enclosure shows it.
  const Expr hidden_zero = Expr::plus(Expr::call("sqrt", Expr::plus(n("5"), Expr::times(n("2"), root(6)))),
                                      Expr::negative(Expr::plus(root(2), root(3))));
  const std::vector<Row> rows = {
      {n("0"), 0}, {n("-1/2"), -1}, {n("3"), 1}, {Expr::plus(root(2), n("-1")), 1}, {hidden_zero, std::nullopt}};
  for (const Row& row : rows) {
    Budget budget = Budget::default_();
    const auto got = sign(row.value, budget);
    // The optional is tested for presence, not for its number, so an expected sign of 0 still
    // counts as an answer.
    if (row.sign) {
      ASSERT_TRUE(got) << shown(row.value) << ": " << got.error().debug();
      EXPECT_EQ(*got, *row.sign) << shown(row.value);
    } else {
      ASSERT_FALSE(got) << shown(row.value);
      EXPECT_EQ(got.error().code, "geometry_check_unavailable");
      EXPECT_EQ(got.error().message, "The exact geometric comparison is unresolved.");
    }
  }
}

TEST(GeometryPoints, DefinedLineRefusesAZeroDirection) {
  Budget budget = Budget::default_();
  // The direction is kept at the length given, (2, 0), and is not reduced to a unit vector.
  EXPECT_EQ(defined_line(at("1", "1"), at("2", "0"), budget).value(), line_figure(at("1", "1"), at("2", "0")));
  const auto zero = defined_line(at("1", "1"), at("0", "0"), budget);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().code, "undefined_geometry");
  EXPECT_EQ(zero.error().message, "Coincident points do not define a line.");
  // A direction whose squared length cannot be told apart from zero.
  const Expr tiny = Expr::plus(Expr::call("sqrt", Expr::plus(n("5"), Expr::times(n("2"), root(6)))),
                               Expr::negative(Expr::plus(root(2), root(3))));
  // Not knowing whether the direction is zero is reported apart from knowing that it is: the code
  // differs from the undefined_geometry above.
  const auto unresolved = defined_line(at("0", "0"), at(tiny, n("0")), budget);
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().code, "geometry_check_unavailable");
}

TEST(GeometryPoints, FigureReaders) {
  EXPECT_EQ(as_point(point_figure(at("1", "2"))).value(), at("1", "2"));
  // Both ends are the same point on purpose: as_line accepts a segment without length, so a caller
  // that needs a real direction has to check for zero itself, as defined_line does.
  const Carrier carrier = as_line(segment_figure(at("1", "1"), at("1", "1"))).value();
  EXPECT_EQ(carrier.origin, at("1", "1"));
  // A segment's direction is built, not evaluated, and may be zero.
  EXPECT_EQ(carrier.direction, at(Expr::plus(n("1"), Expr::negative(n("1"))), Expr::plus(n("1"), Expr::negative(n("1")))));
  const Carrier line = as_line(line_figure(at("0", "1"), at("2", "3"))).value();
  EXPECT_EQ(line.direction, at("2", "3"));
  // A vector also has two points, yet it is not read as a line.
  for (const Figure& f : {circle_figure(at("0", "0"), n("1")), vector_figure(at("0", "0"), at("1", "1"))}) {
    EXPECT_EQ(as_point(f).error().message, "Choose a point for this input.") << f.kind();
    EXPECT_EQ(as_line(f).error().message, "Choose a line for this input.") << f.kind();
    EXPECT_EQ(as_line(f).error().code, "geometry_type");
  }
  EXPECT_EQ(as_line(point_figure(at("0", "0"))).error().code, "geometry_type");
}

// One transformation case. radius_factor matters for circles under dilation and is supplied by the
// caller, not taken from the map; the other rows leave it empty.
struct Move {
  std::string name;
  Figure figure;
  PointMap map;
  std::optional<Expr> radius_factor;
  std::optional<Figure> image;  // none: refused with `code`
  std::string code;
};

TEST(GeometryTransform, FiguresUnderTheFourMaps) {
  // A rotation holds its centre, then the cosine and sine of the angle, here 0 and 1. About (1, 1)
  // the point (2, 1) has offset (1, 0), which turns to (0, 1) and gives (1, 2).
  const Rotation quarter{at("1", "1"), n("0"), n("1")};
  const Rotation quarter_at_origin{at("0", "0"), n("0"), n("1")};
  const Reflection x_axis{at("0", "0"), at("1", "0")};
  // The mirror's direction need not have unit length: for (3, 1) and direction (2, 2) the foot is
  // (8 / 8) * (2, 2), so the image is 2 * (2, 2) - (3, 1) = (1, 3). A circle dilated by -2 takes
  // the factor 2, since a radius cannot turn negative: 3 becomes 6 while the centre goes from (1,
  // 0) to (-2, 0). Factor 0 collapses points, segments and circles onto the centre, but a line is
  // refused because it would lose its direction.
  const std::vector<Move> moves = {
      {"translate a point", point_figure(at("3", "4")), Translation{at("1", "2")}, std::nullopt,
       point_figure(at("4", "6")), ""},
      {"translate a vector", vector_figure(at("0", "0"), at("1", "1")), Translation{at("1", "2")}, std::nullopt,
       vector_figure(at("1", "2"), at("2", "3")), ""},
      {"translation keeps a line's direction", line_figure(at("0", "0"), at("2", "1")), Translation{at("5", "5")},
       std::nullopt, line_figure(at("5", "5"), at("2", "1")), ""},
      {"quarter turn about the origin", point_figure(at("1", "0")), quarter_at_origin, std::nullopt,
       point_figure(at("0", "1")), ""},
      {"quarter turn about (1, 1)", point_figure(at("2", "1")), quarter, std::nullopt, point_figure(at("1", "2")), ""},
      {"rotate a segment", segment_figure(at("2", "1"), at("1", "1")), quarter, std::nullopt,
       segment_figure(at("1", "2"), at("1", "1")), ""},
      {"reflect in the x axis", point_figure(at("0", "1")), x_axis, std::nullopt, point_figure(at("0", "-1")), ""},
      {"a point of the mirror stays", point_figure(at("7", "0")), x_axis, std::nullopt, point_figure(at("7", "0")),
       ""},
      {"reflect in y = x", point_figure(at("3", "1")), Reflection{at("0", "0"), at("2", "2")}, std::nullopt,
       point_figure(at("1", "3")), ""},
      {"reflect in a mirror of no direction", point_figure(at("3", "1")), Reflection{at("0", "0"), at("0", "0")},
       std::nullopt, std::nullopt, "undefined_expression"},
      {"dilate by -1", point_figure(at("2", "2")), Dilation{at("1", "1"), n("-1")}, std::nullopt,
       point_figure(at("0", "0")), ""},
      {"dilation by 2 doubles a line's direction", line_figure(at("1", "0"), at("1", "1")),
       Dilation{at("0", "0"), n("2")}, std::nullopt, line_figure(at("2", "0"), at("2", "2")), ""},
      {"circle dilated by -2", circle_figure(at("1", "0"), n("3")), Dilation{at("0", "0"), n("-2")}, n("2"),
       circle_figure(at("-2", "0"), n("6")), ""},
      {"dilate a point by 0", point_figure(at("5", "3")), Dilation{at("1", "1"), n("0")}, std::nullopt,
       point_figure(at("1", "1")), ""},
      {"dilate a segment by 0", segment_figure(at("5", "3"), at("2", "2")), Dilation{at("1", "1"), n("0")},
       std::nullopt, segment_figure(at("1", "1"), at("1", "1")), ""},
      {"dilate a line by 0", line_figure(at("5", "3"), at("2", "2")), Dilation{at("1", "1"), n("0")}, std::nullopt,
       std::nullopt, "undefined_geometry"},
      {"dilate a circle by 0", circle_figure(at("5", "3"), n("2")), Dilation{at("1", "1"), n("0")}, n("0"),
       circle_figure(at("1", "1"), n("0")), ""},
      {"a point circle stays degenerate when turned", circle_figure(at("2", "1"), n("0")), quarter, std::nullopt,
       circle_figure(at("1", "2"), n("0")), ""},
      {"and when reflected", circle_figure(at("2", "1"), n("0")), x_axis, std::nullopt,
       circle_figure(at("2", "-1"), n("0")), ""},
      {"a curve", Figure{figure::FunctionCurve{"f"}}, Translation{at("1", "1")}, std::nullopt, std::nullopt,
       "geometry_transform_unavailable"},
      {"a coincident set", Figure{figure::CoincidentSet{}}, x_axis, std::nullopt, std::nullopt,
       "geometry_transform_unavailable"},
      {"an empty set", Figure{figure::EmptySet{}}, quarter, std::nullopt, std::nullopt,
       "geometry_transform_unavailable"},
  };
  for (const Move& move : moves) {
    Budget budget = Budget::default_();
    // The empty optional is passed on as it is, so a case without a factor stays distinct from one
    // with factor 0.
    const auto got = transform(move.figure, move.map, move.radius_factor, budget);
    if (move.image) {
      ASSERT_TRUE(got) << move.name << ": " << got.error().debug();
      EXPECT_TRUE(same_figure(*got, *move.image)) << move.name;
    } else {
      ASSERT_FALSE(got) << move.name;
      EXPECT_EQ(got.error().code, move.code) << move.name;
    }
  }
}

TEST(GeometryTransform, ImagesCarryValuesAndDegenerateCirclesAreMarked) {
  Budget budget = Budget::default_();
  // cos and sin of pi/3 are exact; the image holds evaluated coordinates.
  const Expr third = Expr::times(n("1/3"), Expr::Pi{});
  // The map takes finished numbers, so cosine and sine are evaluated beforehand to 1/2 and sqrt 3
  // / 2. The point (2, 0) then goes to (1, sqrt 3).
  const Rotation turn{at("0", "0"), functions::expression::evaluate(Expr::call("cos", third), {}, budget).value(),
                      functions::expression::evaluate(Expr::call("sin", third), {}, budget).value()};
  const Figure image = transform(point_figure(at("2", "0")), turn, std::nullopt, budget).value();
  EXPECT_TRUE(same_figure(image, point_figure(at(n("1"), root(3)))));
  // Zero is given twice, in the map for the centre and as the factor for the radius.
  const auto circle = transform(circle_figure(at("0", "0"), n("2")), Dilation{at("0", "0"), n("0")}, n("0"), budget);
  ASSERT_TRUE(circle);
  // The flag is read directly, so the test does not depend on whether same_figure looks at it. The
  // circle stays a circle of radius 0 and does not become a point.
  EXPECT_TRUE(std::get<figure::Circle>(*circle).degenerate);
  EXPECT_EQ(std::get<figure::Circle>(*circle).radius, n("0"));
}

}  // namespace
}  // namespace lumaro::geometry::points_tests
