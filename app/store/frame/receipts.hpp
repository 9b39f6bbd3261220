// Receipts of applied commands and the replay of a command sent again.
//
// Every applied command leaves one row in `commands`: its identifier, its
// notebook, the hash of its kind and arguments, and its answer. The answer is
// kept as a receipt: the large parts of its change set (image assets, the
// page review state, the source revision and its added strokes, draft
// versions, the mathematics revision and its computed result) are replaced by
// the identifiers of the immutable versions they came from, so that the table
// grows by a small row per command and the receipt together with those tables
// always gives back the same answer. A receipt says so with "_receiptVersion":
// 2; any other stored answer is given back as it was stored (an older form may
// carry "_strokeCutoff").
//
// A command identifier is applied at most once: the same identifier with the
// same content answers the stored answer again, with other content
// "command_conflict".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

namespace v3 {

// The receipt of a full answer (a new value; the answer is unchanged).
// A change set whose "source" carries no "addedStrokes" array:
// "invalid_request", "Missing stroke patch.". A change set member that should
// be an object and is not: "invalid_data".
app::Result<json::Value> compact(const json::Value& result);

// The text of `compact(result)`, for storing. The document projection a
// change set carries goes into the receipt as it is and grows with the
// document, so it is lent to the receipt for the write instead of copied:
// `result` is the same again when this returns, whatever the outcome.
app::Result<std::string> compact_text(json::Value& result);

}  // namespace v3

// None when the command identifier of `arguments` was never applied; else the
// full answer of its application, expanded again from its receipt.
app::Result<std::optional<json::Value>> replay(base::Connection& connection, std::string_view kind,
                                               const json::Value& arguments);

// Whether the command of this identifier and content is stored: what tells a
// command's commit that the disk refused apart from one that is in the store
// all the same (Store::commit_settled).
app::Result<bool> command_stored(base::Connection& connection, std::string_view command_id,
                                 std::string_view payload_hash);

}  // namespace lumaro::store
