// The algebra group and system tables of the notebook database (schema step 8).
//
// Group (scope) and system versions are immutable rows; the algebra view state
// is one row per notebook. The step creates the three tables and two indexes
// and records version 8 in one IMMEDIATE transaction, once: from version 8 on
// it runs nothing.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::connected {

// Schema step 8; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::connected
