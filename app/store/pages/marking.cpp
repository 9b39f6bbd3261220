#include "app/store/pages/marking.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::marking {
namespace {

constexpr std::uint32_t kVersion = 15;

// A marking head names the current marking of one page key of a notebook.
// The tables are made whenever they are missing, whatever the stored version
// says: a store at 15 or above that lost them would otherwise stay broken.
constexpr std::string_view kTables =
    "CREATE TABLE IF NOT EXISTS page_markings(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_marking_heads(notebook_id TEXT NOT NULL REFERENCES notebooks(id),page_key TEXT "
    "NOT NULL,marking_id TEXT NOT NULL REFERENCES page_markings(id),PRIMARY KEY(notebook_id,page_key));";

constexpr std::string_view kMissing =
    "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN ('page_markings','page_marking_heads')";

}  // namespace

app::Status migrate(base::Connection& connection) {
  const std::uint32_t version = LUMARO_TRY(stored_version(connection));
  const std::int64_t present =
      LUMARO_TRY(connection.query_row(kMissing, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  if (version >= kVersion && present == 2) return {};
  std::string script = "BEGIN IMMEDIATE;";
  script += kTables;
  if (version < kVersion) script += "PRAGMA user_version=15;";
  script += "COMMIT;";
  LUMARO_CHECK(connection.execute_batch(script));
  return {};
}

}  // namespace lumaro::store::marking
