// The page marking as it leaves the page-marking service: the marking of one
// page before the page store gives it an identity (Unkept), its exercises,
// their lines with each line's mark, where an exercise's parts begin, and the
// result of the statement test.
//
// The JSON form is what the page store keeps in page_markings and what the
// marking commands answer; amending a marking reads the stored JSON back by
// key. Which keys are always written (null when empty) and which are left out
// is part of that format: a marking composed from a page reading has no
// "rows", "row" or "name" keys, while "practice", "lesson", "image",
// "confidence" and "box" stand as null. Each record declares its members once
// (json::Record); the value form writes the keys in byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/records.hpp"
#include "app/marking/verdicts.hpp"
#include "app/practice/practice.hpp"
#include "core/json/json.hpp"
#include "core/reading/choice_records.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::service::marking {

// Where a part of an exercise begins among the exercise's lines.
struct Step {
  std::string label;   // the part's label
  std::size_t at = 0;  // position of the part's first line

  bool operator==(const Step&) const = default;
  static const json::Record& json_record();
};

// One line of an exercise with its judgement.
struct KeptLine {
  std::string text;  // as read
  bool joined = false;
  std::string kind;    // the choice's class of the line; "drawn" for a drawing kept as a line
  std::string source;  // "reading"; on a written page "typed", "drawing", "hand" or "correction"
  // The reading's confidence, passed through as it came (a number), or null.
  json::Value confidence;
  std::optional<lumaro::marking::choice::LineBox> box;
  std::vector<lumaro::marking::choice::Place> from;
  std::optional<std::size_t> row;   // written pages only: the row the line came from
  std::optional<std::string> name;  // written pages only: a drawn line through two named points
  marker::Mark mark;

  bool operator==(const KeptLine&) const = default;
  static const json::Record& json_record();
};

// One marked exercise; the lines of its parts follow its own.
struct KeptExercise {
  std::string label;
  std::vector<KeptLine> lines;
  std::vector<lumaro::marking::choice::LeftOut> left_out;
  std::vector<Step> steps;
  verdict::Verdict verdict;
  std::optional<Statement> statement;

  bool operator==(const KeptExercise&) const = default;
  static const json::Record& json_record();
};

// One page marking before the page store keeps it (the store adds its
// identity keys beside these).
struct Unkept {
  std::optional<std::string> page_version_id;
  std::optional<std::string> extraction_id;
  std::uint32_t rules = lumaro::marking::choice::kRules;
  std::uint32_t marker = lumaro::service::marker::kMarker;
  json::Value image;  // {"assetId", "width", "height"}, or null
  std::vector<KeptExercise> exercises;
  verdict::Verdict verdict;
  json::Value practice;  // as the request gave it, validated; or null
  json::Value lesson;    // as the request gave it, validated; or null
  // The rows of a written page; none (the key left out) for a marking of a
  // page reading. Present and empty is written as [].
  std::optional<std::vector<json::Value>> rows;
  std::vector<lumaro::marking::choice::LineBox> drawings;  // the key is left out when there is none

  bool operator==(const Unkept&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::service::marking
