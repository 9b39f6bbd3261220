/*
 * Reads freehand strokes on a grid as points, lines or curves, and carries the grid to and from
 * JSON. For strokes, read shifts the grid to the origin and maps each stroke into grid units; a
 * very small stroke becomes a point, and line passes the others to grid_line or curve. A stroke
 * that matches nothing on the grid gets an Off or CurveBack result, not an error. The arithmetic
 * needs a grid for which Referencial::valid holds, because it divides by the step and walks every
 * grid point.
 */
#include "core/drawing/strokes.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <optional>

#include "core/json/record.hpp"

namespace lumaro::drawing {

namespace {

// Snapped floats become integers saturated at the 64-bit range (exact inside a
// valid grid); NaN reads as 0.
std::int64_t saturate(double value) {
  constexpr double top = 9223372036854775807.0;  // rounds to 2^63
  if (std::isnan(value)) return 0;
  // The test includes equality because 2^63 itself does not fit and converting it would be
  // undefined. The lower bound, -2^63, is exactly the least 64-bit value.
  if (value >= top) return std::numeric_limits<std::int64_t>::max();
  if (value <= -top) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The multiple of s nearest to v, a half rounding away from zero.
double snap(double v, double s) { return std::round(v / s) * s; }

// Projects p on the segment; t is the share of the way from a to b, held within 0 and 1 so that
// the nearest point never leaves the segment. For a = (0, 0), b = (4, 0) and p = (6, 3), t = 24/16
// is cut to 1 and the distance is measured from b.
double distance_to_segment(Point2 p, Point2 a, Point2 b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // Equal ends would divide by zero below. distance_to_stroke counts on this case for a stroke of
  // one point.
  if (length2 == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double distance_to_stroke(Point2 p, const Stroke& stroke) {
  if (stroke.size() == 1) return distance_to_segment(p, stroke[0], stroke[0]);
  // Stays infinite for an empty stroke, which is then near nothing.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < stroke.size(); ++i) best = std::min(best, distance_to_segment(p, stroke[i], stroke[i + 1]));
  return best;
}

Point2 as_point(const GridPoint& g) { return {static_cast<double>(g[0]), static_cast<double>(g[1])}; }

// Squared length between grid points, in integer arithmetic (wide enough for
// any grid coordinates).
__int128 squared(const GridPoint& a, const GridPoint& b) {
  const __int128 dx = static_cast<__int128>(b[0]) - a[0];
  const __int128 dy = static_cast<__int128>(b[1]) - a[1];
  return dx * dx + dy * dy;
}

// Gathers the grid points within a quarter step of the stroke, then takes the longest pair whose
// line passes within a quarter step of every stroke point. The pairs grow with the square of the
// candidates, and each tested pair may walk the whole stroke.
Read grid_line(const Referencial& grid, const Stroke& stroke) {
  const double s = static_cast<double>(grid.step);
  std::vector<GridPoint> candidates;
  // By node count, so that no walk steps past the grid's edge (and the 64-bit range).
  const std::int64_t columns = (grid.x[1] - grid.x[0]) / grid.step;
  const std::int64_t rows = (grid.y[1] - grid.y[0]) / grid.step;
  for (std::int64_t i = 0; i <= columns; ++i)
    for (std::int64_t j = 0; j <= rows; ++j) {
      const GridPoint g{grid.x[0] + i * grid.step, grid.y[0] + j * grid.step};
      if (distance_to_stroke(as_point(g), stroke) <= s / 4) candidates.push_back(g);
    }
  if (candidates.empty()) return {Read::LineOff{}};

  std::optional<std::pair<GridPoint, GridPoint>> best;
  __int128 best_length = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      const GridPoint& a = candidates[i];
      const GridPoint& b = candidates[j];
      const __int128 length = squared(a, b);
      // Testing the length first spares the walk over the stroke for pairs that cannot win. Among
      // equally long pairs the first found stays, in the order of columns and then rows.
      if (best && length <= best_length) continue;
      const double bx = static_cast<double>(b[0] - a[0]);
      const double by = static_cast<double>(b[1] - a[1]);
      // Never zero, since the candidates are distinct grid points.
      const double norm = std::hypot(bx, by);
      const bool fits = std::all_of(stroke.begin(), stroke.end(), [&](Point2 p) {
        // The cross product over the norm is the distance to the endless line through a and b, so
        // the stroke may run past either point.
        return std::abs((p.x - static_cast<double>(a[0])) * by - (p.y - static_cast<double>(a[1])) * bx) / norm <= s / 4;
      });
      if (fits) {
        best = {a, b};
        best_length = length;
      }
    }
  }
  if (!best) return {Read::LineOff{}};
  const auto& [a, b] = *best;
  const Point2 start = stroke.front();
  const auto from_start = [&](const GridPoint& g) {
    return std::pow(static_cast<double>(g[0]) - start.x, 2) + std::pow(static_cast<double>(g[1]) - start.y, 2);
  };
  // Puts first the end nearer to where the stroke began, so the result keeps the drawing
  // direction; a tie leaves a first.
  if (from_start(b) < from_start(a)) return {Read::Line{b, a}};
  return {Read::Line{a, b}};
}

// Takes the height of the stroke at each grid column it crosses and keeps those close to a grid
// row.
Read curve(const Referencial& grid, const Stroke& stroke) {
  const double s = static_cast<double>(grid.step);
  const Point2 first = stroke.front();
  const Point2 last = stroke.back();
  // A graph of a function of x never runs back by more than a quarter step.
  const bool rightward = last.x >= first.x;
  // The furthest x so far, not the previous point, so that small steps back add up. With step 1,
  // the x values 0, 1, 0.9, 0.8, 0.7 end 0.3 behind and give CurveBack.
  double reached = first.x;
  for (const Point2& p : stroke) {
    if (rightward) {
      if (p.x - reached < -s / 4) return {Read::CurveBack{}};
      reached = std::max(reached, p.x);
    } else {
      if (reached - p.x < -s / 4) return {Read::CurveBack{}};
      reached = std::min(reached, p.x);
    }
  }

  // The search for neighbours below needs rising x, which leftward strokes and small steps back do
  // not give. The stable sort keeps points of equal x in drawn order, and strong_order gives every
  // double a definite place.
  Stroke sorted = stroke;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](Point2 l, Point2 r) { return std::strong_order(l.x, r.x) < 0; });
  const double min_x = sorted.front().x;
  const double max_x = sorted.back().x;
  // The first column at or right of the stroke's left end: with step 2 and min_x = 2.3, the
  // quotient 1.15 goes up to 2 and the column is 4.
  std::int64_t g = saturate(std::ceil(min_x / s));
  // The limits are compared before multiplying, because the product itself could overflow.
  g = g > std::numeric_limits<std::int64_t>::max() / grid.step ? std::numeric_limits<std::int64_t>::max()
      : g < std::numeric_limits<std::int64_t>::min() / grid.step ? std::numeric_limits<std::int64_t>::min()
                                                                 : g * grid.step;
  if (static_cast<double>(g) > max_x) return {Read::CurveOff{}};
  // Columns outside the grid give nothing: start at its left edge (a multiple
  // of the step, so on the column sequence) and stop at its right edge.
  g = std::max(g, grid.x[0]);
  if (g > grid.x[1]) return {Read::CurveOff{}};

