// The notation of each notebook (schema version 16).
//
// A notebook shows its mathematics in the notation of one row of the notation
// table, kept as that row's language code in the column `notation` of
// `notebooks`. The code is chosen once, when the notebook is created, and never
// changes; notebooks older than the column hold the default "pt", the row the
// content is written in. A code is only ever stored after it was matched
// against the table, so every stored code names a row.
#pragma once

#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::notation {

// Schema step 16: adds the column unless it is there already and records
// version 16, in one IMMEDIATE transaction. From version 16 on it runs nothing.
app::Status migrate(base::Connection& connection);

// The code a notebook-creating command asks for: its payload's "notation" when
// that is a text naming a row exactly (case counts), else "pt". Never fails.
std::string asked(const json::Value& payload);

// The stored code of a notebook; a notebook that does not exist: "not_found",
// "This notebook is unavailable.".
app::Result<std::string> of(base::Connection& connection, std::string_view notebook_id);

}  // namespace lumaro::store::notation
