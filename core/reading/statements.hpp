// The second stage of the choice: statements and chosen lines.
//
// The units of a page (one per text line or row of a mathematics line, in page
// order) become statements: the pieces of mathematics that the learner wrote
// as one. A piece goes on from the one before it when the expression plainly
// continues («3(x+2)-4» and «=3x+2»), stands beside it as an alternative when
// both are equations written side by side or joined by "or"/"ou"/"e", and
// starts a statement of its own otherwise. Statements inside a sentence are
// set aside as mentions or sentences; the rest are cut into the lines the
// marker judges (a chain of equalities becomes its steps), with repeats and
// trailing comparisons set aside.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "core/json/json.hpp"
#include "core/reading/choice_records.hpp"

namespace lumaro::marking::choice {

// The records of the reading, for the confidences and outlines of the lines.
struct Page {
  const json::Value::array_t* records = nullptr;
  bool sized = false;  // width and height are finite and greater than 0
  double width = 0;
  double height = 0;
};

struct Made {
  std::vector<Exercise> exercises;  // the first is labelled "", empty ones kept
  std::size_t accounted = 0;        // the tokens and alternatives of every assigned statement
};

std::expected<Made, ChoiceError> statements_of(const std::vector<Unit>& units, const Page& page);

}  // namespace lumaro::marking::choice
