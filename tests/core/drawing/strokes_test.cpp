#include "core/drawing/strokes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "core/drawing/curve_text.hpp"
#include "core/json/record.hpp"

namespace lumaro::drawing {
namespace {

// x from -5 to 5, y from -5 to 10 on a 10 by 15 surface: one surface unit is
// one grid unit, with y turned upside down.
const Referencial kGrid{{-5, 5}, {-5, 10}, 1};
constexpr double kWidth = 10;
constexpr double kHeight = 15;

// A stroke given in grid units, as the surface receives it.
Stroke drawn(std::initializer_list<Point2> grid_points) {
  Stroke out;
  for (const Point2& p : grid_points) out.push_back({p.x + 5, 10 - p.y});
  return out;
}

Stroke sampled(double from, double to, double step, double (*f)(double)) {
  Stroke out;
  const int count = static_cast<int>(std::lround((to - from) / step));
  for (int i = 0; i <= count; ++i) {
    const double x = from + (to - from) * i / count;
    out.push_back({x + 5, 10 - f(x)});
  }
  return out;
}

Read one(const Stroke& stroke, const Referencial& grid = kGrid) {
  const auto got = read(grid, {stroke}, kWidth, kHeight);
  EXPECT_EQ(got.size(), 1u);
  return got.empty() ? Read{} : got[0];
}

TEST(Referencial, ValidGrids) {
  struct Case {
    Referencial grid;
    bool valid;
  };
  const Case cases[] = {
      {{{-10, 10}, {-10, 50}, 5}, true},
      {{{-5, 5}, {-5, 5}, 1}, true},
      {{{-30, 30}, {0, 60}, 2}, true},
      {{{-10, 10}, {-10, 10}, 10}, false},
      {{{-10, 10}, {-10, 10}, 0}, false},
      {{{-30, 31}, {-5, 5}, 1}, false},
      {{{2, 2}, {-5, 5}, 1}, false},
      {{{5, -5}, {-5, 5}, 1}, false},
      {{{-3, 5}, {-4, 4}, 2}, false},
      {{{-4, 4}, {-4, 3}, 2}, false},
      {{{INT64_MIN, INT64_MAX}, {-5, 5}, 1}, false},
  };
  for (const auto& [grid, valid] : cases) EXPECT_EQ(grid.valid(), valid) << json::to_text(grid);
}

TEST(Referencial, JsonFormAndItsReader) {
  const Referencial grid{{-10, 10}, {-10, 50}, 5};
  EXPECT_EQ(json::to_text(grid), R"({"x":[-10,10],"y":[-10,50],"step":5})");
  EXPECT_EQ(json::from_text<Referencial>(R"({"step": 5, "x": [-10, 10], "y": [-10, 50], "note": {}})").value(), grid);
  EXPECT_EQ(json::from_text<Referencial>(R"([[-10, 10], [-10, 50], 5])").value(), grid);
  EXPECT_EQ(json::from_value<Referencial>(json::to_value(grid)).value(), grid);
  for (const char* refused : {R"({"x": [-10, 10], "y": [-10, 50]})", R"({"x": [-10, 10], "x": [0, 1], "y": [0, 5], "step": 1})",
                              R"({"x": [-10], "y": [-10, 50], "step": 5})", R"({"x": [-10, 10], "y": [-10, 50], "step": 1.0})",
                              R"([[-10, 10], [-10, 50]])", R"("grid")"})
    EXPECT_FALSE(json::from_text<Referencial>(refused).has_value()) << refused;
}

TEST(Read, DotsSnapToGridPoints) {
  EXPECT_EQ(one(drawn({{2, 3}})), (Read{Read::Point{2, 3}}));
  EXPECT_EQ(one(drawn({{1.9, -2.1}, {2.1, -1.9}})), (Read{Read::Point{2, -2}}));
  // The centre 0.4 of a step away from the nearest grid value.
  EXPECT_EQ(one(drawn({{2.4, 3}})), Read{Read::PointOff{}});
  // Snapped outside the grid.
  EXPECT_EQ(one(drawn({{6, 3}})), Read{Read::PointOff{}});
  // Exactly half a step wide is no dot: it is read as a line, which no pair
  // of grid points fits.
  EXPECT_EQ(one(drawn({{0, 0}, {0.5, 0}})), Read{Read::LineOff{}});
}

TEST(Read, StraightStrokesThroughGridPoints) {
  const Stroke forward = drawn({{-3, -2}, {-1.02, 0.01}, {1, 2.03}, {3, 4}});
  EXPECT_EQ(one(forward), (Read{Read::Line{{-3, -2}, {3, 4}}}));
  const Stroke backward(forward.rbegin(), forward.rend());
  EXPECT_EQ(one(backward), (Read{Read::Line{{3, 4}, {-3, -2}}}));
  EXPECT_EQ(one(drawn({{2, -3}, {2.05, 0}, {2, 3}})), (Read{Read::Line{{2, -3}, {2, 3}}}));
  // Along y = 0.5 no grid point lies within a quarter step.
  EXPECT_EQ(one(drawn({{0, 0.5}, {1.5, 0.5}, {3, 0.5}})), Read{Read::LineOff{}});
}

double square(double x) { return x * x; }

TEST(Read, CurvesAreSampledOnTheColumns) {
  const Read parabola{Read::Curve{{{-2, 4}, {-1, 1}, {0, 0}, {1, 1}, {2, 4}}}};
  const Stroke left_to_right = sampled(-2.1, 2.1, 0.05, square);
  EXPECT_EQ(one(left_to_right), parabola);
  const Stroke right_to_left(left_to_right.rbegin(), left_to_right.rend());
  EXPECT_EQ(one(right_to_left), parabola);

  // Back by half a step: no graph of x. Back by a fifth: still a curve.
  EXPECT_EQ(one(drawn({{0, 0}, {1, 1}, {2, 4}, {1.5, 3}, {3, 9}})), Read{Read::CurveBack{}});
  EXPECT_EQ(one(drawn({{0, 0}, {1, 1}, {2, 4}, {1.8, 3}, {3, 9}})),
            (Read{Read::Curve{{{0, 0}, {1, 1}, {2, 4}, {3, 9}}}}));
  // One column inside the grid is not enough.
  EXPECT_EQ(one(drawn({{4.6, 0}, {5, 1}, {5.8, 0}})), Read{Read::CurveOff{}});
}

TEST(Read, AGridAtTheEdgeOfTheIntegersReadsAsNearTheOrigin) {
  // The same strokes on the grid moved by a multiple of the step up to the
  // 64-bit limits, or to the origin, give the same grid points moved alike.
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max() / 10 * 10;
  constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min() / 10 * 10;
  const Stroke strokes[] = {drawn({{2, 3}}), drawn({{-3, -2}, {-1.02, 0.01}, {1, 2.03}, {3, 4}}),
                            drawn({{0, 0.5}, {1.5, 0.5}, {3, 0.5}}), sampled(-2.1, 2.1, 0.05, square),
                            drawn({{4.6, 0}, {5, 1}, {5.8, 0}})};
  using Shift = std::pair<std::int64_t, std::int64_t>;
  for (const auto& [dx, dy] : {Shift{top - 5, bottom + 5}, Shift{bottom + 5, top - 10}, Shift{5, -5}}) {
    SCOPED_TRACE(::testing::Message() << dx << ", " << dy);
    const Referencial moved{{kGrid.x[0] + dx, kGrid.x[1] + dx}, {kGrid.y[0] + dy, kGrid.y[1] + dy}, 1};
    ASSERT_TRUE(moved.valid());
    for (const Stroke& stroke : strokes) {
      Read expected = one(stroke);
      if (auto* point = std::get_if<Read::Point>(&expected.value)) *point = {point->x + dx, point->y + dy};
      if (auto* straight = std::get_if<Read::Line>(&expected.value))
        *straight = {{straight->from[0] + dx, straight->from[1] + dy}, {straight->to[0] + dx, straight->to[1] + dy}};
      if (auto* curve = std::get_if<Read::Curve>(&expected.value))
        for (GridPoint& g : curve->points) g = {g[0] + dx, g[1] + dy};
      EXPECT_EQ(one(stroke, moved), expected);
    }
  }
  // A grid of step 5 whose right edge is the last multiple of 5.
  const std::int64_t edge = std::numeric_limits<std::int64_t>::max() / 5 * 5;
  const Referencial last{{edge - 60, edge}, {-30, 30}, 5};
  EXPECT_EQ(one({{5, 0.5}, {5, 14.5}}, last), (Read{Read::Line{{edge - 30, 25}, {edge - 30, -25}}}));
  EXPECT_EQ(one({{0.5, 7.5}, {9.5, 7.5}}, last), (Read{Read::Line{{edge - 55, 0}, {edge - 5, 0}}}));
  EXPECT_EQ(one({{9.9, 0.1}}, last), (Read{Read::Point{edge, 30}}));
}

TEST(Read, SkipsEmptyStrokesAndKeepsStrokeOrder) {
  const auto got = read(kGrid, {drawn({{1, 1}}), {}, drawn({{-3, -2}, {3, 4}})}, kWidth, kHeight);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Read{Read::Point{1, 1}}));
  EXPECT_EQ(got[1], (Read{Read::Line{{-3, -2}, {3, 4}}}));
}

