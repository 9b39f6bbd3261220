/*
 * Brings the notebook database to schema version 12 and reads and saves the one counting view
 * state of each notebook. Saving is driven by constants: set_view hands the shared topic_view code
 * a topic that carries the write statement, the reader, the patch check, the item test, the draft
 * bound and the refusal messages. The patch check works from a second table, which gives each
 * accepted field a rule, a message and, for choices, the permitted words. Nothing is held in
 * memory between calls.
 */
#include "app/store/document/topics/counting.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/model/question_context.hpp"
#include "app/store/document/topics/topic_view.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/record.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::counting {
namespace {

// The script sets user_version with its own literal 12, so the two numbers have to change
// together.
constexpr std::uint32_t kVersion = 12;

// Plain CREATE statements: below version 12 none of these tables may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE counting_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX counting_contexts_book ON counting_contexts(notebook_id); CREATE "
    "TABLE counting_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA "
    "user_version=12; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM counting_view_state WHERE notebook_id=?1", notebook_id);
}


namespace {

using topic_view::Key;
using topic_view::Rule;

constexpr std::string_view kLenses[] = {"model", "working", "outcomes", "reasoning", "connections"};
constexpr std::string_view kComparisons[] = {"working", "reasoning"};
constexpr std::string_view kOutcomeModes[] = {"groups", "table", "tree"};
constexpr std::string_view kBounded = "Use a bounded selection.";

// In ascending byte order of their names, the order a patch is checked in.
constexpr Key kKeys[] = {
    {"calculations", Rule::Calculations, "Retain at most four calculation requests."},
    {"claimDraft", Rule::Draft, ""},
    {"compare", Rule::Flag, "Choose a comparison state."},
    {"comparisonView", Rule::Choice, "Compare with Reasoning or Working.", kComparisons},
    {"groupRank", Rule::Bounded, kBounded},
    {"inputs", Rule::Inputs, "Supply selected input IDs."},
    {"lens", Rule::Choice, "Choose a Counting view.", kLenses},
    {"memberOffset", Rule::Bounded, kBounded},
    {"nodeId", Rule::Bounded, kBounded},
    {"offset", Rule::Bounded, kBounded},
    {"operationDraft", Rule::Draft, ""},
    {"outcomeMode", Rule::Choice, "Choose an outcome view.", kOutcomeModes},
    {"prefix", Rule::Prefix, "Choose a bounded prefix."},
    {"scrollTop", Rule::ScrollTop, "Choose a valid scroll offset."},
    {"selection", Rule::Selection, ""},
    {"valueDraft", Rule::Draft, ""},
};

// Only whether the value converts to a CountingSelection counts; the converted selection itself is
// discarded.
bool reads_as_selection(const json::Value& value) {
  return json::from_value<::lumaro::guides::CountingSelection>(value).has_value();
}

// The bound 32'768 is 32 * 1024, the 32 KiB named in the messages of kTopic. That topic repeats
// the number as draft_bound, so a new limit touches both constants and the texts.
constexpr topic_view::Keys kPatch{kKeys, "Supply a Counting view patch.", "Unknown Counting view field.", 32'768,
                                  reads_as_selection};

// Designated initialisers must follow the order in which Topic declares its fields. The write
// statement replaces the whole data column on conflict, so the text bound to ?2 has to be the
// complete state and not just the patch.
constexpr topic_view::Topic kTopic{
    .write = "INSERT INTO counting_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data",
    .view = view,
    .validate = validate_view,
    .belongs = lumaro::foundation::counting::is_counting,
    .draft_bound = 32'768,
    .review_too_large = "Keep the review draft within 32 KiB.",
    .item_too_large = "Keep each counting view draft within 32 KiB.",
    .no_document = "Choose an accepted counting.",
    .not_active = "Choose an active counting.",
    .wrong_item = "Choose a Counting item.",
    .not_a_patch = "Supply a Counting view patch.",
    .state_too_large = "The counting view state exceeds 512 KiB.",
};

}  // namespace

// Defined after kTopic, which already refers to it; the declaration from the header makes that
// possible.
app::Status validate_view(const json::Value& patch) { return topic_view::check_keys(patch, kPatch); }

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload) {
  return topic_view::set_view(connection, notebook_id, payload, kTopic);
}

}  // namespace lumaro::store::counting
