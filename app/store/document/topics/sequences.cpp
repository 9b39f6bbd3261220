/*
 * Creates the sequence tables, reads a notebook's stored view state, and validates and saves
 * changes to it. Statements, limits, messages and callbacks are gathered in one constant table,
 * which saving hands to the shared topic view code; `view` and `validate_view` are both entries in
 * it and callable on their own. Validation is driven by a second table pairing each member name
 * with a form, and it runs in two stages: first the shape of every value, then the values
 * themselves. The second stage reads values by type without asking again, so it must not run
 * before the first.
 */
#include "app/store/document/topics/sequences.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/model/question_context.hpp"
#include "app/store/document/topics/topic_view.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/record.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::sequences {
namespace {

constexpr std::uint32_t kVersion = 10;

// Plain CREATE statements: below version 10 none of these tables may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE sequence_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX sequence_contexts_book ON sequence_contexts(notebook_id); CREATE "
    "TABLE sequence_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA "
    "user_version=10; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM sequence_view_state WHERE notebook_id=?1", notebook_id);
}


namespace {

// The forms of the twelve view members.
enum class Form { Text, Flag, Number, Window, Selection, Bounds, Sum, Formula, Parameters, Names };

// `name` serves both patch forms: object keys are looked up by it, and `holds` selects its check
// by it, so a renamed member must be renamed there too.
struct Member {
  std::string_view name;
  Form form;
};

// In declaration order, the order of the array form of a patch.
constexpr Member kMembers[] = {
    {"lens", Form::Text},           {"compare", Form::Flag},         {"comparisonView", Form::Text},
    {"window", Form::Window},       {"selection", Form::Selection},  {"bounds", Form::Bounds},
    {"sumDraft", Form::Sum},        {"formulaDraft", Form::Formula}, {"parameterDraft", Form::Parameters},
    {"scrollTop", Form::Number},    {"stems", Form::Flag},           {"comparisonItems", Form::Names},
};

constexpr std::string_view kLenses[] = {"plot", "sums", "terms", "working", "sequence", "connections"};
// Narrower than the lenses: "terms" is accepted as `lens` but refused as `comparisonView`.
constexpr std::string_view kComparisons[] = {"working", "plot"};
constexpr std::size_t kMostComparisonItems = 3;

model::AppError unreadable() {
  return model::AppError("invalid_data", "The notebook command or stored record is invalid.");
}

// Iterates the values of an object as well as the elements of an array, so it serves both
// `Parameters` and `Names`. An empty container passes.
bool all_strings(const json::Value& value) {
  return std::all_of(value.begin(), value.end(), [](const json::Value& v) { return v.is_string(); });
}

// A draft: an object of strings whose names are all among `names`.
bool draft(const json::Value& value, std::initializer_list<std::string_view> names) {
  // Names may be missing but not added: {} and {"from": "1"} pass for a window, while {"from": 1}
  // fails because drafts hold text, not numbers.
  if (!value.is_object()) return false;
  for (const auto& [name, text] : value.items()) {
    if (!text.is_string() || std::find(names.begin(), names.end(), name) == names.end()) return false;
  }
  return true;
}

// Settles the shape only, so an unknown lens name or reversed bounds still pass here and are left
// to `holds`.
bool reads(Form form, const json::Value& value) {
  if (value.is_null()) return true;
  switch (form) {
    case Form::Text: return value.is_string();
    case Form::Flag: return value.is_boolean();
    case Form::Number: return value.is_number();
    case Form::Window:
    case Form::Sum: return draft(value, {"from", "count"});
    case Form::Formula: return draft(value, {"claim", "candidate", "scope", "from", "count"});
    // The parsed selection is discarded; only whether it parses matters.
    case Form::Selection: return json::from_value<guides::SequenceSelection>(value).has_value();
    case Form::Bounds:
      return value.is_array() && value.size() == 4 &&
             std::all_of(value.begin(), value.end(), [](const json::Value& v) { return v.is_number(); });
    case Form::Parameters: return value.is_object() && all_strings(value);
    case Form::Names: return value.is_array() && all_strings(value);
  }
  return false;
}

// `value` must already be known to be a string, which `reads` establishes for the members that
// come here.
bool among(const json::Value& value, std::span<const std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), value.get_ref<const std::string&>()) != choices.end();
}

