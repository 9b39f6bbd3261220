/*
 * Finds the quadratic a later line speaks of and writes the vertex formula for it with the numbers
 * filled in. A function line above wins over the fallback text, and its line and thread number
 * travel with the quadratic.
 */
#include "app/marker/parabolas.hpp"

#include "app/marker/pieces.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// The reader writes a vertex's coordinates x_V and y_V as U and W.
const marking::Pattern& VERTEX_LINE() {
  static const marking::Pattern pattern("^" LUMARO_SPACES "([UW])" LUMARO_SPACES "=");
  return pattern;
}

// The brackets keep a sign or fraction bar inside its number, so in the W formula the square takes
// in all of -1/2, not just its last digit.
std::string bracketed(const rational::Rational& value) { return "(" + plain(value) + ")"; }

}  // namespace

std::optional<ParabolaAbove> parabola_above(const std::vector<LineIn>& lines, const Claims& claims,
                                            const notation::Notation& row, std::optional<std::string> fallback) {
  std::string text;
  std::optional<std::size_t> line;
  std::size_t thread = 0;
  if (const std::optional<Above> above = function_above(lines, claims, row)) {
    text = marking::reading::reading_in(lines[above->line].text, row);
    line = above->line;
    thread = above->thread;
  } else if (fallback) {
    text = std::move(*fallback);
  } else {
    return std::nullopt;
  }
  std::optional<drawing::Quadratic> quadratic = drawing::quadratic_of(text);
  // With a = 0 the vertex formula would divide by zero.
  if (!quadratic || quadratic->a.is_zero()) return std::nullopt;
  return ParabolaAbove{line, thread, std::move(*quadratic)};
}

std::optional<VertexPremise> vertex_premise(std::string_view reading, const drawing::Quadratic& quadratic) {
  const std::optional<marking::Match> match = VERTEX_LINE().find(reading);
  if (!match) return std::nullopt;
  // For a = 2 and b = -4 this gives U=-(-4)/(2·(2)), which is worth 1.
  if (match->groups[1] == "U")
    return VertexPremise{"U=-" + bracketed(quadratic.b) + "/(2\u00b7" + bracketed(quadratic.a) + ")", "vertex-x"};
  // W is the quadratic's value at the vertex's x: with a = 2, b = -4, c = 1 and x = 1 it comes to
  // 2 - 4 + 1 = -1.
  const std::optional<Vertex> vertex = drawing::vertex_of(quadratic);
  if (!vertex) return std::nullopt;
  const std::string x = bracketed(vertex->x);
  return VertexPremise{"W=" + bracketed(quadratic.a) + "\u00b7" + x + "^2+" + bracketed(quadratic.b) + "\u00b7" + x +
                           "+" + bracketed(quadratic.c),
                       "vertex-y"};
}

}  // namespace lumaro::service::marker
