// Choosing the exercises and lines of a page reading.
//
// `choose` decides what the marker will judge on a read page: which records
// are read at all, where each exercise begins (its label), which stretches are
// the learner's mathematics, and where each line and drawing stands on the
// page. It is a pure function of the reading, safe on any thread.
//
// It works in two stages. The first (here) reads the records into units: one
// per text line, one per row of a mathematics line, each a list of tokens with
// the label its line carries. The second (statements.hpp) makes statements of
// the units, gives them to exercises and makes the chosen and left-out lines.
// The choice then checks that every piece of mathematics was accounted for.
#pragma once

#include <expected>
#include <optional>

#include "core/json/json.hpp"
#include "core/reading/choice_records.hpp"

namespace lumaro::marking::choice {

// The choice of a page reading (a JSON object with "lines", "width" and
// "height"), or the failure that stops it: "invalid_request" for a reading
// of the wrong shape, "choice_incomplete" for mathematics left unaccounted.
std::expected<Chosen, ChoiceError> choose(const json::Value& reading);

// The corners of a record's outline ("cnt"), clamped to the page.
struct Corners {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};
std::optional<Corners> rectangle(const json::Value& record, double width, double height);

// The truth value of a JSON value: null and false are false, a number is true
// when it is not 0, a text, list or object when it is not empty.
bool truth(const json::Value& value);

// The failures, by their sentences.
inline constexpr std::string_view kNotAList = "A reading holds its records as a list, `lines`.";
inline constexpr std::string_view kNotARecord = "Each line of a reading is a record.";
inline constexpr std::string_view kTextNotAString = "The text of a record of a reading is a string.";
inline constexpr std::string_view kNoLineNoReason = "A statement of the reading gave no line and no reason.";

}  // namespace lumaro::marking::choice
