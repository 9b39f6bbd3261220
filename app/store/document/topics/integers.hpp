// The integer investigation tables of the notebook database (schema step 11).
//
// Integer context versions are immutable rows; the integer view state is one row
// per notebook. The step creates both tables and the context index and records
// version 11 in one IMMEDIATE transaction, once: from version 11 on it runs
// nothing. Its tables are created without IF NOT EXISTS, so a store that holds
// one of them below version 11 fails the step rather than passing it silently.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::integers {

// Schema step 11; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's integer topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

}  // namespace lumaro::store::integers
