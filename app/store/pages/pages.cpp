#include "app/store/pages/pages.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_sql.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::pages {
namespace {

constexpr std::uint32_t kVersion = 4;

// Every statement is idempotent, so the script runs unchanged at every opening
// and completes whatever part of the page schema is missing. It leaves the
// IMMEDIATE transaction open for the rest of the step.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS image_assets(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "sha256 TEXT NOT NULL,data TEXT NOT NULL,bytes BLOB NOT NULL,UNIQUE(notebook_id,sha256));"
    "CREATE TABLE IF NOT EXISTS source_pages(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "created_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "page_id TEXT NOT NULL REFERENCES source_pages(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_derivatives(page_version_id TEXT NOT NULL REFERENCES page_versions(id),"
    "quarter_turns INTEGER NOT NULL,purpose TEXT NOT NULL,profile TEXT NOT NULL,asset_id TEXT NOT NULL REFERENCES "
    "image_assets(id),PRIMARY KEY(page_version_id,quarter_turns,purpose,profile));"
    "CREATE TABLE IF NOT EXISTS page_collections(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_collection_heads(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
    "collection_id TEXT NOT NULL REFERENCES page_collections(id));"
    "CREATE TABLE IF NOT EXISTS page_reading_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),page_version_id TEXT NOT NULL REFERENCES page_versions(id),data TEXT NOT NULL,ordinal INTEGER NOT "
    "NULL);"
    "CREATE TABLE IF NOT EXISTS page_reading_heads(page_version_id TEXT PRIMARY KEY REFERENCES page_versions(id),"
    "reading_id TEXT NOT NULL REFERENCES page_reading_versions(id));"
    "CREATE TABLE IF NOT EXISTS page_review_state(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_review_heads(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),state_id TEXT "
    "NOT NULL REFERENCES page_review_state(id));"
    "CREATE TABLE IF NOT EXISTS page_imports(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "data TEXT NOT NULL,publication_token TEXT,status TEXT NOT NULL,asset_id TEXT REFERENCES image_assets(id));"
    "CREATE TABLE IF NOT EXISTS page_import_chunks(import_id TEXT NOT NULL REFERENCES page_imports(id),offset INTEGER "
    "NOT NULL,sha256 TEXT NOT NULL,bytes BLOB NOT NULL,PRIMARY KEY(import_id,offset));"
    "CREATE TABLE IF NOT EXISTS page_extraction_jobs(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),status TEXT NOT NULL,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS page_extraction_attempts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),job_id TEXT NOT NULL REFERENCES page_extraction_jobs(id),page_version_id TEXT NOT NULL REFERENCES "
    "page_versions(id),status TEXT NOT NULL,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS page_versions_book ON page_versions(notebook_id,ordinal);"
    "CREATE INDEX IF NOT EXISTS page_readings_book ON page_reading_versions(notebook_id,ordinal);"
    "CREATE INDEX IF NOT EXISTS page_jobs_status ON page_extraction_jobs(status);"
    "CREATE INDEX IF NOT EXISTS page_attempts_version ON page_extraction_attempts(page_version_id,ordinal);";

constexpr std::string_view kNotebooks = "SELECT id FROM notebooks";
constexpr std::string_view kHasPageState = "SELECT EXISTS(SELECT 1 FROM page_collection_heads WHERE notebook_id=?1)";
constexpr std::string_view kInsertCollection = "INSERT INTO page_collections VALUES(?1,?2,?3,0)";
constexpr std::string_view kInsertCollectionHead = "INSERT INTO page_collection_heads VALUES(?1,?2)";
constexpr std::string_view kInsertReviewState = "INSERT INTO page_review_state VALUES(?1,?2,?3,0)";
constexpr std::string_view kInsertReviewHead = "INSERT INTO page_review_heads VALUES(?1,?2)";

// Extraction work cannot outlive the process that ran it. Each recovery sets
// the status column and the record's "status" key to the same value and keeps
// the record's other keys.
//
// json_set fails on a record that is not JSON, and such a row would then fail
// this step at every opening from now on. So each recovery first closes the
// unreadable rows it would touch in the status column alone (their record reads
// as invalid either way); the json_set statement then meets readable rows only.
struct Recovery {
  std::string_view unreadable;
  std::string_view readable;
};
constexpr Recovery kRecoveries[] = {
    {"UPDATE page_extraction_attempts SET status='interrupted' WHERE status='pending' AND NOT json_valid(data)",
     "UPDATE page_extraction_attempts SET status='interrupted',data=json_set(data,'$.status','interrupted') "
     "WHERE status='pending'"},
    {"UPDATE page_extraction_attempts SET status='canceled' WHERE status='queued' AND NOT json_valid(data)",
     "UPDATE page_extraction_attempts SET status='canceled',data=json_set(data,'$.status','canceled') "
     "WHERE status='queued'"},
    {"UPDATE page_extraction_jobs SET status='interrupted' WHERE status IN ('pending','save-failed') "
     "AND NOT json_valid(data)",
     "UPDATE page_extraction_jobs SET status='interrupted',data=json_set(data,'$.status','interrupted') "
     "WHERE status IN ('pending','save-failed')"},
};

