/*
 * Runs the page extraction queue: a job covers pages of one notebook and holds one attempt per
 * page. admit writes a pending job with queued attempts; next hands them out one by one as
 * pending; finish stores the reading or the error; once nothing is queued, next closes the job.
 * cancel and end_recovery end a job early, and listing reads attempts back. Progress lives only in
 * the rows, where status sits both in a column and in the JSON data, so the two must change
 * together. Every changing command runs in one transaction and gives commit_settled a check that
 * looks for what it wrote.
 */
#include "app/store/pages/page_jobs.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "app/base/connection.hpp"
#include "app/base/text.hpp"
#include "app/model/notebook.hpp"
#include "app/pages/records.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/receipts.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using model::AppError;

// Goes to both replay and hash, so a repeated command is looked up under the same kind its receipt
// was hashed with.
constexpr std::string_view kKind = "extract_pages";
// SQLite's 'now' is UTC and %f gives seconds with milliseconds, so these texts have a fixed width
// and sort in time order.
constexpr std::string_view kNow = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
// Failed, interrupted and canceled attempts are not reused, while an "empty" one is: a page found
// blank need not be read again. Attempts of one job share an ordinal, so rowid breaks the tie
// towards the newest.
constexpr std::string_view kCached =
    "SELECT data FROM page_extraction_attempts WHERE notebook_id=?1 AND status IN ('complete','empty') AND "
    "json_extract(data,'$.preparedHash')=?2 AND json_extract(data,'$.adapterProfile')=?3 "
    "ORDER BY ordinal DESC,rowid DESC LIMIT 1";
// Column and JSON take the same ?1 in one statement, so neither can be changed without the other.
constexpr std::string_view kSetJob =
    "UPDATE page_extraction_jobs SET status=?1,data=json_set(data,'$.status',?1) WHERE id=?2";
// Not limited to a notebook: one unfinished job anywhere counts as the active one. "save-failed"
// counts too, so such a job blocks new admissions until it is ended.
constexpr std::string_view kActiveJob =
    "SELECT j.id,j.notebook_id,n.title,j.status FROM page_extraction_jobs j JOIN notebooks n ON n.id=j.notebook_id "
    "WHERE j.status IN ('pending','save-failed') ORDER BY j.rowid LIMIT 1";
// Attempts of a job are inserted in the order the pages were asked for, and rowid keeps that order
// within their shared ordinal.
constexpr std::string_view kJobAttempts =
    "SELECT id,status,page_version_id FROM page_extraction_attempts WHERE job_id=?1 ORDER BY ordinal,rowid";
constexpr std::string_view kAttempt = "SELECT data,status FROM page_extraction_attempts WHERE id=?1 AND notebook_id=?2";
// No column names are given, so the values rely on the column order of the table; a changed table
// needs this insert and the next one changed as well.
constexpr std::string_view kInsertJob = "INSERT INTO page_extraction_jobs VALUES(?1,?2,'pending',?3,?4)";
constexpr std::string_view kInsertAttempt = "INSERT INTO page_extraction_attempts VALUES(?1,?2,?3,?4,'queued',?5,?6)";
// The turns are part of the key: a page that was rotated needs the preview made for its present
// rotation, not the earlier one.
constexpr std::string_view kPreview =
    "SELECT asset_id FROM page_derivatives WHERE page_version_id=?1 AND quarter_turns=?2 AND purpose='preview' AND "
    "profile=?3";
// Sets the revision the caller has worked out, so that the notebook ends at the same number stored
// as ordinal in the rows of that command.
constexpr std::string_view kMoveNotebook =
    "UPDATE notebooks SET revision=?1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?2";
constexpr std::string_view kInsertCommand = "INSERT INTO commands VALUES(?1,?2,?3,?4)";
constexpr std::string_view kJob = "SELECT notebook_id,status FROM page_extraction_jobs WHERE id=?1";
constexpr std::string_view kJobNotebook = "SELECT notebook_id FROM page_extraction_jobs WHERE id=?1";
constexpr std::string_view kJobStatus = "SELECT status FROM page_extraction_jobs WHERE id=?1";
// Picks pages in the order of the request, since the ordinal is equal within a job and rowid
// decides.
constexpr std::string_view kNextQueued =
    "SELECT id FROM page_extraction_attempts WHERE job_id=?1 AND status='queued' ORDER BY ordinal,rowid LIMIT 1";
