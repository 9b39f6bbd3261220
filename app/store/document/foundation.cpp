#include "app/store/document/foundation.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::foundation {
namespace {

constexpr std::uint32_t kVersion = 6;

// IF NOT EXISTS completes a partly created schema instead of refusing it. The
// version is written inside the same transaction, so the tables and the version
// are kept together or not at all.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    " CREATE TABLE IF NOT EXISTS math_documents(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_document_heads(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),document_id TEXT);\n"
    " CREATE TABLE IF NOT EXISTS math_items(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_steps(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_evidence(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_review_batches(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS math_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE INDEX IF NOT EXISTS math_items_book ON math_items(notebook_id);\n"
    " CREATE INDEX IF NOT EXISTS math_steps_book ON math_steps(notebook_id);\n"
    " PRAGMA user_version=6; COMMIT;";

constexpr std::string_view kMoveHead =
    "INSERT INTO math_document_heads VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET document_id=excluded.document_id";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Status select(base::Connection& connection, std::string_view notebook_id,
                   const std::optional<std::string>& document_id) {
  // The version is read whole, so a head never names a document that does not read.
  if (document_id) {
    LUMARO_CHECK(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *document_id));
  }
  LUMARO_CHECK(connection.execute_kept(kMoveHead, {notebook_id, document_id}));
  return {};
}

}  // namespace lumaro::store::foundation
