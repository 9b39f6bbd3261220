#include "app/store/document/topics/data.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::data {
namespace {

constexpr std::uint32_t kVersion = 14;

// One statement per line; the seven notebook indexes share the line before the
// version. Plain CREATE statements: below version 14 none of these may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    "CREATE TABLE data_assets(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_asset_chunks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_imports(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_chunks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_source_dependencies(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE INDEX data_assets_book ON data_assets(notebook_id);"
    "CREATE INDEX data_asset_chunks_book ON data_asset_chunks(notebook_id);"
    "CREATE INDEX data_imports_book ON data_imports(notebook_id);"
    "CREATE INDEX data_versions_book ON data_versions(notebook_id);"
    "CREATE INDEX data_chunks_book ON data_chunks(notebook_id);"
    "CREATE INDEX data_contexts_book ON data_contexts(notebook_id);"
    "CREATE INDEX data_sources_book ON data_source_dependencies(notebook_id);\n"
    "PRAGMA user_version=14;COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM data_view_state WHERE notebook_id=?1", notebook_id);
}

}  // namespace lumaro::store::data
