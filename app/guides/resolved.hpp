// The resolved guide: the checked investigation the notebook keeps, and the
// anchor that says which notebook state a guide was asked about.
//
// A resolved guide is written once, as compact JSON text, into its guide
// attempt; its cases and steps also travel as JSON values into the context of
// a question about one step. Both forms write every member, an absent
// optional one (`diagnostic`, a card's `latex` and `text`, the anchor's
// `sourceOrigin`) as null, never left out, and the free JSON values
// (`snapshot`, `evidence`, `arguments`, `definitions`) as they are held, with
// their keys in ascending byte order.
//
// Reading takes a JSON value. These records skip keys they do not know, so a
// guide stored by a later version still reads; the `ProfileId` and
// `Operation` inside them refuse unknown keys, as they do in a plan. Absent
// and null optional members both read as none; one member that cannot be read
// refuses the whole record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/guides/plan.hpp"
#include "app/model/error.hpp"
#include "app/model/origin.hpp"
#include "core/json/record.hpp"

namespace lumaro::guides {

// One card of a step: what the profile computed or tested, and its outcome
// ("passed", "refuted", "failed", "established", "unavailable" or
// "explanation").
struct MathCard {
  std::string label;
  std::optional<std::string> latex;
  std::optional<std::string> text;
  std::string status;
  std::vector<std::string> prerequisites;  // the premises the result rests on
  json::Value evidence;

  bool operator==(const MathCard& other) const;
  static const json::Record& json_record();
};

// One case of a guide: "current" (the captured state) or a planned case, as
// the profile prepared it.
struct GuideCase {
  std::string id;
  std::string label;
  json::Value snapshot;
  std::optional<model::AppError> diagnostic;  // why the case was not fully prepared

  bool operator==(const GuideCase& other) const;
  static const json::Record& json_record();
};

// One checked step. Its status is the profile's: "passed", "refuted",
// "failed", "unavailable" or "explanation".
struct GuideStep {
  std::string id;
  std::string title;
  std::string explanation;
  Operation operation;
  std::string lens;  // the view the step's rule belongs to
  std::vector<MathCard> cards;
  std::string status;
  std::optional<model::AppError> diagnostic;  // why the step was not computed

  bool operator==(const GuideStep&) const = default;
  static const json::Record& json_record();
};

struct ResolvedGuide {
  ProfileId profile;
  std::uint32_t checker_version = 0;
  std::string title;
  std::string status;  // "ready", "partial" or "unavailable"
  std::vector<GuideCase> cases;  // "current" first
  std::vector<GuideStep> steps;
  json::Value definitions;  // the profile's definitions, as the tutor was given them

  bool operator==(const ResolvedGuide& other) const;
  static const json::Record& json_record();
};

// The notebook state a guide is anchored to, fixed when the guide is asked for.
struct GuideAnchor {
  ProfileId profile;
  std::string math_revision_id;
  std::optional<model::InputOrigin> source_origin;
  std::string source_revision_id;
  json::Value snapshot;  // the captured state of the selected item, in the profile's form

  bool operator==(const GuideAnchor& other) const;
  static const json::Record& json_record();
};

// The statuses of a whole guide.
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kPartial = "partial";
inline constexpr std::string_view kUnavailable = "unavailable";

// A step counts as settled when its status is exactly "passed" or "explanation".
bool settled(const GuideStep& step);

// "ready" when every step is settled, "unavailable" when none is, otherwise
// "partial".
std::string_view grade(const std::vector<GuideStep>& steps);

}  // namespace lumaro::guides
