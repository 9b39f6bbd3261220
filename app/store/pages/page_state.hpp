// The current page state of a notebook as the notebook's commands and view use
// it: the current page collection and review state, clearing them when the
// notebook's work is cleared, keeping drafts and mathematics in line with the
// pages that remain, and the page projection the front end shows.
//
// Collections and review states are versions like drafts: a change inserts a
// new row and moves the notebook's head; a write equal to the current version
// writes nothing. The records are handled as JSON values here, in the compact
// form the page store writes them in.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::pages {

// The notebook's current PageCollection {id, notebookId, parentId, entries};
// no head: the storage error of a query without rows.
app::Result<json::Value> collection(base::Connection& connection, std::string_view notebook_id);

// The notebook's current PageReviewState; no head: as above.
app::Result<json::Value> review_state(base::Connection& connection, std::string_view notebook_id);

// Empties the page state (a new empty collection and a review state with no
// selected page and no passages, each only when different), interrupts the
// notebook's open page imports, and reconciles the page sources.
app::Status clear(base::Connection& connection, std::string_view notebook_id, std::int64_t ordinal);

// Unsets the current mathematics and empties the expression draft when their
// page origin no longer lies on an active page version, and cancels queued
// extraction attempts of page versions no longer active.
app::Status reconcile_sources(base::Connection& connection, std::string_view notebook_id, std::int64_t ordinal);

// {collectionId, entries, retainedBytes, review}: the page store's picture of
// the notebook's pages.
app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id);

}  // namespace lumaro::store::pages
