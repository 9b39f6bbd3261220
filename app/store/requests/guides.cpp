/*
 * Brings the notebook database to schema version 5 by creating the four guide tables in one batch,
 * guarded by the version number the database stores.
 */
#include "app/store/requests/guides.hpp"

#include <cstdint>
#include <string_view>

#include "app/base/connection.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::guides {
namespace {

// Has to equal the user_version the script writes; a higher number here would run the batch again
// on every call.
constexpr std::uint32_t kVersion = 5;

// BEGIN IMMEDIATE takes the write lock up front. The version is set inside the same transaction,
// so the tables and the number land together.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS guide_attempts(id TEXT PRIMARY KEY REFERENCES requests(id),"
    "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL,raw_response TEXT NOT NULL DEFAULT '',"
    "result TEXT);"
    "CREATE INDEX IF NOT EXISTS guide_attempts_book ON guide_attempts(notebook_id);"
    "CREATE TABLE IF NOT EXISTS guide_positions(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
    "data TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS question_contexts(draft_id TEXT PRIMARY KEY REFERENCES question_draft_versions(id),"
    "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS guide_message_contexts(message_id TEXT PRIMARY KEY REFERENCES messages(id),"
    "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);"
    "PRAGMA user_version=5; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) {
  const std::uint32_t version = LUMARO_TRY(connection.query_row(
      "PRAGMA user_version", {}, [](const base::Row& row) { return row.get<std::uint32_t>(0); }));
  if (version >= kVersion) return {};
  // A failing statement can leave the transaction open, hence the rollback. Its own result is
  // dropped because the first error is the one to report.
  if (auto done = connection.execute_batch(kScript); !done) {
    (void)connection.execute_batch("ROLLBACK;");
    return std::unexpected(model::AppError(std::move(done).error()));
  }
  return {};
}

}  // namespace lumaro::store::guides
