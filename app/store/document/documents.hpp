// What the notebook's command frame and view need of the notebook's
// mathematical document: its head, its projection for the page, and bringing
// it into line with the notebook's sources after ink or pages change.
//
// A notebook without a document (no head, or a head naming none) projects as
// null and has nothing to reconcile. A notebook with one projects as its
// document, the first 50 of its lines in summary, the math view state and the
// selected line; the topic parts of the projection belong to the topics'
// stores, so a document that already lists topic records (constructions,
// algebra groups and systems, proofs) is refused with "unknown_command" until
// they can answer for them, rather than shown without them. Bringing a
// document into line with changed ink or pages is in reconcile.cpp.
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

// After ink or pages changed (`cleared` after clear_thought): drops the lines
// whose sources are all gone, marks those that lost some for review, drops the
// given values read from vanished sources, and makes a new document version
// current when anything changed. Runs in the command's transaction; nothing
// happens without a current document.
app::Status reconcile(base::Connection& connection, std::string_view notebook_id, bool cleared);

}  // namespace lumaro::store::foundation