  std::vector<GridPoint> samples;
  const std::int64_t columns = (grid.x[1] - grid.x[0]) / grid.step;
  for (std::int64_t i = (g - grid.x[0]) / grid.step; i <= columns; ++i) {
    const std::int64_t x = grid.x[0] + i * grid.step;
    const double column = static_cast<double>(x);
    if (column > max_x) break;
    // The first point at or right of the column; the one before it, if there is one, lies to the
    // left.
    const auto q = std::find_if(sorted.begin(), sorted.end(), [&](Point2 p) { return p.x >= column; });
    if (q == sorted.end()) continue;
    double y = 0.0;
    if (q == sorted.begin()) {
      // With no point to the left there is nothing to interpolate from, so only an exact hit
      // counts.
      if (q->x != column) continue;
      y = q->y;
    } else {
      const Point2 r = *(q - 1);
      // Interpolates between the neighbours: from (1.5, 2) to (2.5, 3), column 2 gets 2 + 0.5·1/1
      // = 2.5.
      y = r.x == q->x ? (r.y + q->y) / 2 : r.y + (column - r.x) * (q->y - r.y) / (q->x - r.x);
    }
    const double snapped = snap(y, s);
    if (snapped < static_cast<double>(grid.y[0]) || snapped > static_cast<double>(grid.y[1])) continue;
    // With step 1 a height of 2.3 counts as 2, while 2.4 is too far from any row. Such a column is
    // left out and the others still count.
    if (std::abs(y - snapped) > s / 3) continue;
    samples.push_back({x, saturate(snapped)});
  }
  if (samples.size() < 2) return {Read::CurveOff{}};
  return {Read::Curve{std::move(samples)}};
}

}  // namespace

