// Composing the page marking of a photographed page from what the choice found
// on it and what the marker made of each unit of exercises.
//
// An exercise and the parts marked with it become one kept exercise: the
// parts' lines follow the exercise's own, and each part's label and first
// line are remembered as a step. The page's drawings cannot be judged from a
// photograph; they go in as unjudged lines of the last exercise, so that the
// learner sees them counted. Composing reads nothing but its arguments.
#pragma once

#include <optional>
#include <vector>

#include "app/marker/parts.hpp"
#include "app/marking/records.hpp"
#include "app/store/pages/markings.hpp"
#include "core/json/json.hpp"
#include "core/reading/choice_records.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::service::marking {

// The text a drawing stands under among an exercise's lines, and its code.
inline constexpr std::string_view kDrawingText = "o desenho";
inline constexpr std::string_view kDrawingPhoto = "drawing_photo";

// `units` come in page order, each naming by position the exercises of
// `choice` it covers (the one that opened it first), with one mark per line of
// them in order. A unit that names no exercise, or one the choice lacks, is
// passed over.
Unkept compose(store::MarkingSource source, lumaro::marking::choice::Chosen choice,
               std::vector<marker::MarkedUnit> units, std::optional<json::Value> practice,
               std::optional<json::Value> lesson, const notation::Notation& notation);

}  // namespace lumaro::service::marking