// Canceled attempts are left out, so they alone do not make a job "failed"; an interrupted one
// does.
constexpr std::string_view kAnyFailed =
    "SELECT EXISTS(SELECT 1 FROM page_extraction_attempts WHERE job_id=?1 AND status IN ('failed','interrupted'))";
constexpr std::string_view kImageBytes = "SELECT bytes FROM image_assets WHERE id=?1 AND notebook_id=?2";
constexpr std::string_view kHandOut = "UPDATE page_extraction_attempts SET status='pending',data=?1 WHERE id=?2";
constexpr std::string_view kAttemptNotebook = "SELECT notebook_id FROM page_extraction_attempts WHERE id=?1";
// Leaves the pending attempt alone, because its outcome may still arrive and is recorded by
// finish.
constexpr std::string_view kCancelQueued =
    "UPDATE page_extraction_attempts SET status='canceled',data=json_set(data,'$.status','canceled') WHERE job_id=?1 "
    "AND status='queued'";
constexpr std::string_view kEndPending =
    "UPDATE page_extraction_attempts SET status=?1,data=json_set(data,'$.status',?1) WHERE job_id=?2 AND "
    "status='pending'";
constexpr std::string_view kFinishAttempt = "UPDATE page_extraction_attempts SET status=?1,data=?2 WHERE id=?3";
// Never past the last revision (?2): what ends at it is kept all the same.
constexpr std::string_view kBumpRevision =
    "UPDATE notebooks SET revision=CASE WHEN revision<?2 THEN revision+1 ELSE revision END WHERE id=?1";
// The bound is strict, so the rowid of the last row listed can be passed back as the next bound
// without that row showing twice.
constexpr std::string_view kListAttempts =
    "SELECT id,rowid FROM page_extraction_attempts WHERE notebook_id=?1 AND page_version_id=?2 AND rowid<?3 "
    "ORDER BY rowid DESC LIMIT 50";
// Must equal the LIMIT in kListAttempts: listing takes a result of exactly this size as a sign
// that more may follow.
constexpr std::size_t kListing = 50;
constexpr std::string_view kAttemptData = "SELECT data FROM page_extraction_attempts WHERE id=?1";

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

AppError request(std::string message) { return AppError("invalid_request", std::move(message)); }

