#include "app/store/document/topics/logic.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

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

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

}  // namespace lumaro::store::logic
