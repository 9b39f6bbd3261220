/*
 * Checks how a function is sampled into polylines for a graph view. The sampler evaluates a grid
 * of 513 points, encloses the function on the cells between them, and halves the cells it cannot
 * enclose, so poles, domain edges and excluded points end up as narrow breaks. Quotas on
 * evaluations, points and node visits are shared among the plots of one request, and running out
 * yields a partial plot with a diagnostic, not an error. The remaining tests cover parameters,
 * cancellation, the interval enclosures themselves and the JSON form.
 */
#include "core/functions/sampling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/functions/parser.hpp"
#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::sampling_tests {
namespace {

using namespace lumaro::functions::testing;
using sampling::Plot;
using sampling::View;

constexpr double kPi = 3.141592653589793;

// The codomain is left at all reals, so breaks in a plot come from the body or from the given
// domain.
FunctionSpec plotted(std::string_view body, RealDomain domain = RealDomain::all()) {
  FunctionSpec f;
  f.name = "f";
  f.argument = "x";
  f.body = parser::parse(body).value();
  f.domain = std::move(domain);
  f.codomain = RealDomain::all();
  return f;
}

// A fresh budget for each call keeps plots independent. The quota is the number of plots in the
// request, by which the limits of a single plot are divided.
core::Result<Plot> plot(const FunctionSpec& f, View view, std::uint32_t quota = 1,
                        const expression::Bindings& parameters = {}) {
  auto budget = algebra::Budget::default_();
  return sampling::sample_with_quota(f, parameters, view, budget, quota);
}

TEST(FunctionSampling, ViewsOutsideTheRulesAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A view is x_from, x_to, y_from, y_to. The rows cover reversed and equal ends, infinities, NaN
  // and ends past the limit, on both axes.
  const std::vector<View> refused = {
      {1, 0, -1, 1}, {0, 1, 1, 1}, {0, 1, -1, inf}, {0, 2e12, -1, 1}, {nan, 1, -1, 1},
      {0, 1, nan, 1}, {0, 1, -1, nan}, {0, 1, -2e12, 1}, {0, 1, -1, 2e12}, {-inf, 1, -1, 1},
  };
  const FunctionSpec f = plotted("x");
  for (const View& view : refused) {
    const auto got = plot(f, view);
    ASSERT_FALSE(got) << view.x_from << " " << view.x_to << " " << view.y_from << " " << view.y_to;
    EXPECT_EQ(got.error().code, "invalid_view");
    EXPECT_EQ(got.error().message, "Choose finite increasing graph bounds within \u00B110\u00B9\u00B2.");
  }
  // The limit itself is allowed: ends of exactly 10^12 in size pass.
  EXPECT_TRUE(plot(f, {-1e12, 1e12, -1, 1}));
}

TEST(FunctionSampling, AStraightLineIsOnePolylineOfTheGrid) {
  const auto got = plot(plotted("x"), {-6, 6, -4, 4});
  ASSERT_TRUE(got) << got.error().message;
  ASSERT_EQ(got->segments.size(), 1U);
  // 512 cells have 513 end points. A line needs no halving, so the evaluation count below is the
  // same 513.
  EXPECT_EQ(got->segments[0].size(), 513U);
  EXPECT_EQ(got->segments[0].front(), (sampling::Point{-6, -6}));
  EXPECT_EQ(got->segments[0].back(), (sampling::Point{6, 6}));
  EXPECT_EQ(got->gaps, 0U);
  EXPECT_EQ(got->evaluations, 513U);
  EXPECT_FALSE(got->partial);
  EXPECT_FALSE(got->diagnostic);
}

// No polyline of two points or more runs across a pole, every break between
// two polylines is at most two finest cells wide and holds a pole, and every
// pole stands in a break. (A pole that falls on a grid point as a double has a
// huge but finite value there, which stands alone between two breaks.)
void expect_breaks_at(const Plot& p, const std::vector<double>& poles, double finest) {
  constexpr double kSlack = 1e-9;
  EXPECT_GE(p.gaps, poles.size());
  for (const auto& segment : p.segments) {
    for (std::size_t k = 1; k < segment.size(); ++k) EXPECT_LT(segment[k - 1].x, segment[k].x);
    if (segment.size() < 2) continue;
    for (const double pole : poles)
      EXPECT_FALSE(segment.front().x < pole - kSlack && pole + kSlack < segment.back().x)
          << pole << " inside " << segment.front().x << ".." << segment.back().x;
  }
  // The slack lets a pole count when it sits on the end of a break up to rounding. At 1e-9 it is
  // far below the finest cell, about 1.2e-4 for a view of width 2.
  const auto pole_between = [&](double left, double right) {
    for (const double pole : poles)
      if (left - kSlack <= pole && pole <= right + kSlack) return true;
    return false;
  };
  for (std::size_t i = 0; i + 1 < p.segments.size(); ++i) {
    const double left = p.segments[i].back().x;
    const double right = p.segments[i + 1].front().x;
    EXPECT_LE(right - left, 2 * finest) << left << ".." << right;
    EXPECT_TRUE(pole_between(left, right)) << left << ".." << right;
  }
  // The loop above shows that each break holds a pole; this one shows the converse, so a pole that
  // was drawn over is caught.
  for (const double pole : poles) {
    bool broken = false;
    for (std::size_t i = 0; i + 1 < p.segments.size(); ++i)
      broken = broken || (p.segments[i].back().x - kSlack <= pole && pole <= p.segments[i + 1].front().x + kSlack);
    EXPECT_TRUE(broken) << pole;
  }
}

TEST(FunctionSampling, PolesBreakTheCurve) {
  const auto reciprocal = plot(plotted("1/x"), {-1, 1, -1, 1});
  ASSERT_TRUE(reciprocal) << reciprocal.error().message;
  // Only the two cells that touch 0 are halved, five times each, which adds 10 midpoints to the
  // 513 grid points. Each side then holds 256 grid points and 5 midpoints, 261 in all, and the
  // undefined point at 0 makes up 523.
  EXPECT_EQ(reciprocal->evaluations, 523U);
  ASSERT_EQ(reciprocal->segments.size(), 2U);
  EXPECT_EQ(reciprocal->segments[0].size(), 261U);
  EXPECT_EQ(reciprocal->segments[1].size(), 261U);
  // Two gaps stand against a single break between two polylines, so gaps is not the number of
  // polylines less one.
  EXPECT_EQ(reciprocal->gaps, 2U);
  expect_breaks_at(*reciprocal, {0.0}, 2.0 / 16384);

  const auto tangent = plot(plotted("tan(x)"), {-2, 2, -5, 5});
  ASSERT_TRUE(tangent) << tangent.error().message;
  EXPECT_EQ(tangent->segments.size(), 3U);
  EXPECT_EQ(tangent->gaps, 2U);
  expect_breaks_at(*tangent, {-kPi / 2, kPi / 2}, 4.0 / 16384);

  // The grid step is 4 pi / 512, so pi / 2 lies 64 steps from 0 and all four poles fall on grid
  // points up to rounding. A lone huge value may then form a polyline of its own, and the number
  // of polylines is left open.
  const auto wide = plot(plotted("tan(x)"), {-2 * kPi, 2 * kPi, -5, 5});
  ASSERT_TRUE(wide) << wide.error().message;
  EXPECT_FALSE(wide->partial);
  expect_breaks_at(*wide, {-3 * kPi / 2, -kPi / 2, kPi / 2, 3 * kPi / 2}, 4 * kPi / 16384);
}

TEST(FunctionSampling, DomainEdgesAndExclusionsBreakTheCurve) {
  RealDomain without_one = RealDomain::all();
  // 1/3 lies 341.33 cells from the left end, between two grid points, so evaluating the grid alone
  // would not reveal the exclusion.
  without_one.excluded_points.push_back(num("1", "3"));
  const auto got = plot(plotted("x", std::move(without_one)), {-1, 1, -1, 1});
  ASSERT_TRUE(got) << got.error().message;
  expect_breaks_at(*got, {1.0 / 3}, 2.0 / 16384);

  // Left of 0 every cell halves to its 32 leaves, 32 evaluations a cell, and
  // the evaluation quota runs out in the cell that ends at 0.
  const auto root = plot(plotted("sqrt(x)", between(num("0"), std::nullopt, true, false)), {-1, 1, -1, 1});
  ASSERT_TRUE(root) << root.error().message;
  EXPECT_TRUE(root->partial);
  EXPECT_EQ(root->diagnostic, "The sampling budget was reached; coverage is partial.");
  // The first point and 256 cells of 32 evaluations would need 8193, one more than the quota, so
  // no point right of 0 is reached although the root is defined there.
  EXPECT_EQ(root->evaluations, 8192U);
  for (const auto& segment : root->segments)
    for (const auto& point : segment) EXPECT_LE(point.x, 0.0);
}

TEST(FunctionSampling, QuotasShareOneRequest) {
  const FunctionSpec root = plotted("sqrt(x)", between(num("0"), std::nullopt, true, false));
  // A body of 767 nodes: one plot stays within its visits, and the visit
  // quota runs out before the grid does once the request makes two or more.
  const auto doubled = [](int times) {
    Expr sum = sym("x");
    for (int level = 0; level < times; ++level) sum = add(sum, sum);
    return sum;
  };
  FunctionSpec large = plotted("x");
  large.body = add(doubled(8), doubled(7));
  constexpr std::uint64_t kLargeNodes = 767;
  for (std::uint32_t q = 1; q <= 4; ++q) {
    const auto sparse = plot(root, {-1, 1, -1, 1}, q);
    ASSERT_TRUE(sparse) << sparse.error().message;
    EXPECT_TRUE(sparse->partial) << q;
    // The division drops the remainder: three plots get 2730 evaluations each.
    EXPECT_EQ(sparse->evaluations, 8192U / q) << q;
    std::size_t drawn = 0;
    for (const auto& segment : sparse->segments) drawn += segment.size();
    EXPECT_LE(drawn, 4096U / q) << q;

    const auto heavy_plot = plot(large, {-1, 1, -1, 1}, q);
    ASSERT_TRUE(heavy_plot) << heavy_plot.error().message;
    const std::uint64_t quota = 1'048'576U / q;
    // At one visit a node, 513 evaluations and 512 enclosures of 767 nodes take 786,175 visits.
    // That is within 1,048,576 for one plot but over the 524,288 left to each of two.
    EXPECT_EQ(heavy_plot->partial, q > 1) << q;
    // The quota is tested before each point and cell, so one evaluation and
    // one enclosure may pass it.
    EXPECT_LE(heavy_plot->node_visits, quota + 2 * kLargeNodes) << q;
    if (q > 1) {
      EXPECT_GE(heavy_plot->node_visits, quota) << q;
    }
  }
  // 0 counts as 1, anything above 4 as 4.
  EXPECT_EQ(plot(root, {-1, 1, -1, 1}, 0).value(), plot(root, {-1, 1, -1, 1}, 1).value());
  EXPECT_EQ(plot(root, {-1, 1, -1, 1}, 7).value(), plot(root, {-1, 1, -1, 1}, 4).value());
  EXPECT_EQ(plot(root, {-1, 1, -1, 1}, 7)->evaluations, 2048U);
}

TEST(FunctionSampling, ParametersAreEvaluatedOnce) {
  const expression::Bindings a_is_two = {{"a", num("2")}};
  const auto scaled = plot(plotted("a*x"), {-1, 1, -1, 1}, 1, a_is_two);
  const auto doubled = plot(plotted("2*x"), {-1, 1, -1, 1});
  ASSERT_TRUE(scaled && doubled);
  // The points are compared as exact doubles, so a bound parameter must give the very values of a
  // literal 2.
  EXPECT_EQ(scaled->segments, doubled->segments);

  // The value of a names b, and b has a value of its own, yet the plot is refused: one binding is
  // not looked up while another is evaluated.
  const expression::Bindings chained = {{"a", sym("b")}, {"b", num("2")}};
  const auto refused = plot(plotted("a*x"), {-1, 1, -1, 1}, 1, chained);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Supply every numerical input.");

  auto budget = algebra::Budget::default_();
  // The flag is raised before the call, and cancellation is an error, unlike a spent quota, which
  // still returns what was drawn.
  budget.cancel->store(true);
  const auto canceled = sampling::sample(plotted("x"), {}, {-1, 1, -1, 1}, budget);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "canceled");
}

