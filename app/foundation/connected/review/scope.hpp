// Accepting a group: up to 32 lines of the notebook (or the lines of a
// reviewed source) brought into a new group or into a new version of an
// existing one, each line with the role the learner chose for it.
//
// Payload: "scope" (the current group version to change; absent or null for a
// new group), "title", "items" (1 to 32 item references) or "batchId" (the
// current review batch), "choices" (one per line: "mode" one of
// "acceptMeaning" (the default), "definition", "given", "retainDraft",
// "keepText"; "text"; "replaceItem"; "symbols" {name: one Latin letter};
// "replaceGiven"), and "domain", "givenValues", "assumptions" for the context.
//
// Every accepted proposal makes exactly one new group version and one new
// context version; member lines get new item versions, a line that replaces an
// item keeping that item's itemId.
#pragma once

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::connected::review {

inline constexpr std::size_t kMaxAcceptedItems = 32;

struct ScopeProposal {
  // The new member items in line order, the sources of every line read, and
  // the last member line as the item to select.
  Prepared prepared;
  Scope scope;
  Context context;
  // {"graph", "items": one record per line}.
  json::Value review;
};

app::Result<ScopeProposal> prepare_scope(const Snapshot& snapshot, const json::Value& payload);

// The review object with "baseDocumentId", "context", "mappingRequiresConfirmation"
// (always true), "proposal" (the payload unchanged) and "scope" added.
app::Result<json::Value> review_scope(const Snapshot& snapshot, const json::Value& payload);

}  // namespace lumaro::foundation::connected::review
