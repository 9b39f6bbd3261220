// The sequence context tables of the notebook database (schema step 10).
//
// Sequence context versions are immutable rows; the sequence view state is one
// row per notebook. The step creates both tables and the context index and
// records version 10 in one IMMEDIATE transaction, once: from version 10 on it
// runs nothing.
#pragma once

#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::sequences {

// Schema step 10; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's sequence topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Checks an item view patch: an object of at most the twelve view members
// (or an array of their twelve values in order), null counting as absent. A
// patch that does not read as one is "invalid_data"; one whose lens, bounds,
// scroll offset or comparison do not hold is "invalid_request". Reads no store.
app::Status validate_view(const json::Value& patch);

// Saves a "set_sequence_view" payload (`generation`, and optionally `reviewDraft` and an
// `itemView` for the sequence item `itemId` of the current document) inside
// the command's transaction. A payload not newer than the stored view is
// dropped and still succeeds.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload);

// The document's sequence items after an edit of its sources or of the shared
// groups, inside the notebook command's transaction (the caller then writes
// the new document version): linked sequences follow the group versions the
// document now lists, and those whose group left it are marked
// "missing_dependency"; new item and context versions are written and
// `document` lists them. A document without a sequence item is left as it is
// without another read. Answers whether an item got a new version.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document);

// Writes sequence context versions, each as its compact text; a context of
// another notebook or one over 256 KiB is refused.
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::sequences::SequenceContext>& contexts);

}  // namespace lumaro::store::sequences
