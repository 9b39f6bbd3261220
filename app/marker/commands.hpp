// The service's own arms with the marker's, which compute through the
// service's commands and so stand above it. The page marking's commands add
// theirs on top (marking/commands.hpp), which is the table programs serve.
#pragma once

#include <memory>

#include "app/service/arms.hpp"

namespace lumaro::service::marker {

// The built-in table with "mark_lines" and "book_work" served by the marker.
std::shared_ptr<const arms::Table> commands();

}  // namespace lumaro::service::marker
