/*
 * Reads the heads of a notebook's page collection and review state, moves them to emptied
 * versions, and brings work derived from pages back in line with the collection. The collection is
 * the source of truth: reconcile_sources takes the active page versions from it and tests
 * mathematics, draft and queued attempts against that set, so a new collection must be in place
 * before it runs. The projection walks the same entries and joins images, attempts and readings to
 * them. No function here opens a transaction, so an error midway leaves earlier writes for the
 * caller to roll back.
 */
#include "app/store/pages/page_state.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/origin.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_sql.hpp"
#include "app/store/records.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::pages {
namespace {

// Imports already interrupted match again and get the same values, so repeating the statement
// changes nothing further. Dropping the token leaves an interrupted import with no publication
// token in its row.
constexpr std::string_view kInterruptImports =
    "UPDATE page_imports SET status='interrupted',publication_token=NULL WHERE notebook_id=?1 "
    "AND status NOT IN ('complete','discarded')";
constexpr std::string_view kUnsetMath = "UPDATE notebooks SET current_math_id=NULL WHERE id=?1";
constexpr std::string_view kQueuedAttempts =
    "SELECT id,page_version_id FROM page_extraction_attempts WHERE notebook_id=?1 AND status='queued'";
// json_set replaces the one key and keeps the rest of the record; data that is not JSON makes the
// statement fail.
constexpr std::string_view kCancelAttempt =
    "UPDATE page_extraction_attempts SET status='canceled',data=json_set(data,'$.status','canceled') WHERE id=?1";
// Attempts may share an ordinal, so rowid breaks the tie: of two attempts at ordinal 7 with rowids
// 12 and 13, the one at 13 is taken.
constexpr std::string_view kLatestAttempt =
    "SELECT id,status FROM page_extraction_attempts WHERE page_version_id=?1 ORDER BY ordinal DESC,rowid DESC LIMIT 1";
constexpr std::string_view kDerivative =
    "SELECT asset_id FROM page_derivatives WHERE page_version_id=?1 AND quarter_turns=?2 AND purpose=?3 AND "
    "profile=?4";
// Matches by image hash within the notebook, not by page version, so a finished attempt on one
// page also serves another page whose image has the same bytes. An attempt under another adapter
// profile does not count.
constexpr std::string_view kCachedAttempt =
    "SELECT data FROM page_extraction_attempts WHERE notebook_id=?1 AND status IN ('complete','empty') AND "
    "json_extract(data,'$.preparedHash')=?2 AND json_extract(data,'$.adapterProfile')=?3 "
    "ORDER BY ordinal DESC,rowid DESC LIMIT 1";
// SUM over no rows is NULL in SQLite; COALESCE turns that into 0 for a notebook without images.
constexpr std::string_view kRetainedBytes =
    "SELECT COALESCE(SUM(length(bytes)),0) FROM image_assets WHERE notebook_id=?1";
constexpr std::string_view kImageProfile = "page-image-v1";
// Holds the same text as the constant in page_jobs.hpp, which is not included here, so a change to
// one does not reach the other.
constexpr std::string_view kRecognitionProfile = "mathpix-page-v1";

base::Result<std::string> text(const base::Row& row) { return row.get<std::string>(0); }

// The SQL must select the record's text as its first column and take the notebook as its one
// parameter. Text that parses to something other than an object, such as an array, is rejected
// here, so callers can look up members directly.
app::Result<json::Value> current(base::Connection& connection, std::string_view sql, std::string_view notebook_id) {
  const std::string data = LUMARO_TRY(connection.query_row_kept(sql, notebook_id, text));
  json::Value record = LUMARO_TRY(read_json_value(data));
  if (!record.is_object()) return std::unexpected(invalid_data());
  return record;
}

// A member the record must hold with the given type, else the record is invalid.
app::Result<const json::Value*> member(const json::Value& record, std::string_view key,
                                       bool (json::Value::*is)() const noexcept) {
  // A missing key and a value of the wrong type give the same error. The pointer returned points
  // into the record, which must therefore outlive it and stay unchanged while it is used.
  const auto found = record.find(key);
  if (found == record.end() || !((*found).*is)()) return std::unexpected(invalid_data());
  return &*found;
}

app::Result<std::string> text_member(const json::Value& record, std::string_view key) {
  const json::Value* value = LUMARO_TRY(member(record, key, &json::Value::is_string));
  return value->get<std::string>();
}

// The compact texts of the two versions clear writes, keys in their records'
// declared order.
std::string empty_collection(std::string_view id, std::string_view notebook_id, std::string_view parent_id) {
  // write_string supplies the quotes and escaping, so the literals around it carry none for the
  // value. With ids c2, n1 and parent c1 the text is
  // {"id":"c2","notebookId":"n1","parentId":"c1","entries":[]}.
  std::string out = "{\"id\":";
  json::write_string(out, id);
  out += ",\"notebookId\":";
  json::write_string(out, notebook_id);
  out += ",\"parentId\":";
  json::write_string(out, parent_id);
  out += ",\"entries\":[]}";
  return out;
}

// Both modes are carried over from the review state being replaced; clearing drops the selection
// and passages but not the reader's mode choices.
std::string cleared_review(std::string_view id, std::string_view source_mode, std::string_view interpretation_mode) {
  std::string out = "{\"id\":";
  json::write_string(out, id);
  out += ",\"selectedPageId\":null,\"sourceMode\":";
  json::write_string(out, source_mode);
  out += ",\"interpretationMode\":";
  json::write_string(out, interpretation_mode);
  out += ",\"passages\":[]}";
  return out;
}

// The set holds its own copies of the ids, so it stays usable after the collection record is gone.
// One malformed entry fails the whole call rather than being skipped, since a version left out
// would make live sources look stale.
app::Result<std::unordered_set<std::string>> active_versions(const json::Value& collection) {
  const json::Value* entries = LUMARO_TRY(member(collection, "entries", &json::Value::is_array));
  std::unordered_set<std::string> active;
  for (const json::Value& entry : *entries) {
    if (!entry.is_object()) return std::unexpected(invalid_data());
    active.insert(LUMARO_TRY(text_member(entry, "pageVersionId")));
  }
  return active;
}

// A page origin none of whose passages lies on an active page version.
bool stale(const model::InputOrigin& origin, const std::unordered_set<std::string>& active) {
  // Origins of other kinds are never stale. One passage on an active version is enough to keep a
  // page origin: with passages on v1 and v2 and only v2 active, it stays. A page origin with no
  // passages at all counts as stale.
  const auto* pages = std::get_if<model::InputOrigin::Pages>(&origin);
  if (pages == nullptr) return false;
  for (const auto& passage : pages->passages) {
    if (active.contains(passage.page_version_id)) return false;
  }
  return true;
}

app::Result<json::Value> derived_image(base::Connection& connection, std::string_view notebook_id,
                                       std::string_view version_id, std::int64_t quarter_turns,
                                       std::string_view purpose) {
  // Derivatives are stored per rotation, so the lookup uses the entry's current quarter turns. A
  // missing derivative is an error here, not an empty result, and it fails the projection that
  // asked for it.
  const std::string asset_id = LUMARO_TRY(
      connection.query_row(kDerivative, {version_id, quarter_turns, purpose, kImageProfile}, text));
  return v3::object<json::Value>(connection, Table::ImageAssets, notebook_id, asset_id);
}

app::Result<json::Value> entry(base::Connection& connection, std::string_view notebook_id,
                               const json::Value& collection_entry) {
  if (!collection_entry.is_object()) return std::unexpected(invalid_data());
  const std::string page_id = LUMARO_TRY(text_member(collection_entry, "pageId"));
  const std::string version_id = LUMARO_TRY(text_member(collection_entry, "pageVersionId"));
  const json::Value* turns = LUMARO_TRY(member(collection_entry, "quarterTurns", &json::Value::is_number_integer));
  const std::int64_t quarter_turns = turns->get<std::int64_t>();

  const json::Value version = LUMARO_TRY(v3::object<json::Value>(connection, Table::PageVersions, notebook_id, version_id));
  if (!version.is_object()) return std::unexpected(invalid_data());
  const std::string original_id = LUMARO_TRY(text_member(version, "originalAssetId"));
  json::Value original = LUMARO_TRY(v3::object<json::Value>(connection, Table::ImageAssets, notebook_id, original_id));

  json::Value extraction = nullptr;
  // Having no attempt is a normal state and leaves extraction null; other query errors end the
  // call.
  auto attempt = connection.query_row(kLatestAttempt, version_id, [](const base::Row& row) -> base::Result<json::Value> {
    json::Value found = json::Value::object();
    found["id"] = LUMARO_TRY(row.get<std::string>(0));
    found["status"] = LUMARO_TRY(row.get<std::string>(1));
    return found;
  });
  if (attempt) {
    extraction = std::move(*attempt);
  } else if (!std::holds_alternative<base::Error::NoRows>(attempt.error().kind)) {
    return std::unexpected(model::AppError(std::move(attempt).error()));
  }

  json::Value preview = LUMARO_TRY(derived_image(connection, notebook_id, version_id, quarter_turns, "preview"));
  if (!preview.is_object()) return std::unexpected(invalid_data());
  const std::string preview_hash = LUMARO_TRY(text_member(preview, "sha256"));
  // The preview's hash is compared with the preparedHash of finished attempts, so turning a page,
  // which selects another preview, can change whether an earlier reading applies.
  const std::optional<std::string> cached = LUMARO_TRY(
      optional_row(connection.query_row(kCachedAttempt, {notebook_id, preview_hash, kRecognitionProfile}, text)));
  // Parsed only as a check: an unreadable cached record fails the projection instead of being
  // reported as a reusable reading.
  if (cached) LUMARO_CHECK(read_json_value(*cached));
  json::Value thumbnail = LUMARO_TRY(derived_image(connection, notebook_id, version_id, quarter_turns, "thumbnail"));
  const std::optional<std::string> reading =
      LUMARO_TRY(optional_row(connection.query_row(sql::kReadingHead, version_id, text)));

  json::Value out = json::Value::object();
  out["extraction"] = std::move(extraction);
  out["name"] = LUMARO_TRY(text_member(version, "name"));
  out["origin"] = LUMARO_TRY(text_member(version, "origin"));
  out["original"] = std::move(original);
  out["pageId"] = page_id;
  out["pageVersionId"] = version_id;
  out["preview"] = std::move(preview);
  out["quarterTurns"] = quarter_turns;
  out["readingId"] = reading ? json::Value(*reading) : json::Value(nullptr);
  // False as soon as a finished attempt exists for this image, even when this page version has no
  // reading head or attempt of its own.
  out["requiresRequest"] = !cached.has_value();
  out["thumbnail"] = std::move(thumbnail);
  return out;
}

}  // namespace

