// The mathematical document tables of the notebook database (schema step 6).
//
// Document, item, context, step, evidence and review-batch versions are written
// once under their own id and never changed; only the document head and the
// math view state hold one mutable row per notebook. The step creates the eight
// tables and two indexes and records version 6 in one IMMEDIATE transaction,
// once: from version 6 on it runs nothing.
#pragma once

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// Schema step 6; called by the store's opening only.
app::Status migrate(base::Connection& connection);

}  // namespace lumaro::store::foundation
