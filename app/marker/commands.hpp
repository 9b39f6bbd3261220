// The whole command table of the application: the service's own arms and the
// marker's, which compute through the service's commands and so stand above it.
// Every program that serves the page builds its service with this table.
#pragma once

#include <memory>

#include "app/service/arms.hpp"

namespace lumaro::service::marker {

// The built-in table with "mark_lines" and "book_work" served by the marker.
std::shared_ptr<const arms::Table> commands();

}  // namespace lumaro::service::marker
