#include "app/store/connected.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "core/result.hpp"

namespace lumaro::store::connected {
namespace {

constexpr std::uint32_t kVersion = 8;

// As for the document tables: IF NOT EXISTS completes a partial schema, and the
// version is written in the transaction that creates the tables.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    " CREATE TABLE IF NOT EXISTS algebra_scope_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS algebra_system_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS algebra_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE INDEX IF NOT EXISTS algebra_scopes_book ON algebra_scope_versions(notebook_id);\n"
    " CREATE INDEX IF NOT EXISTS algebra_systems_book ON algebra_system_versions(notebook_id);\n"
    " PRAGMA user_version=8;COMMIT;";

// The schema version, which SQLite keeps as a signed 32-bit integer; a negative
// one does not read and fails the step.
base::Result<std::uint32_t> stored_version(base::Connection& connection) {
  return connection.query_row("PRAGMA user_version", {},
                              [](const base::Row& row) { return row.get<std::uint32_t>(0); });
}

}  // namespace

app::Status migrate(base::Connection& connection) {
  const std::uint32_t version = LUMARO_TRY(stored_version(connection));
  if (version >= kVersion) return {};
  LUMARO_CHECK(connection.execute_batch(kScript));
  return {};
}

}  // namespace lumaro::store::connected
