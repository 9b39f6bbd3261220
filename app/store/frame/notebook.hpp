// The notebook header row and the rule for notebook titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "app/base/error.hpp"
#include "app/model/error.hpp"
#include "app/model/notebook.hpp"

namespace lumaro::base {
class Connection;
struct Row;
}

namespace lumaro::store {

inline constexpr std::size_t kMaxTitle = 200;

// The last revision a notebook reaches: a change raises the revision by one up
// to this value and is refused there ("Notebook revision limit reached."), so
// a kept notebook holds a revision from 1 to it and never one past it.
inline constexpr std::int64_t kLastRevision = std::numeric_limits<std::int64_t>::max();

// The header of a notebook; no row: "not_found", "This notebook is unavailable.".
// `schemaVersion` is the store's schema version for every notebook.
app::Result<model::Notebook> notebook(base::Connection& connection, std::string_view notebook_id);

// The header columns, in the order `header_row` reads them: a query that
// selects them first (a list of notebooks, say) reads each row with it.
inline constexpr std::string_view kHeaderColumns = "id,title,revision,current_math_id,updated_at,notation";
base::Result<model::Notebook> header_row(const base::Row& row);

// The title trimmed of Unicode white space at both ends; empty, or longer than
// 200 Unicode scalar values: "invalid_request", "Use a notebook name between 1
// and 200 characters.".
app::Result<std::string> title(std::string_view raw);

}  // namespace lumaro::store
