// The data investigation tables of the notebook database (schema step 14).
//
// Originals, their chunks, uploads, dataset versions, row chunks, dataset
// contexts and source dependencies are rows keyed by id and owned by a
// notebook; the data view state is one row per notebook. The step creates the
// eight tables and seven indexes and records version 14 in one IMMEDIATE
// transaction, once: from version 14 on it runs nothing.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::data {

// Schema step 14; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's data topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

}  // namespace lumaro::store::data
