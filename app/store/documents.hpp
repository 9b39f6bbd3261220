// What the notebook's command frame and view need of the notebook's
// mathematical document: its head, its projection for the page, and bringing
// it into line with the notebook's sources after ink or pages change.
//
// A notebook without a document (no head, or a head naming none) projects as
// null and has nothing to reconcile. The document's own records, and so the
// projection and reconciliation of a notebook that has one, belong to the
// document store; until it answers for them, both refuse such a notebook with
// "unknown_command" rather than show or keep a document they cannot read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// The document the notebook's head names, none without one.
app::Result<std::optional<std::string>> head(base::Connection& connection, std::string_view notebook_id);

// The page's picture of the current document, null without one.
app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id);

// After ink or pages changed (`cleared` after clear_thought).
app::Status reconcile(base::Connection& connection, std::string_view notebook_id, bool cleared);

}  // namespace lumaro::store::foundation
