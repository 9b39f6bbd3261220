// Writing a prepared edit of the mathematical document, and the math view.
//
// Record versions enter their tables only through `insert` (Item, Step, Batch,
// Context, Document; each written once under its own id, never changed).
// `commit` writes a whole prepared edit inside the notebook command's
// transaction in the order of foundation::commit_in_order: the edit must have
// been prepared against the notebook's current document, every source
// reference it stores must name records of this notebook (and, for review
// lines, the current ink), and the head moves last. Draft versions written by
// one edit get distinct, increasing ordinals, the first the revision the
// command produces.
//
// `set_view` merges a patch into the notebook's math view state (which line is
// selected and how each line is shown).
#pragma once

#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/model/origin.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

using lumaro::foundation::Batch;
using lumaro::foundation::Context;
using lumaro::foundation::Document;
using lumaro::foundation::Item;
using lumaro::foundation::Prepared;
using lumaro::foundation::Step;

// One immutable record version as its text under its id, in `table`.
app::Status insert_text(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id,
                        const std::string& text);

app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, const Item& record);
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, const Step& record);
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, const Batch& record);
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id,
                   const Context& record);
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id,
                   const Document& record);

// At most twenty references, each of the kind "ink", "page" or "typed" and
// naming records of this notebook (a page reference must match its saved
// reading); with `current`, an ink reference must name the notebook's current
// source revision ("stale_source") and a page reference an active page
// ("stale_pages").
app::Status checked_sources(base::Connection& connection, std::string_view notebook_id,
                            const std::vector<json::Value>& references, bool current);

app::Status commit(base::Connection& connection, std::string_view notebook_id, Prepared prepared);

// The source references of a new item read from a draft version with that
// origin.
std::vector<json::Value> origin_sources(std::string_view draft_version_id, const model::InputOrigin& origin);

// Always written when accepted (the math view has no generation); every write
// drops the members of lines the current document no longer lists.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch);

}  // namespace lumaro::store::foundation
