// The small helpers every edit preparer shares: where an edit's document
// starts, new item versions made from a line and the learner's choice for it,
// the exact item version a payload names, required text members, fresh ids,
// and the limit on a document's working steps with the filing of a new one.
//
// A line is a JSON object {"text", "scopeId", "sources"} (with
// "previousContext" when it replaces an earlier version); a choice is the
// learner's JSON object {"mode", "text", "domain", "targetSymbolId",
// "givenValues", "evaluationArgument", "assumptions"}, every member optional.
//
// All of these are pure functions of their inputs apart from the random ids
// they draw; they never touch the store.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::foundation {

// The edit's payload: the arguments' "payload", null without one.
const json::Value& payload_of(const json::Value& arguments);

// A fresh record id: a random UUID version 4, hyphenated lower case.
std::string id();

// The text member `key` of `payload`; anything else (no object, no member, not
// a text): "invalid_request" "Missing <key>.".
app::Result<std::string_view> value(const json::Value& payload, std::string_view key);

// {"family": {"id": "scalar-v1", "version": 1}, "payload": <the item>}.
json::Value scalar_meaning(const scalar::Interpretation& interpretation);

// The item version the payload's "item" {"itemId", "versionId"} names, among
// the snapshot's items ("stale_item" when none); when the payload has a member
// "contextVersionId" it must name that item's context ("stale_context").
app::Result<const Item*> item_for(const Snapshot& snapshot, const json::Value& payload);

// The snapshot's context that the item names; "invalid_request" "The
// mathematical context is unavailable." when it names none or that one is
// missing.
app::Result<const Context*> context(const Snapshot& snapshot, const Item& item);

struct NewItem {
  Item item;
  std::optional<Context> context;  // only when the item got a meaning
};

// A new line: fresh version id and item id, no parent, "createdAt" empty. With
// the mode "keepText" the item keeps its text without a meaning (and with the
// reading's failure as its diagnostic); otherwise the text must read, and the
// item gets its meaning and a new context. With a notation row the text is
// read as typed in that row (see typed.hpp); the item keeps it as typed.
app::Result<NewItem> new_item(std::string_view notebook_id, const json::Value& line, const json::Value& choice,
                              const notation::Notation* row = nullptr);

// The document an edit starts from: a copy of the current one, or a notebook's
// first document, whose first item is the notebook's current typed
// mathematics when it has some (the new item, its context and the draft it
// came from are added to `prepared`).
app::Result<Document> materialize(const Snapshot& snapshot, Prepared& prepared);

// A document version lists at most this many working steps, whichever
// foundation files them.
inline constexpr std::size_t MAX_WORKING_STEPS = 100;

// The refusal of a document past its limits: "document_limit" "Keep at most
// 100 active items and 100 working steps; history and drafts remain saved.".
model::AppError document_limit();

// `refused` when `document` would list more than MAX_WORKING_STEPS working
// steps with `more` steps added to it: 1 before filing one step, 0 to check
// an edited document. The limit is one, but each foundation answers it in its
// own words (the edit pipeline with document_limit()).
app::Status step_limit(const Document& document, std::size_t more, model::AppError refused);

// Files `step`, which its foundation has filled with its premises,
// conclusion, context, relation, rule and topic part, backed by `evidence`:
// the evidence record gets a fresh "id" and the snapshot's notebook as
// "notebookId", then the step a fresh id of its own, the notebook, the
// payload's "explanation" when it is a text, and the evidence id as its one
// evidence. The step's id joins the document's working steps; the step and
// its evidence join the prepared change.
void file_step(const Snapshot& snapshot, const json::Value& payload, Step step, json::Value evidence,
               Document& document, Prepared& prepared);

}  // namespace lumaro::foundation