bool Referencial::valid() const {
  // The bounds must be multiples of the step, so that both edges are grid lines and the counts of
  // columns and rows divide evenly. An empty or reversed range is refused.
  if (step != 1 && step != 2 && step != 5) return false;
  const auto range_ok = [this](const std::array<std::int64_t, 2>& r) {
    if (r[0] >= r[1]) return false;
    // Widened first, since the difference of two far apart 64-bit bounds can overflow.
    if (static_cast<__int128>(r[1]) - r[0] > 60) return false;
    return r[0] % step == 0 && r[1] % step == 0;
  };
  return range_ok(x) && range_ok(y);
}

// Needs at least one point. The stroke is straight when no point is more than a third of a step
// from the segment joining its ends: with step 1, (0, 0), (1, 0.3), (2, 0) is straight, and a
// middle height of 0.5 makes it a curve.
Read line(const Referencial& grid, const Stroke& points) {
  const double s = static_cast<double>(grid.step);
  const Point2 a = points.front();
  const Point2 b = points.back();
  const bool straight =
      std::all_of(points.begin(), points.end(), [&](Point2 p) { return distance_to_segment(p, a, b) <= s / 3; });
  // The choice is final: a straight stroke that grid_line cannot place is LineOff and is not tried
  // as a curve.
  return straight ? grid_line(grid, points) : curve(grid, points);
}

namespace {

// A read on the grid moved to the origin, moved back to where the grid lies.
void moved_back(Read& read, std::int64_t dx, std::int64_t dy) {
  // Grid points found lie between 0 and the span, so adding the lower corner stays within the
  // grid's own bounds and cannot overflow. Results without coordinates pass through unchanged.
  const auto move = [&](GridPoint& g) {
    g[0] += dx;
    g[1] += dy;
  };
  if (auto* point = std::get_if<Read::Point>(&read.value)) {
    point->x += dx;
    point->y += dy;
  } else if (auto* straight = std::get_if<Read::Line>(&read.value)) {
    move(straight->from);
    move(straight->to);
  } else if (auto* drawn = std::get_if<Read::Curve>(&read.value)) {
    for (GridPoint& g : drawn->points) move(g);
  }
}

// The strokes read on `grid`, whose lower corner is at the origin.
std::vector<Read> read_from_origin(const Referencial& grid, const std::vector<Stroke>& strokes, double width,
                                   double height) {
  const double s = static_cast<double>(grid.step);
  const double x0 = static_cast<double>(grid.x[0]);
  const double y1 = static_cast<double>(grid.y[1]);
  const double x_span = static_cast<double>(grid.x[1] - grid.x[0]);
  const double y_span = static_cast<double>(grid.y[1] - grid.y[0]);
  std::vector<Read> out;
  for (const Stroke& stroke : strokes) {
    // An empty stroke adds no result, so later results then stand at lower indices than their
    // strokes.
    if (stroke.empty()) continue;
    Stroke points;
    points.reserve(stroke.size());
    // Stroke y grows downward and grid y upward, hence the subtraction from the top edge. Width
    // and height must not be zero. With both 100 and both spans 10, the stroke point (25, 20)
    // becomes (2.5, 8).
    for (const Point2& p : stroke) points.push_back({x0 + (p.x / width) * x_span, y1 - (p.y / height) * y_span});

    const auto [min_x, max_x] = std::minmax_element(points.begin(), points.end(), [](Point2 l, Point2 r) { return l.x < r.x; });
    const auto [min_y, max_y] = std::minmax_element(points.begin(), points.end(), [](Point2 l, Point2 r) { return l.y < r.y; });
    // Both extents must be under half a step, so a narrow but tall stroke still goes to line.
    if (max_x->x - min_x->x < s / 2 && max_y->y - min_y->y < s / 2) {
      // The middle of the bounding box, so many samples bunched on one side do not pull it.
      const double cx = (min_x->x + max_x->x) / 2;
      const double cy = (min_y->y + max_y->y) / 2;
      const double gx = snap(cx, s);
      const double gy = snap(cy, s);
      // With step 1, a centre at (2.2, 3.1) reads as the point (2;3), while (2.4, 3) is more than
      // a third off and gives PointOff.
      const bool on_grid = gx >= x0 && gx <= static_cast<double>(grid.x[1]) && gy >= static_cast<double>(grid.y[0]) &&
                           gy <= y1 && std::abs(cx - gx) <= s / 3 && std::abs(cy - gy) <= s / 3;
      out.push_back(on_grid ? Read{Read::Point{saturate(gx), saturate(gy)}} : Read{Read::PointOff{}});
      continue;
    }
    out.push_back(line(grid, points));
  }
  return out;
}

}  // namespace