// Gives null both for a missing key and for a value that is no object, so lookups can be chained
// without a type check first. The pointer reaches into the value and lasts only as long as it
// does.
const json::Value* member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The requested page list: an array of texts, else the JSON failure.
app::Result<std::vector<std::string>> page_list(const json::Value& arguments) {
  const json::Value* payload = member(arguments, "payload");
  const json::Value* listed = payload == nullptr ? nullptr : member(*payload, "pageVersionIds");
  if (listed == nullptr || !listed->is_array()) return std::unexpected(invalid_data());
  std::vector<std::string> ids;
  for (const json::Value& id : *listed) {
    if (!id.is_string()) return std::unexpected(invalid_data());
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

// "expectedRevision" when it is a JSON integer of at least 0.
std::optional<std::uint64_t> expected_revision(const json::Value& arguments) {
  const json::Value* value = member(arguments, "expectedRevision");
  if (value == nullptr) return std::nullopt;
  // Asked first because numbers above the signed 64-bit range fit only this form; the next test
  // takes non-negative numbers that are held as signed.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

// The entry of the collection that shows this page version.
const json::Value* entry_of(const json::Value& collection, std::string_view version_id) {
  // The result points into the given collection, which the caller must keep alive and unchanged
  // while using the entry. Entries without a text id are passed over.
  const json::Value* entries = member(collection, "entries");
  if (entries == nullptr || !entries->is_array()) return nullptr;
  for (const json::Value& entry : *entries) {
    const json::Value* id = member(entry, "pageVersionId");
    if (id != nullptr && id->is_string() && id->get_ref<const std::string&>() == version_id) return &entry;
  }
  return nullptr;
}

// Writes an explicit JSON null for a missing text, so the key is present in the record either way.
json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// Whether the store holds the text `cell` of the one row `sql` reads with `id`.
app::Result<bool> holds_text(base::Connection& db, std::string_view sql, std::string_view id, std::string_view cell) {
  // Used after a commit to learn whether the write is there. A missing row leaves an empty
  // optional, which equals no text, so the answer is false and not a failure.
  const std::optional<std::string> found = LUMARO_TRY(optional_row(db.query_row(sql, id, text_cell)));
  return found == cell;
}

// The reading an earlier finished attempt gives again, at no cost.
app::Result<providers::pages::PageRecognition> reused(const json::Value& earlier) {
  // Builds the reading from an attempt record as finish wrote it. The text is required; confidence
  // and request id may be null there, and are then left unset.
  providers::pages::PageRecognition reading;
  reading.text = std::string(LUMARO_TRY(text(earlier, "text")));
  const json::Value* lines = member(earlier, "lines");
  reading.lines = lines == nullptr ? json::Value(nullptr) : *lines;
  if (const json::Value* confidence = member(earlier, "confidence"); confidence != nullptr && confidence->is_number())
    reading.confidence = confidence->get<double>();
  if (const json::Value* id = member(earlier, "providerRequestId"); id != nullptr && id->is_string())
    reading.provider_request_id = id->get<std::string>();
  // No recognition runs for a reused reading, so the earlier duration is not carried over.
  reading.duration_ms = 0;
  return reading;
}

// How a failure code ends the job: its new status, or none when only the
// attempt fails and the job goes on.
std::optional<std::string_view> job_end(std::string_view code) {
  // Decides whether the rest of the queue is still worth running. With three pages and "timeout"
  // on the first, the job ends as "interrupted" and the other two are canceled; with a code not
  // listed here, the second page is handed out as usual.
  if (code == "timeout" || code == "network_error" || code == "transport_unavailable") return "interrupted";
  if (code == "canceled") return "canceled";
  if (code == "rate_limited" || code == "unauthorized" || code == "provider_auth" || code == "provider_access" ||
      code == "invalid_credentials" || code == "provider_authentication")
    return "failed";
  return std::nullopt;
}

// Groups the codes as job_end does but always has an answer: a code that lets the job go on still
// makes its own attempt "failed", and next later closes the job as "failed" because of it. A code
// added to one function has to be considered in the other.
std::string_view attempt_end(std::string_view code) {
  if (code == "timeout" || code == "network_error" || code == "transport_unavailable") return "interrupted";
  if (code == "canceled") return "canceled";
  return "failed";
}

// Whether a reading received for this attempt becomes the page's reading: the
// page still shows the reading it had at admission (or still none), that
// reading was not corrected meanwhile, the attempt was not ended meanwhile and
// the page is still in the collection.
app::Result<bool> becomes_reading(base::Connection& db, std::string_view notebook_id, std::string_view version_id,
                                  const json::Value& record, bool still_pending) {
  if (!still_pending) return false;
  const std::optional<std::string> head = LUMARO_TRY(pages::reading_head(db, version_id));
  const json::Value* base = member(record, "baseReadingId");
  if (base != nullptr && base->is_string()) {
    // A missing head is unequal as well, so past this line *head has a value.
    if (head != base->get<std::string>()) return false;
    const ::lumaro::pages::PageReading current =
        LUMARO_TRY(v3::object<::lumaro::pages::PageReading>(db, Table::PageReadingVersions, notebook_id, *head));
    if (current.corrected) return false;
  } else if (head) {
    // There was no reading at admission but there is one now; the newer one stays and the late
    // result is kept only in the attempt.
    return false;
  }
  const json::Value collection = LUMARO_TRY(pages::collection(db, notebook_id));
  return entry_of(collection, version_id) != nullptr;
}

}  // namespace

namespace pages {

// Asks the database and not the process clock, which gives the same form as the updated_at that
// kMoveNotebook writes.
app::Result<std::string> now(base::Connection& connection) { return LUMARO_TRY(connection.query_row(kNow, {}, text_cell)); }

}  // namespace pages

namespace pages::jobs {

// Looks up by the hash of the prepared image and not by page version, so another page of the same
// notebook with an identical image also finds the reading. The profile must match too: a changed
// kRecognitionProfile makes all earlier readings miss.
app::Result<std::optional<json::Value>> cached(base::Connection& connection, std::string_view notebook_id,
                                               std::string_view prepared_hash) {
  const std::optional<std::string> data = LUMARO_TRY(
      optional_row(connection.query_row(kCached, {notebook_id, prepared_hash, kRecognitionProfile}, text_cell)));
  if (!data) return std::nullopt;
  return LUMARO_TRY(read_json_value(*data));
}

// Opens no transaction of its own; callers run it inside theirs, together with the change to the
// attempts.
app::Status set_job_status(base::Connection& connection, std::string_view job_id, std::string_view status) {
  LUMARO_CHECK(connection.execute(kSetJob, {status, job_id}));
  return {};
}

// Answers JSON null when no job is active, which is what admit tests before it starts another.
// Otherwise it describes the oldest active job and its attempts in page order.
app::Result<json::Value> global_activity(base::Connection& connection) {
  struct Active {
    std::string id, notebook_id, title, status;
  };
  const std::optional<Active> job = LUMARO_TRY(optional_row(connection.query_row(
      kActiveJob, {}, [](const base::Row& row) -> base::Result<Active> {
        return Active{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                      LUMARO_TRY(row.get<std::string>(2)), LUMARO_TRY(row.get<std::string>(3))};
      })));
  if (!job) return json::Value(nullptr);
  base::Statement statement = LUMARO_TRY(connection.prepare(kJobAttempts));
  const auto rows = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map(job->id, [](const base::Row& row) -> base::Result<json::Value> {
        json::Value item = json::Value::object();
        item["id"] = LUMARO_TRY(row.get<std::string>(0));
        item["status"] = LUMARO_TRY(row.get<std::string>(1));
        item["pageVersionId"] = LUMARO_TRY(row.get<std::string>(2));
        return item;
      }))));
  json::Value out = json::Value::object();
  out["attempts"] = json::Value::array();
  for (const json::Value& item : rows) out["attempts"].push_back(item);
  out["jobId"] = job->id;
  out["notebookId"] = job->notebook_id;
  out["status"] = job->status;
  out["title"] = job->title;
  return out;
}

