// The logic proof tables of the notebook database (schema step 7).
//
// Proof versions, stored checks and saved models are immutable rows; the logic
// view state is one row per notebook. Logic contexts live in math_contexts, not
// here. The step creates the four tables and three indexes and records version
// 7 in one IMMEDIATE transaction, once: from version 7 on it runs nothing.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::logic {

// Schema step 7; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::logic