app::Result<json::Value> collection(base::Connection& connection, std::string_view notebook_id) {
  return current(connection, sql::kCollection, notebook_id);
}

app::Result<json::Value> review_state(base::Connection& connection, std::string_view notebook_id) {
  return current(connection, sql::kReviewState, notebook_id);
}

app::Status clear(base::Connection& connection, std::string_view notebook_id, std::int64_t ordinal) {
  const json::Value pages = LUMARO_TRY(collection(connection, notebook_id));
  const json::Value* entries = LUMARO_TRY(member(pages, "entries", &json::Value::is_array));
  // A collection that is already empty keeps its id, so repeated clearing adds no versions.
  // Otherwise the new row goes in before the head moves, because the head's collection_id
  // references page_collections.
  if (!entries->empty()) {
    const std::string parent_id = LUMARO_TRY(text_member(pages, "id"));
    const std::string id = store::id();
    const std::string data = empty_collection(id, notebook_id, parent_id);
    LUMARO_CHECK(connection.execute(sql::kInsertCollection, {id, notebook_id, data, ordinal}));
    LUMARO_CHECK(connection.execute(sql::kMoveCollection, {id, notebook_id}));
  }

  const json::Value review = LUMARO_TRY(review_state(connection, notebook_id));
  const std::string source_mode = LUMARO_TRY(text_member(review, "sourceMode"));
  const std::string interpretation_mode = LUMARO_TRY(text_member(review, "interpretationMode"));
  const json::Value* passages = LUMARO_TRY(member(review, "passages", &json::Value::is_array));
  const auto selected = review.find("selectedPageId");
  // A record without the key is treated like one with null, so neither causes a new version by
  // itself.
  const bool nothing_selected = selected == review.end() || selected->is_null();
  if (!nothing_selected || !passages->empty()) {
    const std::string id = store::id();
    const std::string data = cleared_review(id, source_mode, interpretation_mode);
    LUMARO_CHECK(connection.execute(sql::kInsertReview, {id, notebook_id, data, ordinal}));
    LUMARO_CHECK(connection.execute(sql::kMoveReview, {id, notebook_id}));
  }

  LUMARO_CHECK(connection.execute(kInterruptImports, notebook_id));
  // Reads the collection again and so sees the head moved above; run earlier, it would still find
  // the old pages active. It runs even when nothing was emptied, which also catches sources left
  // stale before.
  return reconcile_sources(connection, notebook_id, ordinal);
}