// Reads by attempt and notebook together, so an id from another notebook gets the same answer as
// an unknown one.
app::Result<json::Value> attempt(base::Connection& connection, std::string_view notebook_id,
                                 std::string_view attempt_id) {
  const auto row = LUMARO_TRY(optional_row(connection.query_row(
      kAttempt, {attempt_id, notebook_id}, [](const base::Row& r) -> base::Result<std::pair<std::string, std::string>> {
        return std::pair{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::string>(1))};
      })));
  if (!row) return std::unexpected(request("This extraction does not belong to the notebook."));
  json::Value record = LUMARO_TRY(read_json_value(row->first));
  if (!record.is_object()) return std::unexpected(invalid_data());
  // The column has the last word: whatever status the JSON holds is replaced, and callers such as
  // finish can rely on the field being present and a text.
  record["status"] = row->second;
  return record;
}

}  // namespace pages::jobs

namespace pages::queue {

// Checks, writes and answers in one go: the job row, one attempt per page, the new notebook
// revision and the receipt are committed together. Any return before commit_settled leaves without
// a commit, even when some rows have already been inserted.
app::Result<json::Value> admit(Store& store, const json::Value& arguments, bool available) {
  base::Connection& db = store.connection();
  // Comes before every other check: a command sent again gets its first answer, although by now
  // its own job may be active and the revision has moved, which would both refuse it below.
  if (std::optional<json::Value> stored = LUMARO_TRY(replay(db, kKind, arguments))) return std::move(*stored);
  const std::string command_id(LUMARO_TRY(text(arguments, "commandId")));
  LUMARO_CHECK(validate_id(command_id));
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::vector<std::string> ids = LUMARO_TRY(page_list(arguments));
  // A set drops repeats, so a smaller size shows a duplicate: pages a, b, a give two distinct ids
  // out of three and are refused.
  const std::set<std::string> distinct(ids.begin(), ids.end());
  if (ids.empty() || ids.size() > kMaxExtractionPages || distinct.size() != ids.size())
    return std::unexpected(request("Choose one to twenty different pages to extract."));
  // The payload can be dereferenced here because page_list has succeeded, which needs a payload
  // object. A "force" that is missing or not a boolean counts as false.
  const json::Value* force_member = member(*member(arguments, "payload"), "force");
  const bool force = force_member != nullptr && force_member->is_boolean() && force_member->get<bool>();

  // Opened before the activity and revision checks, so that what they find and what is written
  // afterwards belong to the same transaction.
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  if (!LUMARO_TRY(jobs::global_activity(db)).is_null())
    return std::unexpected(AppError("image_job_pending",
                                    "A page extraction is already active. Wait or stop that job before starting another."));
  const model::Notebook before = LUMARO_TRY(notebook(db, notebook_id));
  // A missing or malformed expected revision is an empty optional, which differs from every
  // number, so it ends as a conflict too.
  if (expected_revision(arguments) != before.revision)
    return std::unexpected(AppError("revision_conflict", "The notebook changed before extraction was admitted."));
  // Leaves room for the one step this command takes: at one below kLastRevision the job is
  // admitted with kLastRevision as its ordinal, at kLastRevision it is refused.
  if (before.revision >= static_cast<std::uint64_t>(kLastRevision))
    return std::unexpected(request("Notebook revision limit reached."));
  // The revision the notebook will have after this command; the job, its attempts and the notebook
  // all get this number.
  const auto ordinal = static_cast<std::int64_t>(before.revision + 1);
  const json::Value collection_now = LUMARO_TRY(collection(db, notebook_id));

  const std::string job_id = store::id();
  const std::string created_at = LUMARO_TRY(now(db));
  json::Value job = json::Value::object();
  job["createdAt"] = created_at;
  job["force"] = force;
  job["id"] = job_id;
  job["notebookId"] = notebook_id;
  job["pageVersionIds"] = json::Value::array();
  for (const std::string& id : ids) job["pageVersionIds"].push_back(id);
  job["status"] = "pending";
  LUMARO_CHECK(db.execute(kInsertJob, {job_id, notebook_id, json::write(job), ordinal}));

  // Counts the pages that need a recognition request, that is, those without an earlier reading to
  // reuse.
  std::int64_t requests = 0;
  for (const std::string& version_id : ids) {
    const json::Value* entry = entry_of(collection_now, version_id);
    // The job row is already inserted at this point; returning without a commit is what keeps it
    // from staying behind.
    if (entry == nullptr) return std::unexpected(AppError("stale_pages", "Choose pages currently in this notebook."));
    const json::Value* turns = member(*entry, "quarterTurns");
    if (turns == nullptr || !turns->is_number_integer()) return std::unexpected(invalid_data());
    const std::int64_t quarter_turns = turns->get<std::int64_t>();
    const std::string asset_id =
        LUMARO_TRY(db.query_row(kPreview, {version_id, quarter_turns, kImageProfile}, text_cell));
    const json::Value asset = LUMARO_TRY(v3::object<json::Value>(db, Table::ImageAssets, notebook_id, asset_id));
    const std::string prepared_hash(LUMARO_TRY(text(asset, "sha256")));
    std::optional<json::Value> earlier;
    // With force the lookup is skipped, so each page counts as a request even if its image has
    // been read before.
    if (!force) earlier = LUMARO_TRY(jobs::cached(db, notebook_id, prepared_hash));
    if (!earlier) ++requests;

    const std::string attempt_id = store::id();
    json::Value record = json::Value::object();
    record["adapterProfile"] = kRecognitionProfile;
    record["assetId"] = asset_id;
    // Remembers which reading the page showed at admission; becomes_reading compares it at the
    // end, so a reading made in between is not replaced.
    record["baseReadingId"] = text_or_null(LUMARO_TRY(reading_head(db, version_id)));
    const json::Value* source = earlier ? member(*earlier, "id") : nullptr;
    // Settles now how next will serve this page: an id here means the reading is copied from that
    // attempt, null means the image goes out for recognition.
    record["cachedFrom"] = source != nullptr ? *source : json::Value(nullptr);
    record["createdAt"] = LUMARO_TRY(now(db));
    record["id"] = attempt_id;
    record["jobId"] = job_id;
    record["metadata"] = json::Value::object();
    record["metadata"]["improveMathpix"] = false;
    record["notebookId"] = notebook_id;
    record["pageVersionId"] = version_id;
    record["preparedHash"] = prepared_hash;
    record["quarterTurns"] = quarter_turns;
    record["status"] = "queued";
    LUMARO_CHECK(
        db.execute(kInsertAttempt, {attempt_id, notebook_id, job_id, version_id, json::write(record), ordinal}));
  }
  // Can only be decided after the loop. With three pages of which two are cached, requests is 1
  // and recognition must be available; with all three cached the job is admitted even when it is
  // not.
  if (requests > 0 && !available)
    return std::unexpected(AppError("image_recognition_unavailable",
                                    "Configure the Mathpix application ID and key to extract these pages. You can "
                                    "review originals and enter readings offline."));
  // Must precede the projection and the notebook read below, so that the answer shows the new
  // revision, while baseRevision keeps the old one.
  LUMARO_CHECK(db.execute(kMoveNotebook, {ordinal, notebook_id}));

  json::Value admission = json::Value::object();
  admission["baseRevision"] = before.revision;
  admission["changes"] = json::Value::object();
  admission["changes"]["pages"] = LUMARO_TRY(projection(db, notebook_id));
  admission["commandId"] = command_id;
  admission["kind"] = "notebookMutation";
  admission["notebook"] = json::to_value(LUMARO_TRY(notebook(db, notebook_id)));
  admission["version"] = 1;
  json::Value answer = json::Value::object();
  answer["admission"] = std::move(admission);
  answer["jobId"] = job_id;
  answer["requestCount"] = requests;

  const std::string payload_hash = LUMARO_TRY(hash(kKind, arguments));
  // Made before mark_unconfirmed can touch the answer, so a later replay does not repeat a
  // durability note that concerned this one commit.
  const std::string receipt = json::write(LUMARO_TRY(v3::compact(answer)));
  LUMARO_CHECK(db.execute(kInsertCommand, {command_id, notebook_id, payload_hash, receipt}));
  // True means that the commit could not be confirmed but the check found the command in the
  // store, so the answer is marked and not turned into a failure.
  if (LUMARO_TRY(store.commit_settled(
          transaction, [&](base::Connection& reopened) { return command_stored(reopened, command_id, payload_hash); })))
    mark_unconfirmed(answer);
  return answer;
}

// Hands out the next page of a job, or none when there is nothing to run. An attempt handed out
// before should be finished first: only queued, failed and interrupted attempts are looked at
// here, so one still pending would not keep the job from being closed.
app::Result<std::optional<NextPageAttempt>> next(Store& store, std::string_view job_id) {
  base::Connection& db = store.connection();
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  const auto [notebook_id, status] = LUMARO_TRY(db.query_row(
      kJob, job_id, [](const base::Row& row) -> base::Result<std::pair<std::string, std::string>> {
        return std::pair{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
      }));
  // A job that was ended meanwhile hands out nothing more, and its status is left as it is.
  if (status != "pending") return std::nullopt;
  const std::optional<std::string> queued = LUMARO_TRY(optional_row(db.query_row(kNextQueued, job_id, text_cell)));
  if (!queued) {
    // No attempt is queued any more, so this call closes the job. One failed page out of twenty is
    // enough for "failed", though the other readings are kept.
    const bool failed = LUMARO_TRY(db.query_row(kAnyFailed, job_id, [](const base::Row& row) { return row.get<bool>(0); }));
    const std::string_view ended = failed ? "failed" : "complete";
    LUMARO_CHECK(jobs::set_job_status(db, job_id, ended));
    LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) {
      return holds_text(reopened, kJobStatus, job_id, ended);
    }));
    return std::nullopt;
  }
  NextPageAttempt next;
  next.data = LUMARO_TRY(jobs::attempt(db, notebook_id, *queued));
  const json::Value* source = member(next.data, "cachedFrom");
  // Fills either cached or bytes, never both; the image is loaded only when it has to be
  // recognized.
  if (source != nullptr && source->is_string()) {
    next.cached = LUMARO_TRY(reused(LUMARO_TRY(jobs::attempt(db, notebook_id, source->get<std::string>()))));
  } else {
    const std::string asset_id(LUMARO_TRY(text(next.data, "assetId")));
    next.bytes = LUMARO_TRY(db.query_row(kImageBytes, {asset_id, notebook_id},
                                         [](const base::Row& row) { return row.get<std::vector<std::uint8_t>>(0); }));
  }
  // Changed in the JSON before it is written, as kHandOut sets the column to the same "pending".
  next.data["status"] = "pending";
  next.data["startedAt"] = LUMARO_TRY(now(db));
  const std::string handed = json::write(next.data);
  LUMARO_CHECK(db.execute(kHandOut, {handed, *queued}));
  LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) {
    // Compares the whole data text, startedAt included, so the check recognizes this very hand-out
    // and not just some pending attempt.
    return holds_text(reopened, kAttemptData, *queued, handed);
  }));
  return next;
}

