// Reading a written line into the text the mathematics engine reads.
//
// A learner's line, already in the one spelling of written mathematics or as
// typed, is not yet what the engine reads: the coordinates of a parabola's
// vertex get letters of their own (U and W), a written point becomes two
// equations, decimal commas become points, a letter before a bracket that holds
// the same letter becomes a product, one "±" becomes two alternatives (under
// "≠" two conditions that hold together: x ≠ ±3 is neither value),
// alternatives of equations become one product equation, and a chain of two
// inequalities becomes two joined ones. `reading_in` never fails: a line no
// rule fits comes back with only the earlier rewrites applied.
//
// The module also keeps the patterns that the marker shares to recognise
// relation signs and measures.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::notation {
struct Notation;
}
namespace lumaro::marking {
class Pattern;
}

namespace lumaro::marking::reading {

std::string reading_in(std::string_view text, const notation::Notation& row);

// Every vertex coordinate (x_V, x_{v}, xV, y_V …) as the letter U or W.
std::string vertex_letters(std::string_view text);

// The characters of the text with its decimal marks made points: under a
// decimal point, thousands marks between digits taken out; under a decimal
// comma, every comma between two digits made a point, except the commas
// between the arguments of a written mmc or mdc.
std::u32string decimal_points_in(std::string_view text, const notation::Notation& row);

// A decimal digit of any script; a letter of any script.
bool is_digit(char32_t c);
bool is_letter(char32_t c);

const Pattern& VERTEX();
const Pattern& DIGIT();
const Pattern& LETTER();
// A relation sign anywhere in a text; an inequality sign.
const Pattern& RELATION();
const Pattern& INEQUALITY();
// A measure: a digit or ")" followed by a unit that no letter follows.
const Pattern& UNITS();

}  // namespace lumaro::marking::reading
