// The guide tables of the notebook database (schema version 5).
//
// Four tables keep what guides leave behind: the attempts of a guide (one per
// tutor request that ran one), each notebook's position in its guide, the
// question context chosen for each question draft version and the guide
// context of tutor messages. Rows are written by the guide commands and read by
// the guide views; this file only creates the tables.
//
// The step runs once: from version 5 on it runs nothing, even when one of its
// tables has gone missing. Every statement says IF NOT EXISTS, so a table made
// by hand before the step does not stop it; a failing statement rolls the
// whole step back, version included.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::guides {

// Schema step 5; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::guides
