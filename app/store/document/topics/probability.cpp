#include "app/store/document/topics/probability.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/schema_version.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::probability {
namespace {

constexpr std::uint32_t kVersion = 13;

// Plain CREATE statements: below version 13 none of these tables may exist yet.
// A run's id is its request's id, so the unique index and the primary key both
// refuse a second run for one request.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE probability_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX probability_contexts_book ON probability_contexts(notebook_id); "
    "CREATE TABLE probability_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); "
    "CREATE TABLE probability_runs(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),request_id "
    "TEXT NOT NULL,data TEXT NOT NULL); CREATE UNIQUE INDEX probability_run_request ON "
    "probability_runs(notebook_id,request_id); PRAGMA user_version=13; COMMIT;";

// json_extract fails the whole query on a single malformed record, whatever its
// status; the CASE keeps it from ever seeing one (SQLite evaluates a CASE's
// branches only when chosen).
constexpr std::string_view kPendingRuns =
    "SELECT id,data FROM probability_runs "
    "WHERE CASE WHEN json_valid(data) THEN json_extract(data,'$.status') END='pending'";
constexpr std::string_view kRewriteRun = "UPDATE probability_runs SET data=?1 WHERE id=?2";
constexpr std::string_view kInterruptRequest = "UPDATE requests SET status='interrupted' WHERE id=?1";

struct PendingRun {
  std::string id;
  std::string data;
};

base::Result<PendingRun> read_run(const base::Row& row) {
  return PendingRun{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
}

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

app::Status recover(base::Connection& connection) {
  // One transaction: an opening that fails half-way keeps no rewritten run, and
  // the next opening finds the same pending runs again.
  auto transaction = LUMARO_TRY(connection.transaction(base::Connection::Begin::Immediate));
  // Every row is read before any is changed.
  auto statement = LUMARO_TRY(connection.prepare(kPendingRuns));
  const std::vector<PendingRun> runs = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, read_run))));
  for (const PendingRun& run : runs) {
    // A record the reader refuses is left alone rather than failing every
    // opening from now on; its request is still closed by the opening's sweep
    // of pending requests, and no runner will ever finish it.
    auto record = json::parse(run.data);
    if (!record || !record->is_object()) continue;
    (*record)["status"] = "interrupted";
    (*record)["terminalReason"] = "appStopped";
    const std::string text = json::write(*record);
    LUMARO_CHECK(connection.execute(kRewriteRun, {text, run.id}));
    LUMARO_CHECK(connection.execute(kInterruptRequest, run.id));
  }
  LUMARO_CHECK(transaction.commit());
  return {};
}

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM probability_view_state WHERE notebook_id=?1", notebook_id);
}

}  // namespace lumaro::store::probability
