// Straight lines of the plane in a learner's working: whether a line is the
// equation of one, the vertical line "x = c", and the slope formula a line
// «m = …» should have followed from the last two points written above it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/records.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/pattern.hpp"

namespace lumaro::service::marker {

// A whole line "x = c", c a signed integer or fraction of integers.
const lumaro::marking::Pattern& VERTICAL();

// The text is one equation in x and y that names y: no inequality, no
// alternatives or conjunctions.
bool line_of_plane(std::string_view text, const notation::Notation& row);

// The slope formula through the points A and B, and the lines they were read from.
struct SlopePremise {
  std::string formula;
  std::size_t a_line = 0;
  std::size_t b_line = 0;

  bool operator==(const SlopePremise&) const = default;
};

// For a line «m = …» (its reading): the formula m=(yB-yA)/(xB-xA) through the
// points on the last two of `points` (line positions in `lines`); none for
// another line, fewer than two points, or a line that no longer reads as a point.
std::optional<SlopePremise> slope_premise(std::string_view reading, const std::vector<LineIn>& lines,
                                          const std::vector<std::size_t>& points, const notation::Notation& row);

}  // namespace lumaro::service::marker