std::vector<Read> read(const Referencial& grid, const std::vector<Stroke>& strokes, double width, double height) {
  // The grid is read with its lower corner moved to the origin: its span is at
  // most 60, so every coordinate of the work is small and exact in a double
  // and no walk along it can overflow, wherever the grid lies; the grid points
  // found are moved back in integers.
  const Referencial origin{{0, grid.x[1] - grid.x[0]}, {0, grid.y[1] - grid.y[0]}, grid.step};
  std::vector<Read> out = read_from_origin(origin, strokes, width, height);
  for (Read& one : out) moved_back(one, grid.x[0], grid.y[0]);
  return out;
}

// ---- JSON ---------------------------------------------------------------

namespace {

void write_pair(std::string& out, const std::array<std::int64_t, 2>& pair) {
  out.push_back('[');
  json::write_integer(out, pair[0]);
  out.push_back(',');
  json::write_integer(out, pair[1]);
  out.push_back(']');
}

// A failure at the second number leaves the first already written; json_read passes members of a
// local grid, so its caller never sees that.
json::Status read_pair(const json::Value& value, std::array<std::int64_t, 2>& into) {
  if (!value.is_array() || value.size() != 2) return json::wrong_type("an array of two integers", value);
  for (std::size_t i = 0; i < 2; ++i) LUMARO_CHECK(json::Codec<std::int64_t>::read(value[i], into[i]));
  return {};
}

}  // namespace

// Appends to out and keeps what it holds, as in {"x":[-5,5],"y":[-5,5],"step":1}. The member names
// must stay the same here, in json_value and in json_read.
void Referencial::json_text(std::string& out) const {
  out.append("{\"x\":");
  write_pair(out, x);
  out.append(",\"y\":");
  write_pair(out, y);
  out.append(",\"step\":");
  json::write_integer(out, step);
  out.push_back('}');
}

json::Value Referencial::json_value() const {
  json::Value out = json::Value::object();
  out["x"] = json::Value::array({x[0], x[1]});
  out["y"] = json::Value::array({y[0], y[1]});
  out["step"] = step;
  return out;
}

// Takes either the object form or an array of x, y and step in that order. Only the shape is
// tested here; whether the ranges and the step make a usable grid is for valid to say.
json::Status Referencial::json_read(const json::Value& value, Referencial& into) {
  Referencial grid;
  if (value.is_array()) {
    if (value.size() != 3) return json::fail("a grid array holds x, y and step");
    LUMARO_CHECK(read_pair(value[0], grid.x));
    LUMARO_CHECK(read_pair(value[1], grid.y));
    LUMARO_CHECK(json::Codec<std::int64_t>::read(value[2], grid.step));
  } else if (value.is_object()) {
    // Looked for before any is read, so that the failure names the absent member. Other members
    // are ignored.
    for (const char* key : {"x", "y", "step"})
      if (!value.contains(key)) return json::fail(std::string("missing grid member \"") + key + "\"");
    LUMARO_CHECK(read_pair(value["x"], grid.x));
    LUMARO_CHECK(read_pair(value["y"], grid.y));
    LUMARO_CHECK(json::Codec<std::int64_t>::read(value["step"], grid.step));
  } else {
    return json::wrong_type("a grid object", value);
  }
  // Assigned only when everything has been read, so a failure leaves into as it was.
  into = grid;
  return {};
}

}  // namespace lumaro::drawing
