// The page-marking tables of the notebook database (schema step 15).
//
// The step creates page_markings and page_marking_heads whenever either is
// missing, and records 15 when the version is below it, in one IMMEDIATE
// transaction; a store at 15 or above with both tables is left untouched. A
// failed script is left for the opening to discard with the connection, so
// its version is never written.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::marking {

// Schema step 15; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::marking
