// The probability investigation tables of the notebook database (schema step
// 13) and the recovery of trial runs at opening.
//
// Context versions are immutable rows; the view state is one row per notebook;
// a trial run is one row whose id is its request's id, unique per notebook and
// request. No trial runner survives the process, so every opening closes the
// runs still 'pending' as 'interrupted' with the reason "appStopped", together
// with their requests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {
class Store;
}
namespace lumaro::store::foundation {
class SourceCheck;
}

namespace lumaro::store::probability {

// Schema step 13; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// Closes every pending trial run and its request as interrupted, in one
// transaction. A run whose stored record does not read is left as it is: it
// cannot be rewritten faithfully, and failing on it would fail every opening.
// Called by the store's opening after the last schema step.
app::Status recover(base::Connection& connection);

// The notebook's probability topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Checks an item view patch key by key, in ascending byte order of the keys;
// the first refused key decides the error. Reads no store.
app::Status validate_view(const json::Value& patch);

// Saves a "set_probability_view" payload (`generation`, and optionally
// `reviewDraft` and an `itemView` for the probability item `itemId` of the
// current document) inside the command's transaction, as the other topics'
// views (counting.hpp). A payload not newer than the stored view is dropped
// and still succeeds.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload);

// ---- saved trial runs ----
//
// A saved run is the JSON record its row keeps: {"contextId", "continueRunId",
// "id", "itemRef", "notebookId", "recipe", "requestId", "sampler", "status",
// "version"}, with "result" once the runner has finished it and
// "terminalReason" when an opening closed it. These readers are the public way
// to a notebook's runs (the data investigations turn one into a table).

// The run of this notebook with this id; none when the notebook has none of
// that id. A row whose record does not read is "invalid_data".
app::Result<std::optional<json::Value>> find_run(base::Connection& connection, std::string_view notebook_id,
                                                 std::string_view run_id);
// Like find_run, but a missing run is "not_found".
app::Result<json::Value> load_run(base::Connection& connection, std::string_view notebook_id, std::string_view run_id);
// Every run of the notebook, oldest first.
app::Result<std::vector<json::Value>> list_runs(base::Connection& connection, std::string_view notebook_id);

// Admits a "start_probability_trials" command inside its transaction: checks
// the request id, the captured item and its own context, the recipe and a
// continuation, then writes the pending request row and the pending run
// record. Answers the run id (the request id).
app::Result<std::string> admit(base::Connection& connection, std::string_view notebook_id, const json::Value& payload);

// Writes a runner's terminal record into a pending run and closes its request
// with the same status; a run that is no longer pending is answered unchanged.
// A commit the disk refused is settled by what the store holds
// (Store::commit_settled).
app::Result<json::Value> finish_run(Store& store, std::string_view notebook_id, std::string_view run_id,
                                    const json::Value& result);

// The document's probability items after an edit of their sources or of the
// shared groups, inside the notebook command's transaction, as the other
// topics' (counting.hpp says how).
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document);
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id,
                                   lumaro::foundation::Item& item, foundation::SourceCheck& sources);

// Writes probability context versions, each as its compact text; a context of
// another notebook or one over 256 KiB is refused.
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::probability::ProbabilityContext>& contexts);

}  // namespace lumaro::store::probability
