// The sequence context tables of the notebook database (schema step 10).
//
// Sequence context versions are immutable rows; the sequence view state is one
// row per notebook. The step creates both tables and the context index and
// records version 10 in one IMMEDIATE transaction, once: from version 10 on it
// runs nothing.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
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

}  // namespace lumaro::store::sequences
