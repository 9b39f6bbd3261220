// The integer investigation tables of the notebook database (schema step 11).
//
// Integer context versions are immutable rows; the integer view state is one row
// per notebook. The step creates both tables and the context index and records
// version 11 in one IMMEDIATE transaction, once: from version 11 on it runs
// nothing. Its tables are created without IF NOT EXISTS, so a store that holds
// one of them below version 11 fails the step rather than passing it silently.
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

namespace lumaro::store::foundation {
class SourceCheck;
}

// The same entry points as every topic investigation's tables declare, under
// this topic's name: each forwards to the one reconciliation and view state of
// the topics (topic_reconcile.cpp, view_state.hpp) with this topic's tables.
namespace lumaro::store::integers {

// Schema step 11; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's integer topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Checks an item view patch key by key, in ascending byte order of the keys;
// the first refused key decides the error. Reads no store.
app::Status validate_view(const json::Value& patch);

// Saves a "set_integer_view" payload (`generation`, and optionally `reviewDraft` and an
// `itemView` for the Numbers item `itemId` of the current document) inside
// the command's transaction. A payload not newer than the stored view is
// dropped and still succeeds.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload);

// The document's Numbers items after an edit of their sources or of the
// shared groups, inside the notebook command's transaction (the caller then
// writes the new document version).
//
// `reconcile` rebinds the topic's items of `document` to the group versions
// the document now lists, and marks those whose group left it
// "missing_dependency": new item and context versions are written and
// `document` lists them. A document without an item of the topic is left as
// it is without another read. Answers whether an item got a new version.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document);

// `reconcile_values` clears each input of the item's context whose sources
// are all gone (a non-empty list of which none stands): the input becomes a
// local one without a value and without sources. When one was cleared, a new
// context version and a new item version pointing at it are written (context
// first) and `item` becomes the new version. An item of another topic is left
// alone. Answers whether the item got a new version.
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id,
                                   lumaro::foundation::Item& item, foundation::SourceCheck& sources);

// Writes topic context versions, each as its compact text; a context of
// another notebook or one over 256 KiB is refused.
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::integers::IntegerContext>& contexts);

}  // namespace lumaro::store::integers
