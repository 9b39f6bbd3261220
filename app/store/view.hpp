// The notebook view: everything the notebook screen shows, read in one go.
//
// Built afresh from the tables on every call, statement by statement; inside a
// command's transaction it shows that transaction's own writes. The first
// failure is the answer: no partial view is ever returned.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/view.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

// The view of a notebook with one page of tutor messages and one page of
// accepted mathematics, each before its cursor (the newest page without one).
// An unknown notebook: "not_found", "This notebook is unavailable.".
app::Result<model::NotebookView> view(base::Connection& connection, std::string_view notebook_id,
                                      const std::optional<std::string>& message_cursor,
                                      const std::optional<std::string>& revision_cursor);

}  // namespace lumaro::store
