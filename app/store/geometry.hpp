// The geometry construction tables of the notebook database (schema step 9).
//
// Construction versions are immutable rows found by id together with their
// notebook; the geometry view state is one row per notebook. The step creates
// both tables and the construction index and records version 9 in one
// IMMEDIATE transaction, once: from version 9 on it runs nothing.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::geometry {

// Schema step 9; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::geometry
