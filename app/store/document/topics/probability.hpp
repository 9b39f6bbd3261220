// The probability investigation tables of the notebook database (schema step
// 13) and the recovery of trial runs at opening.
//
// Context versions are immutable rows; the view state is one row per notebook;
// a trial run is one row whose id is its request's id, unique per notebook and
// request. No trial runner survives the process, so every opening closes the
// runs still 'pending' as 'interrupted' with the reason "appStopped", together
// with their requests.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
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

}  // namespace lumaro::store::probability
