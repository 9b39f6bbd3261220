#include "app/store/sequences.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/view_state.hpp"
#include "core/result.hpp"

namespace lumaro::store::sequences {
namespace {

constexpr std::uint32_t kVersion = 10;

// Plain CREATE statements: below version 10 none of these tables may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE sequence_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX sequence_contexts_book ON sequence_contexts(notebook_id); CREATE "
    "TABLE sequence_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA "
    "user_version=10; COMMIT;";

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

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM sequence_view_state WHERE notebook_id=?1", notebook_id);
}

}  // namespace lumaro::store::sequences
