/*
 * Adds the integer context and view state tables as one schema step and reads a notebook's integer
 * view state through the shared topic reader.
 */
#include "app/store/document/topics/integers.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::integers {
namespace {

constexpr std::uint32_t kVersion = 11;

// Plain CREATE statements: below version 11 none of these tables may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE integer_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX integer_contexts_book ON integer_contexts(notebook_id); CREATE "
    "TABLE integer_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA "
    "user_version=11; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM integer_view_state WHERE notebook_id=?1", notebook_id);
}

}  // namespace lumaro::store::integers
