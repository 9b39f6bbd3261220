// The four plane transformations, as point maps, and how a point map carries
// each kind of figure.
//
// A point map knows only points: it takes one exact point to its exact image.
// `transform` knows figures: it moves a point, both ends of a vector or a
// segment, two points of a line (the origin and origin + direction, so a line
// keeps whatever direction length the map gives it) and a circle's centre,
// multiplying the radius by an optional factor. Images are not checked beyond
// what a line needs: a segment may shrink to a point, and a circle's radius is
// never tested for sign, only marked degenerate when it is the rational zero.
#pragma once

#include <optional>
#include <variant>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/figure.hpp"

namespace lumaro::geometry {

namespace transformation {

// p + displacement.
struct Translation {
  Point displacement;
};
// centre + the offset p - centre turned by the angle whose exact cosine and
// sine are given (positive turns from +x towards +y).
struct Rotation {
  Point centre;
  Expr cos;
  Expr sin;
};
// The mirror image in the line through `origin` along `direction`.
struct Reflection {
  Point origin;
  Point direction;
};
// centre + factor (p - centre).
struct Dilation {
  Point centre;
  Expr factor;
};

}  // namespace transformation

using PointMap = std::variant<transformation::Translation, transformation::Rotation, transformation::Reflection,
                              transformation::Dilation>;

// The exact image of one point.
core::Result<Point> image(const PointMap& map, const Point& p, algebra::Budget& budget);

// The image of a point, vector, line, segment or circle; a circle's radius is
// multiplied by `radius_factor` when one is given. The figure is only read.
core::Result<Figure> transform(const Figure& figure, const PointMap& map, const std::optional<Expr>& radius_factor,
                               algebra::Budget& budget);

}  // namespace lumaro::geometry
