// The judging core of book mode: naming the move between two lines, the full
// working with the lines a book prints between the given ones, the book's own
// solution, the next line, the replay of a recipe, the display form and the
// check that puts the solution back into the first line.
//
// Moves are named from the polynomial forms of the two lines: B's difference
// of members must be k times A's, and what B's left member gained beyond k
// times A's is the quantity added to both members. Axioms: 1 adds the same
// quantity to both members, 2 subtracts it, 3 multiplies both by the same
// non-zero number, 4 divides both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/working/records.hpp"

namespace lumaro::working::book {

std::optional<Move> classify(const Line& before, const Line& after);
// An empty list of texts gives an empty working.
Answer<std::vector<Step>> full(const std::vector<std::string>& texts);
// The given line first; at most ten lines appended.
std::vector<Line> standard(const Line& start);
std::optional<Shown> next_step(std::string_view text);
Answer<std::vector<Line>> rework(const std::vector<Intent>& recipe, const Line& start);
std::vector<Shown> shown_lines(const std::vector<Line>& lines, const std::vector<Line>* marks = nullptr);
// `marks` holds an earlier working whose differences are marked (may be empty).
Worked worked(const std::vector<Line>& lines, const std::vector<Line>& marks);
std::optional<Check> check(const Line& first, const Line& last);

// Whether the line already reads x = a number.
bool solved(const Line& line);

}  // namespace lumaro::working::book
