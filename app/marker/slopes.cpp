/*
 * Recognises straight lines of the plane by their text and builds the slope formula that a line
 * such as "m = 2" is held against. The tests on signs run before the interpreter, so a text with
 * two equals signs or an inequality is turned away without being interpreted. slope_premise only
 * writes text from two points; comparing the learner's line with it is left to the caller.
 */
#include "app/marker/slopes.hpp"

#include <algorithm>

#include "app/marker/plane.hpp"
#include "core/interpret/interpret.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"
#include "core/support/text.hpp"

namespace lumaro::service::marker {
namespace {

// Anchored at the start only: "m = 3" matches whatever follows the sign, "2m = 6" does not.
const marking::Pattern& SLOPE() {
  static const marking::Pattern pattern("^" LUMARO_SPACES "m" LUMARO_SPACES "=");
  return pattern;
}

// A coordinate as the formula writes it: ASCII minus, and a negative value in
// brackets so that it can follow a "-".
std::string coordinate(std::string_view text) {
  std::string out(text);
  // Must come before the test below, which sees only the ASCII minus.
  core::replace_all(out, "\u2212", "-");
  if (out.starts_with('-')) out = "(" + out + ")";
  return out;
}

}  // namespace

const marking::Pattern& VERTICAL() {
  static const marking::Pattern pattern("^" LUMARO_SPACES "x" LUMARO_SPACES "=" LUMARO_SPACES "[-\u2212]?" LUMARO_DIGITS
                                        "(?:/" LUMARO_DIGITS ")?" LUMARO_SPACES "$");
  return pattern;
}

bool line_of_plane(std::string_view text, const notation::Notation& row) {
  if (std::count(text.begin(), text.end(), '=') != 1) return false;
  if (marking::reading::INEQUALITY().found(text)) return false;
  if (text.find("\u2227") != std::string_view::npos || text.find("\u2228") != std::string_view::npos) return false;
  if (!in_plane(text, row)) return false;
  const core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
  // A text that cannot be interpreted is no line here, and neither is "x = 3", which names no y.
  return read && std::any_of(read->symbols.begin(), read->symbols.end(),
                             [](const scalar::Symbol& symbol) { return symbol.name == "y"; });
}

std::optional<SlopePremise> slope_premise(std::string_view reading, const std::vector<LineIn>& lines,
                                          const std::vector<std::size_t>& points, const notation::Notation& row) {
  if (!SLOPE().found(reading) || points.size() < 2) return std::nullopt;
  // The size check above keeps this subtraction from wrapping below zero.
  const std::size_t a_line = points[points.size() - 2];
  const std::size_t b_line = points.back();
  if (a_line >= lines.size() || b_line >= lines.size()) return std::nullopt;
  const std::optional<marking::reading::Point> a = marking::reading::point_of_in(lines[a_line].text, row);
  if (!a) return std::nullopt;
  const std::optional<marking::reading::Point> b = marking::reading::point_of_in(lines[b_line].text, row);
  if (!b) return std::nullopt;
  // A(1, 2) and B(-3, 4) give m=(4-2)/((-3)-1).
  std::string formula = "m=(" + coordinate(b->y) + "-" + coordinate(a->y) + ")/(" + coordinate(b->x) + "-" +
                        coordinate(a->x) + ")";
  return SlopePremise{std::move(formula), a_line, b_line};
}

}  // namespace lumaro::service::marker
