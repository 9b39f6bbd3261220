// Reading a notebook's mathematical document back for the page: one item
// version with its context and assumptions, one working step with its evidence
// and conclusion, and pages of a document version's items and steps, each with
// whether what it rests on is still current.
//
// Invariants:
//  - every record is read by its id within the command's notebook, so a record
//    of another notebook answers "not_found" exactly like a missing one;
//  - the reads write nothing and open no transaction; within one call a
//    record is read at most once, and between calls only the memo of
//    immutable records keeps what a stored text read as, and the records the
//    notebook's last document read holds are taken from it (records never
//    change once written, so neither can go stale);
//  - a page holds at most 50 entries and its cursor is at most 100.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "app/foundation/document.hpp"
#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {
class DocumentCache;
}

namespace lumaro::store::foundation {

// Whether an item version is current in `document`: listed among its items
// (item id and version id), not waiting for a source review, and every premise
// of every working step of the document that concludes it current in turn. A
// version met again on its own path is not current. `visiting` is the caller's
// path set, empty at the first call; a false answer leaves the path in it.
// The first record that cannot be read is the answer.
app::Result<bool> dependencies_current(base::Connection& connection, std::string_view notebook_id,
                                       const lumaro::foundation::Document& document,
                                       const lumaro::foundation::ItemRef& reference,
                                       std::unordered_set<std::string>& visiting);

// Whether a working step's algebra part still matches the current document
// (none when the notebook has none): for the family "functions-geometry" every
// item, construction and group input must be listed there; for any other part
// its "scope" must be one of the document's algebra groups.
bool algebra_current(const json::Value& algebra, const std::optional<lumaro::foundation::Document>& current);

// "read_math_item", "list_math_items", "read_working_step" and
// "list_working_steps" with the command's arguments, answered as the page
// receives them. "notebookId" is taken before the name is looked at; any other
// name is "invalid_request", "Unknown mathematical read.". Records that the
// notebook's last document read in `cache` (may be null) holds are taken from
// there rather than read again, and the judgement of current lines in
// "read_math_item" and "read_working_step" carries on from what the cache
// kept of the last version it judged.
app::Result<json::Value> read(base::Connection& connection, std::string_view name, const json::Value& arguments,
                              DocumentCache* cache = nullptr);

}  // namespace lumaro::store::foundation
