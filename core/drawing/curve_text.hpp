// The stored text of a drawn curve: "curva " and its grid points, each written
// (x;y), joined by single spaces: curva (-2;4) (0;0) (2;4). Page lines keep
// drawn curves in this form and markers read the points back from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing/strokes.hpp"

namespace lumaro::drawing {

// "curva " followed by the points; an empty list gives "curva " alone.
std::string curve_text(const std::vector<GridPoint>& points);

// The points of a curve text in the order written, or none when the text is
// no curve text (after trimming it must begin "curva" and hold at least one
// (x;y) piece of signed 64-bit integers).
std::optional<std::vector<GridPoint>> curve_of(std::string_view text);

}  // namespace lumaro::drawing
