// Captured views: everything a computation on one real-function item or one
// construction version depends on, as one JSON object that can be stored and
// later read back into a snapshot holding exactly those records.
//
// `capture` collects the item or construction, its shared group with the
// group's context, the members of the construction and of the group, and the
// closure of item, construction and group versions (and their contexts)
// reachable from them through measurements, function references, members and
// group references; one budget unit per reference walked. The view's keys:
// "construction", "constructions", "context", "contextVersionId", "contexts",
// "documentId", "item", "items", "members", "request", "scope", "scopes",
// "sourceRevisionId".
//
// `restore` rebuilds a snapshot from "items", "scopes", "constructions" and
// "contexts" alone: every restored record is current in a document of its own
// (the captured "documentId", or "captured"), with the captured group's
// notebook, no working steps and no other topic's records.
#pragma once

#include <optional>
#include <string>

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry::operations {

// A payload with "item" (not null) captures that function item; any other
// captures the construction it names ("constructionRef", or the payload itself).
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

// What `capture` reads of `payload`, as text: two payloads with equal texts
// capture equal views of one snapshot. None when the capture would read the
// payload itself as the construction's reference (neither "item" nor
// "constructionRef" in it), or when the text cannot be written.
std::optional<std::string> capture_members(const json::Value& payload);

app::Result<Snapshot> restore(const json::Value& view);

}  // namespace lumaro::foundation::geometry::operations
