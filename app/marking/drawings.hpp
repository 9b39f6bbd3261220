// Drawings on a written page made into lines the marker reads: a grid point
// becomes a written point, a straight stroke the equation of its line, a
// curved stroke the list of its grid points, and what misses the grid a word
// with the code that tells the marker why it cannot be judged. Points and
// lines take the names of points the learner wrote earlier on the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing/strokes.hpp"
#include "core/json/json.hpp"

namespace lumaro::service::marking {

// One drawn item as a line of the page.
struct DrawnLine {
  std::string text;
  std::optional<std::string> code;  // a preset code for the marker ("drawing_off", ...)
  std::optional<std::string> name;  // only a line through two grid points: its two points' names

  bool operator==(const DrawnLine&) const = default;
};

// The readings of a drawing's strokes (normalised ink), one per stroke the
// drawing engine keeps.
std::vector<drawing::Read> drawing_read(const drawing::Referencial& grid, const json::Value& ink);

// One line per reading, in order. `above` holds the texts of every line
// already on the page, in page order; `practice_point` is the point of the
// page's practice, when it names one.
std::vector<DrawnLine> drawing_lines(const std::vector<drawing::Read>& readings, const std::vector<std::string>& above,
                                     const std::optional<std::string>& practice_point);

// A written coordinate as a number: none when it does not read as one.
std::optional<double> coordinate(std::string_view text);

}  // namespace lumaro::service::marking
