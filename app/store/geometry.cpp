#include "app/store/geometry.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "core/result.hpp"

namespace lumaro::store::geometry {
namespace {

constexpr std::uint32_t kVersion = 9;

// Rows are only inserted; a version is always looked up with its notebook, so
// the notebook index serves every read.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS geometry_constructions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL "
    "REFERENCES notebooks(id),data TEXT NOT NULL); CREATE INDEX IF NOT EXISTS geometry_constructions_book ON "
    "geometry_constructions(notebook_id); CREATE TABLE IF NOT EXISTS geometry_view_state(notebook_id TEXT PRIMARY KEY "
    "REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA user_version=9; COMMIT;";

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

}  // namespace lumaro::store::geometry