// Records the outcome of one attempt, even if it was ended in the meantime. Suppose cancel has
// made it "canceled" and a reading arrives late: text and lines are stored in the attempt, but its
// status stays "canceled" and the page keeps its reading. The result is that of commit_settled,
// true for an unconfirmed commit.
app::Result<bool> finish(Store& store, std::string_view attempt_id, const PageOutcome& outcome) {
  base::Connection& db = store.connection();
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  const std::string notebook_id = LUMARO_TRY(db.query_row(kAttemptNotebook, attempt_id, text_cell));
  json::Value record = LUMARO_TRY(jobs::attempt(db, notebook_id, attempt_id));
  const std::string was = record["status"].get<std::string>();
  const bool still_pending = was == "pending";
  const std::string version_id(LUMARO_TRY(text(record, "pageVersionId")));
  const std::string job_id(LUMARO_TRY(text(record, "jobId")));
  const model::Notebook header = LUMARO_TRY(notebook(db, notebook_id));
  // The end of an admitted attempt is kept even at the last revision, which
  // it does not pass.
  const auto ordinal = static_cast<std::int64_t>(std::min(header.revision + 1, static_cast<std::uint64_t>(kLastRevision)));

  std::string final_status = was;
  if (const auto* reading = std::get_if<providers::pages::PageRecognition>(&outcome)) {
    record["text"] = reading->text;
    record["lines"] = reading->lines;
    record["confidence"] = reading->confidence ? json::Value(*reading->confidence) : json::Value(nullptr);
    record["providerRequestId"] = text_or_null(reading->provider_request_id);
    record["durationMs"] = reading->duration_ms;
    // Reads baseReadingId from the record as admission left it; the fields set above do not touch
    // it.
    if (LUMARO_TRY(becomes_reading(db, notebook_id, version_id, record, still_pending)))
      LUMARO_CHECK(new_reading(db, notebook_id, version_id, reading->text, std::string(attempt_id), false, ordinal));
    // Text of nothing but white space makes the attempt "empty", which ends it without an error
    // and can be reused like "complete".
    if (still_pending) final_status = base::trim_white_space(reading->text).empty() ? "empty" : "complete";
  } else {
    const AppError& error = std::get<AppError>(outcome);
    record["error"] = json::to_value(error);
    // Codes that job_end does not list skip this block, so the remaining pages stay queued for
    // next.
    if (const std::optional<std::string_view> ended = job_end(error.code)) {
      LUMARO_CHECK(db.execute(kCancelQueued, job_id));
      LUMARO_CHECK(jobs::set_job_status(db, job_id, *ended));
    }
    if (still_pending) final_status = attempt_end(error.code);
  }
  record["status"] = final_status;
  record["finishedAt"] = LUMARO_TRY(now(db));
  const std::string ended = json::write(record);
  // The status goes into the column and, through the record, into the JSON, from the same
  // final_status.
  LUMARO_CHECK(db.execute(kFinishAttempt, {final_status, ended, attempt_id}));
  LUMARO_CHECK(db.execute(kMoveNotebook, {ordinal, notebook_id}));
  return store.commit_settled(transaction, [&](base::Connection& reopened) {
    return holds_text(reopened, kAttemptData, attempt_id, ended);
  });
}