// The checks of a member that reads; null passes.
bool holds(std::string_view name, const json::Value& value) {
  if (value.is_null()) return true;
  if (name == "lens") return among(value, kLenses);
  if (name == "comparisonView") return among(value, kComparisons);
  // Both pairs must strictly increase: [0, 10, -1, 1] holds, while [0, 0, -1, 1] is refused
  // because 0 < 0 is false.
  if (name == "bounds") {
    const double b[] = {value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
    return std::all_of(std::begin(b), std::end(b), [](double v) { return std::isfinite(v); }) && b[0] < b[1] &&
           b[2] < b[3];
  }
  if (name == "scrollTop") {
    const double offset = value.get<double>();
    return std::isfinite(offset) && offset >= 0;  // -0 >= 0 holds
  }
  // Counts entries, not distinct names, so a repeated name uses up one of the three places.
  if (name == "comparisonItems") return value.size() <= kMostComparisonItems;
  return true;
}

// Matches the exact name; null tells `validate_view` that the key is unknown, which makes the
// whole patch unreadable.
const Member* named(std::string_view name) {
  const auto found = std::find_if(std::begin(kMembers), std::end(kMembers), [&](const Member& m) { return m.name == name; });
  return found == std::end(kMembers) ? nullptr : found;
}

// The write is an upsert on the notebook id, which keeps one row per notebook. The draft bound of
// 32,768 is 32 × 1,024 and has to agree with the 32 KiB named in the messages.
constexpr topic_view::Topic kTopic{
    .write = "INSERT INTO sequence_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data",
    .view = view,
    .validate = validate_view,
    .belongs = lumaro::foundation::sequences::is_sequence,
    .draft_bound = 32'768,
    .review_too_large = "Keep the review draft within 32 KiB.",
    .item_too_large = "Keep each sequence view draft within 32 KiB.",
    .no_document = "Choose an accepted sequence.",
    .not_active = "Choose an active sequence.",
    .wrong_item = "Choose a sequence item.",
    .not_a_patch = "Supply a view patch.",
    .state_too_large = "The sequence view state exceeds 512 KiB.",
};

}  // namespace

app::Status validate_view(const json::Value& patch) {
  // Every member is read before any is checked: an unreadable patch is
  // unreadable whatever else it holds.
  if (patch.is_object()) {
    for (const auto& [name, value] : patch.items()) {
      const Member* member = named(name);
      if (member == nullptr || !reads(member->form, value)) return std::unexpected(unreadable());
    }
    // With {"lens": "other", "extra": 1} the first loop has already answered "invalid_data" for
    // the unknown key, so the bad lens is not reported.
    for (const auto& [name, value] : patch.items()) {
      if (!holds(name, value)) return std::unexpected(view_state::refused("Choose a valid sequence view and plot bounds."));
    }
    return {};
  }
  // Positions stand in for names, so all twelve must be present, with null for an absent one;
  // index 5, for instance, is read as `bounds`.
  if (!patch.is_array() || patch.size() != std::size(kMembers)) return std::unexpected(unreadable());
  for (std::size_t i = 0; i < std::size(kMembers); ++i) {
    if (!reads(kMembers[i].form, patch[i])) return std::unexpected(unreadable());
  }
  for (std::size_t i = 0; i < std::size(kMembers); ++i) {
    if (!holds(kMembers[i].name, patch[i])) return std::unexpected(view_state::refused("Choose a valid sequence view and plot bounds."));
  }
  return {};
}

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload) {
  return topic_view::set_view(connection, notebook_id, payload, kTopic);
}

}  // namespace lumaro::store::sequences
