// The fourteen book moves applied to an equation line.
//
// `apply` is the one place where the moves are carried out: the book's own
// solution, the replay of a recipe and the learner's attempts all produce their
// lines through it, so the exact shape of each line it builds (which terms, in
// which order, with which signs) decides which steps are recognised later. A
// move that does not apply to the line answers none.
#pragma once

#include <optional>

#include "core/working/records.hpp"

namespace lumaro::working::book {

std::optional<Line> apply(const Line& line, Intent intent);

}  // namespace lumaro::working::book
