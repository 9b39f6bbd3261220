// Sampling a declared function into a plot: polylines of (x, y) points with a
// break wherever the curve must not be joined, where the function has no
// value, where its declared domain is interrupted, or where it cannot be shown
// to stay bounded across a stretch (a pole, a jump).
//
// The x range of the view is cut into 512 equal cells. A cell whose two end
// points have values, whose whole stretch lies in one interval of the domain
// without an exclusion, and over which the body has a floating-point enclosure
// is drawn as a straight piece; any other cell is halved, down to five levels,
// and a cell still not drawable then breaks the curve. The plot is a drawing
// aid, never an exact claim: when a quota runs out it comes back "partial"
// instead of failing.
//
// Three quotas bound one plot: evaluations (8,192), drawn points (4,096) and
// node visits (1,048,576, one counter for the parameters, every point, every
// enclosure and every domain test). A request that makes q plots (1 to 4)
// gives each a q-th of every quota. The budget is only inspected, never
// charged, so a cancellation ends the plot at its next point or cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/functions/numerical.hpp"
#include "core/json/record.hpp"

namespace lumaro::functions::sampling {

using expression::Expr;
using expression::numerical::Inputs;

inline constexpr std::size_t kCells = 512;
inline constexpr std::size_t kMaxHalvings = 5;
inline constexpr std::uint64_t kEvaluationQuota = 8'192;
inline constexpr std::uint64_t kPointQuota = 4'096;
inline constexpr std::uint64_t kVisitQuota = 1'048'576;
inline constexpr std::uint32_t kMaxShare = 4;
// The farthest a view may reach from zero on either axis.
inline constexpr double kViewReach = 1e12;

// One sampled point; its JSON form is the pair [x, y].
struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Point& into);
};

// The graph window asked for; its JSON form is [x from, x to, y from, y to].
struct View {
  double x_from = 0;
  double x_to = 0;
  double y_from = 0;
  double y_to = 0;

  bool operator==(const View&) const = default;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, View& into);
};

inline constexpr std::string_view kPartialDiagnostic = "The sampling budget was reached; coverage is partial.";

struct Plot {
  std::string kind = "approximatePlot";
  // Left to right, in the order they were finished; a new one begins after
  // every break.
  std::vector<std::vector<Point>> segments;
  std::uint64_t evaluations = 0;
  std::uint64_t node_visits = 0;
  bool partial = false;
  // Breaks in the curve, each where a polyline was closed at an undefined or
  // unbounded stretch (the end of the range is not one).
  std::uint64_t gaps = 0;
  View bounds;
  // Present exactly when partial; written as null otherwise.
  std::optional<std::string> diagnostic;

  bool operator==(const Plot&) const = default;

  static const json::Record& json_record();
};

// A floating-point interval [lo, hi] of finite doubles.
struct Enclosure {
  double lo = 0;
  double hi = 0;
};

// The plot of `function` over the view's x range, with each parameter
// evaluated once, numerically, beforehand. Fails only for a view that is not
// finite, increasing and within +-10^12 ("invalid_view"), for a parameter that
// has no numerical value, and for a cancelled or spent budget.
core::Result<Plot> sample(const FunctionSpec& function, const expression::Bindings& parameters, const View& view,
                          algebra::Budget& budget);
// The same as one of `quota` plots of one request (0 counts as 1, anything
// above 4 as 4).
core::Result<Plot> sample_with_quota(const FunctionSpec& function, const expression::Bindings& parameters,
                                     const View& view, algebra::Budget& budget, std::uint32_t quota);

// An interval holding the values of `expression` for every value of the
// symbol `input` in [a, b], other symbols taken from `inputs`; nothing when
// none is found (a divisor whose enclosure holds zero, tan across a pole, an
// undefined part), below 64 levels, or past the counter's budget. It screens
// continuity and is not outward-rounded: it does not prove it.
std::optional<Enclosure> bounds(const Expr& expression, std::string_view input, double a, double b,
                                const Inputs& inputs, std::size_t depth, std::uint64_t& visits);

// Whether all of [a, b] lies in one interval of `domain` and meets none of its
// exclusions, judged in doubles; a bound that cannot be evaluated fails its
// test, and an excluded point that cannot be is skipped.
bool domain_continuous(const domain::RealDomain& domain, std::uint64_t& visits, double a, double b);

}  // namespace lumaro::functions::sampling