TEST(FunctionSampling, Enclosures) {
  struct Row {
    std::string body;
    double a;
    double b;
    std::optional<sampling::Enclosure> want;
  };
  // A row without a value means that no enclosure exists, because a pole or an undefined stretch
  // lies in [a, b] or the function is unknown. Powers are enclosed as a whole: x^2 on [-1,2] gives
  // [0,4], where multiplying the interval by itself would give [-2,4]. Since acos falls, its lower
  // bound comes from the right end, acos(1) = 0.
  const std::vector<Row> rows = {
      {"a*x", 1, 3, sampling::Enclosure{2, 6}},
      {"1/x", -1, 1, std::nullopt},
      {"1/x", 1, 2, sampling::Enclosure{0.5, 1}},
      {"x^2", -1, 2, sampling::Enclosure{0, 4}},
      {"x^3", -1, 2, sampling::Enclosure{-1, 8}},
      {"x^(-2)", -1, 1, std::nullopt},
      {"tan(x)", 1, 2, std::nullopt},
      {"tan(x)", 0, 1, sampling::Enclosure{0, std::tan(1.0)}},
      {"sqrt(x)", -1, 1, std::nullopt},
      {"log(x)", 0, 1, std::nullopt},
      {"abs(x)", -3, 2, sampling::Enclosure{0, 3}},
      {"acos(x)", 0, 1, sampling::Enclosure{0, std::acos(0.0)}},
      {"g(x)", 0, 1, std::nullopt},
  };
  const expression::numerical::Inputs inputs = {{"a", 2.0}};
  for (const Row& row : rows) {
    std::uint64_t visits = 0;
    const auto got = sampling::bounds(parser::parse(row.body).value(), "x", row.a, row.b, inputs, 0, visits);
    ASSERT_EQ(got.has_value(), row.want.has_value()) << row.body;
    if (got) {
      EXPECT_DOUBLE_EQ(got->lo, row.want->lo) << row.body;
      EXPECT_DOUBLE_EQ(got->hi, row.want->hi) << row.body;
    }
    // Visits are counted even when no enclosure is found, so failed attempts still use up the
    // quota.
    EXPECT_GT(visits, 0U) << row.body;
  }
}

TEST(FunctionSampling, PlotJson) {
  Plot p;
  // The fields are filled by hand and need not agree with one another, as only the mapping to JSON
  // is tested. An absent diagnostic is written as null, not left out, and a point becomes an [x,
  // y] pair.
  p.segments = {{{0, 1}, {0.5, 2}}};
  p.evaluations = 3;
  p.node_visits = 9;
  p.gaps = 1;
  p.bounds = {-1, 1, -2, 2};
  EXPECT_EQ(json::write(json::to_value(p)),
            R"({"bounds":[-1.0,1.0,-2.0,2.0],"diagnostic":null,"evaluations":3,"gaps":1,"kind":"approximatePlot","nodeVisits":9,"partial":false,"segments":[[[0.0,1.0],[0.5,2.0]]]})");
  p.partial = true;
  p.diagnostic = "The sampling budget was reached; coverage is partial.";
  // The trip back is made with the diagnostic set, so the optional text has to survive as well as
  // the numbers.
  const auto back = json::from_text<Plot>(json::to_text(p));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, p);
  EXPECT_EQ(json::to_value(p)["diagnostic"], "The sampling budget was reached; coverage is partial.");
}

}  // namespace
}  // namespace lumaro::functions::sampling_tests
