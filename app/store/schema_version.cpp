/*
 * Gates a schema script on the version the database itself records, so a finished step does
 * nothing when called again.
 */
#include "app/store/schema_version.hpp"

#include "core/support/result.hpp"

namespace lumaro::store {

base::Result<std::uint32_t> stored_version(base::Connection& connection) {
  return connection.query_row("PRAGMA user_version", {},
                              [](const base::Row& row) { return row.get<std::uint32_t>(0); });
}

app::Status migrate_with(base::Connection& connection, std::uint32_t version, std::string_view script) {
  const std::uint32_t stored = LUMARO_TRY(stored_version(connection));
  // With `version` 10, a stored 9 goes on to the script, while 10 or 16 succeeds without writing.
  if (stored >= version) return {};
  LUMARO_CHECK(connection.execute_batch(script));
  return {};
}

}  // namespace lumaro::store
