// The notebook header row and the rule for notebook titles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/notebook.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

inline constexpr std::size_t kMaxTitle = 200;

// The header of a notebook; no row: "not_found", "This notebook is unavailable.".
// `schemaVersion` is the store's schema version for every notebook.
app::Result<model::Notebook> notebook(base::Connection& connection, std::string_view notebook_id);

// The title trimmed of Unicode white space at both ends; empty, or longer than
// 200 Unicode scalar values: "invalid_request", "Use a notebook name between 1
// and 200 characters.".
app::Result<std::string> title(std::string_view raw);

// The number of Unicode scalar values of UTF-8 text (every byte that does not
// continue a sequence starts one).
std::size_t scalar_count(std::string_view text);

}  // namespace lumaro::store
