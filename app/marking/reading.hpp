// Reading a written line: the one form in which the marker hands a learner's
// line to the mathematics engine, and the written points the reading knows.
//
// `reading_in` never fails: a rule that does not apply leaves the text as the
// earlier rules made it. Every caller that interprets, gives or compares a line
// reads it through here first, so that two lines that differ only in how they
// were written (a decimal comma, a vertex coordinate written x_V, a point
// written as a pair, one "±") reach the engine alike.
//
// The patterns below are compiled once, on first use, and shared read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/marking/pattern.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::marking::reading {

// A whole line that is one point: its two coordinates as written (trimmed)
// and the capital letter that names it, if any.
struct Point {
  std::string x;
  std::string y;
  std::optional<std::string> name;

  bool operator==(const Point&) const = default;
};

// The text the engine reads for a written line, in the notation `row`.
std::string reading_in(std::string_view text, const notation::Notation& row);

// Every vertex coordinate (x_V, x_{v}, xV, y_V ...) written as the letter of
// its own: "U" for x, "W" for y.
std::string vertex_letters(std::string_view text);

// The text as characters with its decimal marks made points: with a decimal
// point, the thousands marks between digit groups dropped; with a decimal
// comma, each comma between two digits made a point, except the commas that
// separate the arguments of "mmc", "mdc", "m.m.c." and "m.d.c.".
std::u32string decimal_points_in(std::string_view text, const notation::Notation& row);

// Whether one character is a decimal digit (any script) / a letter (any script).
bool is_digit(char32_t c);
bool is_letter(char32_t c);

// The point a whole line is, in the notation `row`; none unless the whole text
// is one point.
std::optional<Point> point_of_in(std::string_view text, const notation::Notation& row);
// point_of_in under the Portuguese row.
std::optional<Point> point_of(std::string_view text);

// A relation sign anywhere: "[=<>≤≥≠]".
const Pattern& RELATION();
// An inequality sign: "[<>≤≥]".
const Pattern& INEQUALITY();
// A measure: a digit or ")" followed by a unit that no letter follows.
const Pattern& UNITS();

}  // namespace lumaro::marking::reading
