// The page tables of the notebook database and the page state every notebook has.
//
// Schema step 4 runs at every opening, whatever the stored version: its tables
// and indexes are created only when missing, every notebook gets its first page
// state if it has none, and extraction work that a previous process left
// unfinished is closed. All of that is one IMMEDIATE transaction, so an opening
// either keeps the whole step or nothing of it. The step records version 4 only
// while the stored version is below 4; the version never goes down.
//
// Invariant after the step: every notebook has a row in page_collection_heads
// (and, when that row was made here, one in page_review_heads); no extraction
// attempt is 'pending' or 'queued' and no job is 'pending' or 'save-failed'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::pages {

// Schema step 4; called by the store's opening only.
app::Status migrate(base::Connection& connection);

// Gives a notebook without page state its first, empty page collection and its
// first review state, each with ordinal 0 and a head row. A notebook that
// already has a collection head is left as it is. Writes inside the caller's
// transaction and opens none of its own.
app::Status initialize(base::Connection& connection, std::string_view notebook_id);

// Moves the page collection head and then the page review head to the given
// versions (undo and redo); an absent id leaves its head where it is. A version
// that is not a record of this notebook: "not_found"; one that does not read
// as its record: "invalid_data". Runs in the caller's transaction, which a
// failure after the first move must roll back.
app::Status select(base::Connection& connection, std::string_view notebook_id,
                   const std::optional<std::string>& collection_id, const std::optional<std::string>& review_id);

}  // namespace lumaro::store::pages