app::Status reconcile_sources(base::Connection& connection, std::string_view notebook_id, std::int64_t ordinal) {
  const std::unordered_set<std::string> active =
      LUMARO_TRY(active_versions(LUMARO_TRY(collection(connection, notebook_id))));
  const model::Notebook header = LUMARO_TRY(notebook(connection, notebook_id));

  // The view refers to text held by header, which must stay alive until the origin has been read.
  std::optional<std::string_view> math_id;
  if (header.current_math_revision_id) math_id = *header.current_math_revision_id;
  const std::optional<model::InputOrigin> math_origin = LUMARO_TRY(v3::origin(connection, math_id));
  if (math_origin && stale(*math_origin, active)) LUMARO_CHECK(connection.execute(kUnsetMath, notebook_id));

  // The replacement draft is empty with a typed origin, which is never stale, so a second run over
  // the same collection adds no further draft.
  const model::DraftVersion current_draft = LUMARO_TRY(v3::draft(connection, notebook_id));
  if (stale(current_draft.origin, active))
    LUMARO_CHECK(v3::new_draft(connection, notebook_id, "", model::InputOrigin::Typed{}, ordinal));

  // The rows are collected before the loop updates them, so no attempt changes status while the
  // query that selects on status is still being stepped. Attempts that are already pending are not
  // touched here.
  base::Statement queued = LUMARO_TRY(connection.prepare(kQueuedAttempts));
  const auto attempts = LUMARO_TRY(base::collect(LUMARO_TRY(queued.query_map(
      notebook_id, [](const base::Row& row) -> base::Result<std::pair<std::string, std::string>> {
        return std::pair{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
      }))));
  for (const auto& [attempt_id, version_id] : attempts) {
    if (!active.contains(version_id)) LUMARO_CHECK(connection.execute(kCancelAttempt, attempt_id));
  }
  return {};
}

app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id) {
  const json::Value pages = LUMARO_TRY(collection(connection, notebook_id));
  const json::Value* entries = LUMARO_TRY(member(pages, "entries", &json::Value::is_array));
  json::Value listed = json::Value::array();
  // Entries keep the collection's order, and an error in one fails the whole projection, so the
  // result never shows a partial list.
  for (const json::Value& collection_entry : *entries)
    listed.push_back(LUMARO_TRY(entry(connection, notebook_id, collection_entry)));
  // Sums the images stored for the notebook, not just those of the listed entries. Images of
  // removed pages still count while their rows remain, so the figure can be above zero with an
  // empty entries list.
  const std::int64_t retained = LUMARO_TRY(
      connection.query_row_kept(kRetainedBytes, notebook_id, [](const base::Row& row) { return row.get<std::int64_t>(0); }));

  json::Value out = json::Value::object();
  out["collectionId"] = LUMARO_TRY(text_member(pages, "id"));
  out["entries"] = std::move(listed);
  out["retainedBytes"] = retained;
  out["review"] = LUMARO_TRY(review_state(connection, notebook_id));
  return out;
}

}  // namespace lumaro::store::pages