// Ends an active job with the status the caller picks. Given "interrupted", the job and its
// pending attempt become "interrupted", while queued attempts, which never started, become
// "canceled".
app::Result<bool> cancel(Store& store, std::string_view notebook_id, std::string_view job_id,
                         std::string_view status) {
  base::Connection& db = store.connection();
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  const std::optional<std::string> owner = LUMARO_TRY(optional_row(db.query_row(kJobNotebook, job_id, text_cell)));
  if (!owner) return std::unexpected(request("The extraction job is unavailable."));
  if (*owner != notebook_id) return std::unexpected(request("The job does not belong to this notebook."));
  const std::string current = LUMARO_TRY(db.query_row(kJobStatus, job_id, text_cell));
  // The job has already ended, so nothing is written and false is answered; calling cancel twice
  // is harmless.
  if (current != "pending" && current != "save-failed") return false;
  LUMARO_CHECK(db.execute(kEndPending, {status, job_id}));
  LUMARO_CHECK(db.execute(kCancelQueued, job_id));
  LUMARO_CHECK(jobs::set_job_status(db, job_id, status));
  // One step for the whole command, however many attempts it ended.
  LUMARO_CHECK(db.execute(kBumpRevision, {notebook_id, kLastRevision}));
  return store.commit_settled(transaction, [&](base::Connection& reopened) {
    return holds_text(reopened, kJobStatus, job_id, status);
  });
}

