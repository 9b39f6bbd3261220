// One immutable working step of a notebook's mathematical document.
//
// A step claims that its conclusion follows from its premises under a named
// relation, in one context version, optionally by a stated rule and with the
// learner's explanation, and lists the evidence records that back it. A
// document lists its active steps by id; a removed step stays stored.
//
// The seven topic parts (data, probability, counting, integer, sequence,
// algebra, logic), the conclusion and the rule are kept whole: their inner form
// belongs to whoever made the step. Steps the system makes carry at most one
// topic part; a scalar step carries none.
//
// Stored text (table "math_steps"): compact, keys in member order, each topic
// part only when present, "rule" and "explanation" as null when absent. A part
// or rule held as the JSON null value is written as null and reads back absent.
// Reading: the object form (keys in any order, unknown keys skipped, a key of
// the step or of a premise repeated in text refused; "conclusion" required but
// null allowed) or the positional form (an array of exactly sixteen elements).
// Steps are read only from their stored text; every other writer uses the value
// form, whose keys come out in byte order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation {

struct Step {
  std::optional<json::Value> data;
  std::optional<json::Value> probability;
  std::optional<json::Value> counting;
  std::optional<json::Value> integer;
  std::optional<json::Value> sequence;
  std::optional<json::Value> algebra;  // connected algebra, and functions and geometry
  std::optional<json::Value> logic;
  std::string id;
  std::string notebook_id;
  std::vector<ItemRef> premises;
  json::Value conclusion;  // null is a conclusion like any other
  std::string context_version_id;
  std::string relation;  // "equivalent", "evaluates", "computes", "implies", ...
  std::optional<json::Value> rule;
  std::optional<std::string> explanation;
  std::vector<std::string> evidence_ids;

  // The whole text must be one step, with only whitespace after it.
  static json::Result<Step> from_text(std::string_view text);
  std::string to_text() const;
  json::Value to_value() const;

  // JSON values compare exactly (1 and 1.0 differ).
  bool operator==(const Step& other) const;
  static const json::Record& json_record();
};

// An array of the step objects in list order (null for a null pointer).
json::Value steps_value(std::span<const Step* const> steps);

}  // namespace lumaro::foundation
