// The page-marking tables of the notebook database (schema step 15).
//
// The step decides by the stored version alone: below 15 it creates
// page_markings and page_marking_heads and records 15 in one IMMEDIATE
// transaction; at 15 or above it writes nothing, even when the tables are
// missing. A failed script is left for the opening to discard with the
// connection, so its version is never written.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::marking {

// Schema step 15; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::marking
