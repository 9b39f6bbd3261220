// What the store's schema steps share: reading the version the file records,
// and the step that is one script run when the file is below its version.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/model/error.hpp"

namespace lumaro::store {

// The schema version, which SQLite keeps as a signed 32-bit integer; a negative
// one does not read and fails the step.
base::Result<std::uint32_t> stored_version(base::Connection& connection);

// Runs `script` when the file records a version below `version`; the script
// records the version itself, in the transaction that makes its tables.
app::Status migrate_with(base::Connection& connection, std::uint32_t version, std::string_view script);

}  // namespace lumaro::store
