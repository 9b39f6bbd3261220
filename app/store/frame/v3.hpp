// Schema version 3 of the notebook database: the version and head tables.
//
// Version 3 gives each notebook saved versions of its expression draft and its
// question draft with a current head for each, an undo history of notebook
// actions with an editing head, the origin of every accepted math revision, a
// cache of computed results, the size of its paper, the context of tutor
// requests and the metadata of messages.
//
// Invariants the rest of the store relies on once version 3 is recorded:
//  - every notebook has a current draft version, a current question draft
//    version, an editing head and a paper extent (a new notebook gets them in
//    the transaction that creates it, through `initialize`);
//  - every math revision has an input origin.
// The step runs as one IMMEDIATE transaction: either all of it stays, version
// included, or none of it does. Every write checks for the row it would make,
// so running it again only fills what is missing.
//
// Stores written before version 3 may hold records this build can no longer
// read. Such a record must not stop every later opening of the store, so the
// step never fails on one: a math revision that does not read gets the origin
// of a revision whose source can no longer be traced, a draft text that does
// not read starts the notebook with an empty draft, and strokes that are not
// JSON are left out when the paper is measured.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/base/error.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
struct Row;
}  // namespace lumaro::base

namespace lumaro::store::v3 {

// Schema step 3; the opening runs it only for a store read below version 3.
// Begins, commits or rolls back its own transaction.
app::Status migrate(base::Connection& connection);

// Gives one notebook what version 3 expects of it, leaving whatever it already
// has: a first draft version (its text from the notebook's pre-version-3 draft
// when there was one; its origin "legacy-unattributed" when `by_schema_step`,
// else "typed"), an empty question draft version, an editing head and a paper
// extent large enough for its strokes (at least 300 by 280). Runs inside the
// caller's transaction and opens none.
app::Status initialize(base::Connection& connection, std::string_view notebook_id, bool by_schema_step);

// Reads columns 0 and 1 as texts (a message's id and its stored text, say),
// failing with "no column {i}" on a row that is too short and with the cell's
// read failure otherwise.
base::Result<std::pair<std::string, std::string>> two_texts(const base::Row& row);

// Adds the notebook's version-3 records to its export object (members of the
// same name are replaced): "draftVersions", "questionDraftVersions" and
// "actions" in insertion order, "mathInputOrigins", "currentDraft",
// "currentQuestionDraft", "editing", "actionHead", "redoFrames",
// "paperExtent", "mathResults", "requests", "tutorContexts" and
// "messageMetadata". Stored texts are placed as JSON values. Reads only; on
// the first failure the members already set stay and the failure is answered.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out);

}  // namespace lumaro::store::v3
