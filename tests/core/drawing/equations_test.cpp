/*
 * Checks the conversions between equation text, exact coefficients and points on a grid, in both
 * directions. Numbers are exact fractions, so results are compared for equality without a
 * tolerance. The last test joins the steps: strokes are read on a grid, turned into text, and read
 * back as the same equations.
 */
#include "core/drawing/equations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/drawing/curve_text.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::drawing {
namespace {

Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

// Turns a vertex into a pair, which can be compared directly with an expected pair or with
// nullopt.
std::optional<std::pair<Rational, Rational>> apex(const std::optional<Vertex>& vertex) {
  if (!vertex) return std::nullopt;
  return std::pair{vertex->x, vertex->y};
}

TEST(EquationText, WritesNumbersLinesAndParabolas) {
  EXPECT_EQ(plain(q("3")), "3");
  EXPECT_EQ(plain(q("-2", "3")), "-2/3");
  EXPECT_EQ(plain(q("7", "4")), "7/4");

  // The field q hides the function q only inside this struct; the table below calls the function.
  struct Line {
    Rational m, q;
    std::string_view text;
  };
  // A coefficient of 1 or -1 is written as a bare sign, zero terms are dropped unless nothing else
  // remains, and a denominator follows the letter: -3/4 gives -3x/4.
  const Line lines[] = {
      {q("2"), q("1"), "y=2x+1"},         {q("-1"), q("-3"), "y=-x-3"},       {q("1"), q("0"), "y=x"},
      {q("1", "2"), q("0"), "y=x/2"},     {q("-3", "4"), q("1", "2"), "y=-3x/4+1/2"},
      {q("2"), q("-1", "2"), "y=2x-1/2"}, {q("0"), q("5"), "y=5"},            {q("0"), q("-2", "3"), "y=-2/3"},
      {q("0"), q("0"), "y=0"},
  };
  for (const auto& [m, intercept, text] : lines) EXPECT_EQ(line_text(m, intercept), text);

  struct Through {
    GridPoint first, second;
    std::string_view text;
  };
  // Points (1,1) and (3,2) give slope 1/2 and intercept 1 - 1/2 = 1/2. Two points with the same x
  // have no slope and give x=3.
  const Through through[] = {
      {{0, 1}, {2, 5}, "y=2x+1"}, {{3, -1}, {3, 4}, "x=3"}, {{1, 1}, {3, 2}, "y=x/2+1/2"},
      {{-2, 3}, {2, 3}, "y=3"},   {{0, 0}, {1, -1}, "y=-x"},
  };
  for (const auto& [first, second, text] : through) EXPECT_EQ(line_through(first, second), text);

  struct Parabola {
    Quadratic quadratic;
    std::string_view text;
  };
  // Coefficients go from the square down to the constant. A zero square term leaves the text of a
  // line.
  const Parabola parabolas[] = {
      {{q("1"), q("0"), q("0")}, "y=x^2"},
      {{q("1"), q("-2"), q("1")}, "y=x^2-2x+1"},
      {{q("-1"), q("0"), q("4")}, "y=-x^2+4"},
      {{q("1", "2"), q("0"), q("-2")}, "y=x^2/2-2"},
      {{q("-3", "4"), q("1"), q("0")}, "y=-3x^2/4+x"},
      {{q("0"), q("2"), q("1")}, "y=2x+1"},
  };
  for (const auto& [quadratic, text] : parabolas) EXPECT_EQ(quadratic_text(quadratic), text);
}

TEST(EquationValues, ReadsLinesAndParabolasThroughExactValues) {
  EXPECT_EQ(quadratic_of("y=x^2-2x+1"), (Quadratic{q("1"), q("-2"), q("1")}));
  EXPECT_EQ(quadratic_of("y=2x+1"), (Quadratic{q("0"), q("2"), q("1")}));
  EXPECT_EQ(quadratic_of("y=x^3"), std::nullopt);
  // Solved for y first: dividing 2y=4x+2 by 2 gives slope 2 and intercept 1.
  EXPECT_EQ(slope_of_line("2y=4x+2"), (Slope{q("2"), q("1")}));
  EXPECT_EQ(slope_of_line("x+y=3"), (Slope{q("-1"), q("3")}));
  EXPECT_EQ(slope_of_line("y=x^2"), std::nullopt);
  // Without x, without y, with a third letter, or not of the first degree in y.
  for (const char* none : {"y=5", "x=2", "y=ax+1", "y^2=x", "y=", "3=3"}) {
    // A horizontal line is refused too, so y=5, which line_text can write, does not read back as
    // slope 0.
    EXPECT_EQ(slope_of_line(none), std::nullopt) << none;
    EXPECT_EQ(quadratic_of(none), std::nullopt) << none;
  }
  const auto item = scalar::interpret("y = (x-1)(x+3)", "s").value().item;
  EXPECT_EQ(quadratic_of_item(item), (Quadratic{q("1"), q("2"), q("-3")}));
  const std::int64_t xs[] = {3, -4};
  // Here y = (x+1)/2, so 3 gives 2 and -4 gives -3/2, in the order of xs.
  EXPECT_EQ(ys_of("2y - x = 1", xs), (std::vector<Rational>{q("2"), q("-3", "2")}));
}

TEST(EquationValues, CoefficientsByFiniteDifferences) {
  // Only y values are passed; the result x^2 places the five at x = -2 to 2. Their second
  // differences are 2, 2, 2, twice the leading coefficient.
  const Rational parabola[] = {q("4"), q("1"), q("0"), q("1"), q("4")};
  EXPECT_EQ(coefficients(parabola), (Quadratic{q("1"), q("0"), q("0")}));
  // Second differences are -6, 0, 6; they are not constant, so no quadratic fits.
  const Rational cubic[] = {q("-8"), q("-1"), q("0"), q("1"), q("8")};
  EXPECT_EQ(coefficients(cubic), std::nullopt);
}

TEST(EquationValues, ValueAndVertexOfAQuadratic) {
  EXPECT_EQ(quadratic_at({q("1"), q("-2"), q("1")}, q("3")), q("4"));
  EXPECT_EQ(apex(vertex_of({q("1"), q("-2"), q("1")})), std::pair(q("1"), q("0")));
  // x = -3/(2·2) = -3/4, and y = 9/8 - 9/4 - 1 = -17/8.
  EXPECT_EQ(apex(vertex_of({q("2"), q("3"), q("-1")})), std::pair(q("-3", "4"), q("-17", "8")));
  EXPECT_EQ(apex(vertex_of({q("0"), q("2"), q("1")})), std::nullopt);
}

// A drawn stroke read as a line or a curve, written as a page line and read
// back into the same equation.
TEST(EquationValues, DrawnStrokesReadBackAsTheirEquations) {
  // On a 10 by 15 surface one unit is one grid step, so a point (x, y) is drawn at (x+5, 10-y),
  // with y pointing down.
  const Referencial grid{{-5, 5}, {-5, 10}, 1};
  Stroke parabola;
  for (int i = 0; i <= 84; ++i) {
    // Runs from -2.1 to 2.1 in steps of 0.05, slightly past the columns -2 and 2 so that both are
    // sampled.
    const double x = -2.1 + 4.2 * i / 84;
    parabola.push_back({x + 5, 10 - (x * x - 1)});
  }
  const Stroke straight{{-3 + 5, 10 - (-5)}, {3 + 5, 10 - 7}};  // y = 2x + 1
  const auto read_back = read(grid, {parabola, straight}, 10, 15);
  ASSERT_EQ(read_back.size(), 2u);

  const auto& curve = std::get<Read::Curve>(read_back[0].value);
  const std::string stored = curve_text(curve.points);
  EXPECT_EQ(stored, "curva (-2;3) (-1;0) (0;-1) (1;0) (2;3)");
  const auto points = curve_of(stored).value();
  // coefficients() gets no x values, so the fit below depends on exactly these five columns,
  // centred on zero.
  ASSERT_EQ(points.size(), 5u);
  std::vector<Rational> ys;
  for (const GridPoint& p : points) ys.push_back(q(std::to_string(p[1])));
  const auto fitted = coefficients(ys).value();
  EXPECT_EQ(quadratic_text(fitted), "y=x^2-1");
  EXPECT_EQ(quadratic_of(quadratic_text(fitted)), fitted);
  EXPECT_EQ(apex(vertex_of(fitted)), std::pair(q("0"), q("-1")));

  const auto& line = std::get<Read::Line>(read_back[1].value);
  const std::string text = line_through(line.from, line.to);
  EXPECT_EQ(text, "y=2x+1");
  EXPECT_EQ(slope_of_line(text), (Slope{q("2"), q("1")}));
}

}  // namespace
}  // namespace lumaro::drawing
