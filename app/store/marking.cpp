#include "app/store/marking.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "core/result.hpp"

namespace lumaro::store::marking {
namespace {

constexpr std::uint32_t kVersion = 15;

// Plain CREATE statements: below version 15 neither table may exist yet. A
// marking head names the current marking of one page key of a notebook.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE page_markings(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);"
    "CREATE TABLE page_marking_heads(notebook_id TEXT NOT NULL REFERENCES notebooks(id),page_key TEXT NOT NULL,"
    "marking_id TEXT NOT NULL REFERENCES page_markings(id),PRIMARY KEY(notebook_id,page_key));"
    "PRAGMA user_version=15;COMMIT;";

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

}  // namespace lumaro::store::marking
