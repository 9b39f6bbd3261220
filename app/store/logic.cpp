#include "app/store/logic.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "core/result.hpp"

namespace lumaro::store::logic {
namespace {

constexpr std::uint32_t kVersion = 7;

// Checks are found by the proof version they judge, which lives inside the
// record; the expression index keeps that lookup off a table scan.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    " CREATE TABLE IF NOT EXISTS logic_proof_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS logic_checks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS logic_models(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS logic_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE INDEX IF NOT EXISTS logic_proofs_book ON logic_proof_versions(notebook_id);\n"
    " CREATE INDEX IF NOT EXISTS logic_checks_proof ON logic_checks(notebook_id,json_extract(data,'$.proof.versionId'));\n"
    " CREATE INDEX IF NOT EXISTS logic_models_book ON logic_models(notebook_id);\n"
    " PRAGMA user_version=7;\n"
    " COMMIT;";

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

}  // namespace lumaro::store::logic
