// The algebra group and system tables of the notebook database (schema step 8).
//
// Group (scope) and system versions are immutable rows; the algebra view state
// is one row per notebook. The step creates the three tables and two indexes
// and records version 8 in one IMMEDIATE transaction, once: from version 8 on
// it runs nothing.
//
// The algebra view state is the panel's JSON object: `generation` (raised by
// every patch applied; an older patch is dropped), `selection` (null, or the
// selected group by "scopeId" with an optional member line "itemId" and system
// "systemId", plus whatever else the panel keeps there) and the panel's drafts
// and layout ("reviewDraft", "systemDraft", "operationDraft", "lens",
// "scrollTop", each at most 32 KiB of JSON text).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/foundation/document.hpp"
#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::foundation {
struct Document;
struct Snapshot;
namespace connected {
struct ConnectedPrepared;
struct System;
}
}

namespace lumaro::store::foundation {
class SourceCheck;
}

namespace lumaro::store::connected {

// The two kinds of algebra record version, each in its own table.
enum class Record : std::uint8_t { Scope, System };

// Stores one group (scope) or system version as compact JSON text under its
// id; a text over 262,144 bytes fails with "result_limit" before any write.
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, Record kind,
                   const json::Value& record);

// The algebra groups' share of the document's reconciliation, on the document
// being built (its "items" already the reconciled list). With `cleared` the
// groups and systems leave it. Otherwise every group follows its member lines
// to their new versions (a member whose line left the document leaves the
// group), drops the given values of its context read from vanished sources,
// and gets a new version when either changed; each system of that group
// version gets a new version too. Answers whether the document changed.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document, bool cleared, foundation::SourceCheck& sources);

// Stores the new group versions, then the new system versions, of one commit,
// each stamped with one commit time read from the database clock, and then
// selects the part's algebra view selection, if it has one.
app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::connected::ConnectedPrepared& part);

// Brings one stored group version into the snapshot with its context and its
// member lines, each checked against the reference that led to it; a version
// already there is left alone. Records of other notebooks are "not_found".
app::Status load_scope(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                       const lumaro::foundation::ScopeRef& reference);
// One stored system version with its group version.
app::Status load_system(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                        const lumaro::foundation::SystemRef& reference);
// Every group and system the snapshot's document lists, then the group the
// payload's "scope" object names and the system its "system" names.
app::Status augment(base::Connection& connection, lumaro::foundation::Snapshot& snapshot, const json::Value& payload);
// The two halves of `augment`, in its order: what the document lists, then
// what the payload names.
app::Status augment_listed(base::Connection& connection, lumaro::foundation::Snapshot& snapshot);
app::Status augment_named(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                          const json::Value& payload);

// The facts of a tutor question about a group or a system: {"closure",
// "context", "inputs", "requested", "scope"}. `selection` names the group by
// "scope" and one of its member lines by "item", or a system by "system" (the
// group is then the system's). The closure is every member line the requested
// lines need through the group's definitions, and the context's assumptions,
// in the order they were visited; at most 100 lines. Reads only.
app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const json::Value& selection);

// Schema step 8; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// The notebook's algebra view state as stored; {"generation": 0, "selection":
// null} when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Merges a patch into the algebra view state and stores it. A non-negative
// integer "generation" not above the stored one drops the whole patch (success,
// nothing written). A non-null "selection" must name a group of the current
// document, and, when given as texts, a member line of that group and a system
// of the document that belongs to that very group version ("invalid_request"
// otherwise; a stored version missing for the notebook: "not_found"). Runs in
// the caller's transaction; a refusal writes nothing. Answers whether the
// patch was written or dropped.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch);
// Sets the stored selection to null when it names what the current document
// no longer lists (see view_state::drop_stale_selection).
app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id);

// One summary per group version `references` lists, in order: {"branchOf"
// (its ScopeRef, or null), "contextVersionId", "members", "ref" (the reference
// as listed), "title"}. Each version is read by its version id alone; the
// first that cannot be read fails the whole list.
app::Result<json::Value> group_summaries(base::Connection& connection, std::string_view notebook_id,
                                         const std::vector<lumaro::foundation::ScopeRef>& references);

// The system versions `references` lists, in order, each read by its version
// id; the first that cannot be read fails the whole list.
app::Result<std::vector<lumaro::foundation::connected::System>> system_versions(
    base::Connection& connection, std::string_view notebook_id,
    const std::vector<lumaro::foundation::SystemRef>& references);

// The algebra part of the page's picture of `document`: {"groups" (per listed
// group version: "branchOf", "contextVersionId", "members", "ref", "title"),
// "systems" (each listed system version whole), "viewState"}; a selection
// naming a group the document no longer lists becomes null, and one naming a
// member or system no longer there falls back to the group's first member.
app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 const lumaro::foundation::Document& document);

}  // namespace lumaro::store::connected
