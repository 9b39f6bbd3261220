// The mathematical document's members of a notebook's export.
//
// Thirty-six arrays, one per table of the document and of the topic records
// kept beside it, each holding that notebook's stored records exactly as
// stored (parsed JSON), in insertion order, so that an import can write them
// back unchanged. The two head tables, whose rows are not JSON records, give
// small objects the database builds. A table with nothing for the notebook
// still gives its member, an empty array.
#pragma once

#include <span>
#include <string_view>

#include "app/model/error.hpp"
#include "app/store/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// Inserts the arrays into `out` (an object), replacing members of the same
// names. A failure leaves the members inserted before it; the caller drops
// the whole export.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out);

// The thirty-six members and their queries (notebook id as ?1), in table
// order; the export archive writes the same arrays.
std::span<const ExportedRows> exported_members();

}  // namespace lumaro::store::foundation