// Changes the queued attempts and the job only: a pending attempt keeps its status and the
// notebook its revision. Once "interrupted", the job no longer counts as active, so a new one can
// be admitted.
app::Result<bool> end_recovery(Store& store, std::string_view job_id) {
  base::Connection& db = store.connection();
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  LUMARO_CHECK(db.execute(kCancelQueued, job_id));
  LUMARO_CHECK(jobs::set_job_status(db, job_id, "interrupted"));
  return store.commit_settled(transaction, [&](base::Connection& reopened) {
    return holds_text(reopened, kJobStatus, job_id, "interrupted");
  });
}

// Answers in two shapes: with "extractionId" one full record, otherwise a page of up to fifty
// records, newest first, with a cursor.
app::Result<json::Value> listing(base::Connection& db, const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "pageVersionId")));
  // Read only for its failure: a page version that cannot be read in this notebook stops the call
  // here.
  LUMARO_CHECK(v3::object<json::Value>(db, Table::PageVersions, notebook_id, version_id));

  if (const json::Value* one = member(arguments, "extractionId"); one != nullptr && one->is_string()) {
    json::Value record = LUMARO_TRY(jobs::attempt(db, notebook_id, one->get<std::string>()));
    const json::Value* page = member(record, "pageVersionId");
    // The attempt lookup checks the notebook alone, so the page has to be compared separately.
    if (page == nullptr || !page->is_string() || page->get_ref<const std::string&>() != version_id)
      return std::unexpected(request("This reading belongs to another page."));
    return record;
  }

  // Starts at the largest rowid, so a call without a cursor begins with the newest attempt.
  std::int64_t bound = std::numeric_limits<std::int64_t>::max();
  if (const json::Value* before = member(arguments, "beforeRowId"); before != nullptr) {
    if (before->is_number_unsigned()) {
      const auto value = before->get<std::uint64_t>();
      // A larger number cannot be a rowid and would not survive the cast; the bound then stays at
      // its maximum, as if no cursor had been given.
      if (value <= static_cast<std::uint64_t>(bound)) bound = static_cast<std::int64_t>(value);
    } else if (before->is_number_integer()) {
      bound = before->get<std::int64_t>();
    }
  }
  base::Statement statement = LUMARO_TRY(db.prepare(kListAttempts));
  const auto rows = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
      {notebook_id, version_id, bound}, [](const base::Row& row) -> base::Result<std::pair<std::string, std::int64_t>> {
        return std::pair{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::int64_t>(1))};
      }))));
  json::Value listed = json::Value::array();
  for (const auto& [id, rowid] : rows) {
    json::Value record = LUMARO_TRY(jobs::attempt(db, notebook_id, id));
    // The list goes without the bulky fields; a caller gets them by asking for one attempt with
    // "extractionId".
    record.erase("text");
    record.erase("lines");
    listed.push_back(std::move(record));
  }
  json::Value out = json::Value::object();
  out["attempts"] = std::move(listed);
  // A full page gives its last rowid as the next "beforeRowId". With 120 attempts the pages hold
  // 50, 50 and 20 and the third has a null cursor; with exactly 100 a third, empty page follows.
  out["nextRowId"] = rows.size() == kListing ? json::Value(rows.back().second) : json::Value(nullptr);
  return out;
}

}  // namespace pages::queue

}  // namespace lumaro::store

// ---- the store's entry points ----

namespace lumaro::store {

// Unlike the listing below, admission works on what envelope_object makes of the arguments, so
// replay and hash see that form as well.
app::Result<json::Value> Store::admit_page_extraction(const json::Value& arguments, bool available) {
  return pages::queue::admit(*this, envelope_object(arguments), available);
}

app::Result<std::optional<NextPageAttempt>> Store::next_page_attempt(std::string_view job_id) {
  return pages::queue::next(*this, job_id);
}

app::Result<bool> Store::finish_page_attempt(std::string_view attempt_id, const PageOutcome& outcome) {
  return pages::queue::finish(*this, attempt_id, outcome);
}

app::Result<bool> Store::cancel_page_job(std::string_view notebook_id, std::string_view job_id,
                                         std::string_view status) {
  return pages::queue::cancel(*this, notebook_id, job_id, status);
}

app::Result<bool> Store::end_page_job_recovery(std::string_view job_id) {
  return pages::queue::end_recovery(*this, job_id);
}

// Takes the connection and not the store because it commits nothing; its reads are separate
// statements without a transaction around them.
app::Result<json::Value> Store::page_extractions(const json::Value& arguments) {
  return pages::queue::listing(*connection_, arguments);
}

}  // namespace lumaro::store