TEST(CurveText, WritesAndReadsBackTheGridPoints) {
  EXPECT_EQ(curve_text({{-2, 4}, {0, 0}, {2, 4}}), "curva (-2;4) (0;0) (2;4)");
  EXPECT_EQ(curve_text({}), "curva ");
  const auto curve = std::get<Read::Curve>(one(sampled(-2.1, 2.1, 0.05, square)).value);
  EXPECT_EQ(curve_of(curve_text(curve.points)), curve.points);

  EXPECT_EQ(curve_of("curva (1;2) (3;-4)"), (std::vector<GridPoint>{{1, 2}, {3, -4}}));
  EXPECT_EQ(curve_of("   curva(1;2)  "), (std::vector<GridPoint>{{1, 2}}));
  EXPECT_EQ(curve_of("curva (+1;-9223372036854775808)"), (std::vector<GridPoint>{{1, INT64_MIN}}));
  for (const char* refused : {"curva", "curva  ", "Curva (1;2)", "curva (1,2)", "curva (1; 2)", "curva (1.5;2)",
                              "curva (1;2;3)", "curva (;2)", "curva (1;9223372036854775808)", "curvas (1;2)", "(1;2)"})
    EXPECT_FALSE(curve_of(refused).has_value()) << refused;
}

}  // namespace
}  // namespace lumaro::drawing
