// Reading what a learner drew with a pen on a coordinate grid.
//
// Each stroke is read on its own as a dot on a grid point, a straight line
// through two grid points, or a curve through grid points (the graph of a
// function of x, sampled on the grid's columns); or as one of four refusals: a
// dot away from every grid point, a straight stroke that no grid line fits, a
// curve near fewer than two grid points, a stroke that turns back in x.
//
// Strokes arrive in surface units (x to the right from 0, y downward from 0)
// and are read in grid units. Plain floating-point work on the caller's data,
// bounded by the grid itself (at most 61 values per axis): no work budget.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::drawing {

using GridPoint = std::array<std::int64_t, 2>;  // [x, y]

// The grid: x from x[0] (left edge) to x[1] (right edge), y from y[0] (bottom)
// to y[1] (top), grid lines every `step`. JSON {"x": [x0, x1], "y": [y0, y1],
// "step": s}, or the array [x, y, step].
struct Referencial {
  std::array<std::int64_t, 2> x{};
  std::array<std::int64_t, 2> y{};
  std::int64_t step = 1;

  // A step of 1, 2 or 5; each range increasing, at most 60 wide, its ends
  // multiples of the step.
  bool valid() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Referencial& into);

  friend bool operator==(const Referencial&, const Referencial&) = default;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};
using Stroke = std::vector<Point2>;

// The alternatives of a Read (see Read).
struct ReadPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const ReadPoint&, const ReadPoint&) = default;
};
struct ReadPointOff {
  friend bool operator==(const ReadPointOff&, const ReadPointOff&) = default;
};
struct ReadLine {
  GridPoint from{};
  GridPoint to{};
  friend bool operator==(const ReadLine&, const ReadLine&) = default;
};
struct ReadLineOff {
  friend bool operator==(const ReadLineOff&, const ReadLineOff&) = default;
};
struct ReadCurve {
  std::vector<GridPoint> points;
  friend bool operator==(const ReadCurve&, const ReadCurve&) = default;
};
struct ReadCurveOff {
  friend bool operator==(const ReadCurveOff&, const ReadCurveOff&) = default;
};
struct ReadCurveBack {
  friend bool operator==(const ReadCurveBack&, const ReadCurveBack&) = default;
};

// What one stroke reads as.
struct Read {
  using Point = ReadPoint;        // a dot on the grid point (x, y)
  using PointOff = ReadPointOff;  // a dot near no grid point inside the grid
  using Line = ReadLine;          // through two grid points; `from` nearer the stroke's start
  using LineOff = ReadLineOff;    // straight, but no line through two grid points fits
  using Curve = ReadCurve;        // two or more samples, x multiples of the step, increasing
  using CurveOff = ReadCurveOff;  // near fewer than two grid points on its columns
  using CurveBack = ReadCurveBack;  // turns back in x by more than a quarter step

  std::variant<Point, PointOff, Line, LineOff, Curve, CurveOff, CurveBack> value;
  friend bool operator==(const Read&, const Read&) = default;
};

// One Read per stroke that has a point, in stroke order; strokes without
// points are skipped. The caller passes a valid grid and a positive surface.
std::vector<Read> read(const Referencial& grid, const std::vector<Stroke>& strokes, double width, double height);

// A stroke in grid units (at least one point) that is not a dot: a line
// through two grid points when it is straight, else its reading as a curve.
Read line(const Referencial& grid, const Stroke& points);

}  // namespace lumaro::drawing
