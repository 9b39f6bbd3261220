// How many notebooks a store file holds, read back the way a device would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <variant>

#include "app/base/connection.hpp"

namespace lumaro::testing {

// The notebooks a store file holds, after an integrity check; -1 when it
// cannot be read.
inline std::int64_t notebooks_in(const std::filesystem::path& file) {
  auto db = base::Connection::open(file, base::Connection::Access::ReadOnly);
  if (!db) return -1;
  auto check = db->found("PRAGMA integrity_check", {});
  if (!check || std::get<base::Value::Text>(check->rows.at(0)[0].kind).value != "ok") return -1;
  auto found = db->found("SELECT COUNT(*) FROM notebooks", {});
  if (!found) return -1;
  return std::get<base::Value::Integer>(found->rows.at(0)[0].kind).value;
}

}  // namespace lumaro::testing
