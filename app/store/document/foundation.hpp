// The mathematical document tables of the notebook database (schema step 6).
//
// Document, item, context, step, evidence and review-batch versions are written
// once under their own id and never changed; only the document head and the
// math view state hold one mutable row per notebook. The step creates the eight
// tables and two indexes and records version 6 in one IMMEDIATE transaction,
// once: from version 6 on it runs nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// Schema step 6; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// Makes a stored document version the notebook's current one, or leaves the
// notebook without a document when none is given. A version that is not a
// document of this notebook: "not_found". Runs in the caller's transaction.
app::Status select(base::Connection& connection, std::string_view notebook_id,
                   const std::optional<std::string>& document_id);

}  // namespace lumaro::store::foundation
