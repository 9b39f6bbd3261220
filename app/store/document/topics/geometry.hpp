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

#include <cstddef>
#include <span>
#include <string_view>

#include "app/model/error.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/records/geometry/parts.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/refs.hpp"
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
// Sets the stored selection to null when it names what the current document
// no longer lists (see view_state::drop_stale_selection).
app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id);

// The functions-and-geometry part of the document's projection:
// {"constructions": one entry per reference, in order ({"branchOf",
// "currentValues", "members", "parameters", "ref", "scopeRef", "title"}),
// "viewState": the view state, its selection repaired against those entries
// (null when its construction is not among them, the first member's id when
// its object is not a member)}. The repair is not written.
// Stores the new construction versions of an edit, in order, each stamped with
// one commit time from the database clock ("Keep a construction record within
// 256 KiB." beyond 262,144 bytes of text), then applies the edit's selection
// to the view state. Runs in the caller's transaction.
app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::geometry::GeometryPrepared& part);

// Keeps the document's constructions in line with a reconciliation of the
// notebook's work: clearing drops every construction reference. Otherwise a
// document with no construction and no function item needs nothing; one with
// either has its constructions and function items settled on the lines and
// groups the earlier reconciliations left (new item and construction
// versions stored, `document` moved to them). Answers whether the document
// changed; on failure `document` is as it was.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document, bool cleared);

// The loaders of the snapshot. Each appends what it reads and never removes;
// `depth` is 0 for what a command or the document names and one more for each
// dependency followed, and a load deeper than 64 is refused ("The
// construction closure is too deep." for a construction not yet held, "The
// captured dependency closure is too deep." for an item). A stored version
// that names another construction or item than its reference is refused, and
// one the notebook does not hold (a construction or item version, or the
// group a construction or function reads) is "not_found": nothing is passed
// over, so a command naming such a version is refused before it runs.
//
// One construction version with its group and its members; a version already
// held is not read again.
app::Status load_construction(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                              const lumaro::foundation::ConstructionRef& reference, std::size_t depth);
// One item version, read even when held (it is appended once), with its
// scalar context, and for a function its group and the construction its
// measurement reads, for another item the function its payload calls.
app::Status load_item(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                      const lumaro::foundation::ItemRef& reference, std::size_t depth);
// Every construction version the document lists, the dependencies of the
// function items the snapshot holds, then what the payload names, in order:
// "constructionRef", "item", "sourceItem", "sourceFunction",
// "measurement"."constructionRef" and "scopeRef" (absent or null: skipped; not
// a reference: "invalid_data"). The first failure is the answer.
app::Status augment(base::Connection& connection, lumaro::foundation::Snapshot& snapshot, const json::Value& payload);

app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 std::span<const lumaro::foundation::ConstructionRef> references);

// The facts of a tutor question about a function item ({"item"}) or an object
// of a stored construction ({"constructionRef", "objectRef"}): the captured
// context of what was chosen, over a snapshot of the notebook's current
// draft, ink and notation with what the payload names. Reads only.
app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const json::Value& payload);

}  // namespace lumaro::store::geometry
