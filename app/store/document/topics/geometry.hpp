// The geometry construction tables of the notebook database (schema step 9).
//
// Construction versions are immutable rows found by id together with their
// notebook; the geometry view state is one row per notebook. The step creates
// both tables and the construction index and records version 9 in one
// IMMEDIATE transaction, once: from version 9 on it runs nothing.
//
// The geometry view state is the screen's JSON object: `generation` (raised by
// every patch applied; an older patch is dropped), `selection` (null, or the
// selected "constructionId" and "objectId" plus whatever else the screen keeps
// there) and nine drafts and display settings of at most 32 KiB of JSON text
// each.
#pragma once

#include <string_view>

#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::geometry {

// Schema step 9; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's geometry view state as stored; {"generation": 0, "selection":
// null} when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Merges a patch into the geometry view state and stores it. A non-negative
// integer "generation" not above the stored one drops the whole patch (success,
// nothing written). A non-null "selection" must name a construction of the
// current document and, when "objectId" is a text, a member of that
// construction's version ("invalid_request" otherwise; a stored version missing
// for the notebook: "not_found"). Runs in the caller's transaction; a refusal
// writes nothing. Answers whether the patch was written or dropped.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch);

}  // namespace lumaro::store::geometry