// The first collection of a notebook: no parent, no pages.
std::string first_collection(std::string_view id, std::string_view notebook_id) {
  std::string text = "{\"id\":";
  json::write_string(text, id);
  text += ",\"notebookId\":";
  json::write_string(text, notebook_id);
  text += ",\"parentId\":null,\"entries\":[]}";
  return text;
}

// The first review state: the handwriting read as mathematics, nothing selected.
std::string first_review_state(std::string_view id) {
  std::string text = "{\"id\":";
  json::write_string(text, id);
  text += ",\"selectedPageId\":null,\"sourceMode\":\"writing\",\"interpretationMode\":\"mathematics\",\"passages\":[]}";
  return text;
}

// Everything of the step after its script, inside the transaction the script
// began; the caller commits or rolls back.
app::Status initialize_and_recover(base::Connection& connection) {
  auto statement = LUMARO_TRY(connection.prepare(kNotebooks));
  const std::vector<std::string> notebooks = LUMARO_TRY(base::collect(
      LUMARO_TRY(statement.query_map({}, [](const base::Row& row) { return row.get<std::string>(0); }))));
  for (const std::string& notebook_id : notebooks) LUMARO_CHECK(initialize(connection, notebook_id));
  for (const Recovery& recovery : kRecoveries) {
    LUMARO_CHECK(connection.execute(recovery.unreadable));
    LUMARO_CHECK(connection.execute(recovery.readable));
  }
  const std::uint32_t version = LUMARO_TRY(stored_version(connection));
  if (version < kVersion)
    LUMARO_CHECK(connection.pragma_update(std::nullopt, "user_version", static_cast<std::int32_t>(kVersion)));
  LUMARO_CHECK(connection.execute_batch("COMMIT;"));
  return {};
}

// A version of the notebook in `table` that reads as a record (an object).
app::Status held(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id) {
  const json::Value record = LUMARO_TRY(v3::object<json::Value>(connection, table, notebook_id, id));
  if (!record.is_object()) return std::unexpected(invalid_data());
  return {};
}

}  // namespace

app::Status migrate(base::Connection& connection) {
  // A failed script is returned as it is: the opening that called this step
  // fails and discards whatever the script left open with the connection.
  LUMARO_CHECK(connection.execute_batch(kScript));
  app::Status done = initialize_and_recover(connection);
  if (!done) (void)connection.execute_batch("ROLLBACK;");
  return done;
}

app::Status initialize(base::Connection& connection, std::string_view notebook_id) {
  const bool has_state = LUMARO_TRY(
      connection.query_row(kHasPageState, notebook_id, [](const base::Row& row) { return row.get<bool>(0); }));
  if (has_state) return {};

  const std::string collection_id = store::id();
  const std::string collection = first_collection(collection_id, notebook_id);
  LUMARO_CHECK(connection.execute(kInsertCollection, {collection_id, notebook_id, collection}));
  LUMARO_CHECK(connection.execute(kInsertCollectionHead, {notebook_id, collection_id}));

  const std::string state_id = store::id();
  const std::string state = first_review_state(state_id);
  LUMARO_CHECK(connection.execute(kInsertReviewState, {state_id, notebook_id, state}));
  LUMARO_CHECK(connection.execute(kInsertReviewHead, {notebook_id, state_id}));
  return {};
}

app::Status select(base::Connection& connection, std::string_view notebook_id,
                   const std::optional<std::string>& collection_id, const std::optional<std::string>& review_id) {
  if (collection_id) {
    LUMARO_CHECK(held(connection, Table::PageCollections, notebook_id, *collection_id));
    LUMARO_CHECK(connection.execute_kept(sql::kMoveCollection, {*collection_id, notebook_id}));
  }
  if (review_id) {
    LUMARO_CHECK(held(connection, Table::PageReviewState, notebook_id, *review_id));
    LUMARO_CHECK(connection.execute_kept(sql::kMoveReview, {*review_id, notebook_id}));
  }
  return {};
}

}  // namespace lumaro::store::pages
