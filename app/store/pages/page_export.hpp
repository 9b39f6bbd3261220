// The page store's members of a notebook's export: every stored page record in
// its stored form, the image asset records without their bytes, the links
// between pages, derived images and readings, and the current collection and
// review state. Image bytes, import chunks and open imports stay out.
#pragma once

#include <span>
#include <string_view>

#include "app/model/error.hpp"
#include "app/store/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::pages {

// Sets the page members on `out` (replacing members of the same names) and
// "exportKind" "manifest". Reads only; the first failing read is the answer.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out);

// The links between pages, derived images and readings ("sourcePages",
// "pageDerivatives", "pageReadingHeads") and their queries (notebook id as
// ?1); the export archive writes the same arrays.
std::span<const ExportedRows> exported_links();

}  // namespace lumaro::store::pages
