// Branching a construction: a fresh copy of the current version of one
// construction, with the function items of its group and every construction,
// group, item and context these depend on, in which every reference between
// the copies points at a copy. Nothing existing changes: the result is a new
// document version holding the sources and their copies side by side, each
// copy linked to the version it was made from ("branchOf").
//
// Each collected group gets a new version through the connected-algebra edit
// "branch_algebra_scope"; its symbols are paired with the old ones by name and
// its members by position. Constructions, geometry items and function items are
// then copied with fresh ids: parameters become <new constructionId>:parameter:
// <name>, function arguments <new itemId>:argument:<name>, constructors,
// bodies, function calls and measurements are redirected through the maps of
// old to new ids. The document may hold at most eight constructions and eight
// groups afterwards.
#pragma once

#include <functional>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry::branch {

// The connected-algebra preparation of one edit ({"payload": ...}) on a
// snapshot of its own.
using GroupEdit = std::function<app::Result<Prepared>(std::string_view action, const json::Value& request,
                                                      Snapshot snapshot)>;

// The payload: {"baseDocumentId", "constructionRef", "title"}. The result's
// geometry selection is {"constructionId", "objectId"} of the branched copy.
app::Result<Prepared> branch(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                             const GroupEdit& group_edit);

}  // namespace lumaro::foundation::geometry::branch
