/*
 * Applies the page commands of a notebook: importing or retaking a photographed page, rotating,
 * removing and reordering pages, saving the page view, saving readings and turning passages into a
 * draft. Control enters through arm, which calls mutate; that reads the current collection once
 * and hands its entries to one handler by command name. A handler compares the caller's base ids
 * with the stored state, then writes new rows and moves heads. Collections, page views and
 * readings are kept as versions: a change inserts a row under a fresh id and repoints the head. No
 * transaction is opened here, so rows written before a failing step stay unless the caller undoes
 * them.
 */
#include "app/store/pages/page_commands.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "app/base/connection.hpp"
#include "app/base/text.hpp"
#include "app/digest/digest.hpp"
#include "app/model/editing.hpp"
#include "app/store/frame/apply.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_sql.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::pages {
namespace {

using model::AppError;
using ::lumaro::pages::ImageAsset;
using ::lumaro::pages::PageCollection;
using ::lumaro::pages::PageEntry;
using ::lumaro::pages::PagePassage;
using ::lumaro::pages::PageReading;
using ::lumaro::pages::PageReviewState;
using ::lumaro::pages::PageVersion;

constexpr std::string_view kAsset = "SELECT data,bytes FROM image_assets WHERE notebook_id=?1 AND sha256=?2";
constexpr std::string_view kInsertAsset = "INSERT INTO image_assets VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kInsertReading = "INSERT INTO page_reading_versions VALUES(?1,?2,?3,?4,?5)";
// One head row per page version: the first reading inserts it, and a later one only repoints it.
// The earlier rows in page_reading_versions are untouched.
constexpr std::string_view kMoveReading =
    "INSERT INTO page_reading_heads VALUES(?1,?2) ON CONFLICT(page_version_id) DO UPDATE SET "
    "reading_id=excluded.reading_id";
constexpr std::string_view kClearRedo = "UPDATE editing_heads SET redo='[]' WHERE notebook_id=?1";
// Matches on the notebook as well as the id, so an import id belonging to another notebook finds
// no row and is answered as unavailable.
constexpr std::string_view kImport =
    "SELECT data,publication_token,status FROM page_imports WHERE id=?1 AND notebook_id=?2";
constexpr std::string_view kNow = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
// OR IGNORE matters for a retake, where the page already has its row: the insert is skipped and
// the first creation time stays, while a new page gets its row here.
constexpr std::string_view kInsertPage = "INSERT OR IGNORE INTO source_pages VALUES(?1,?2,?3)";
constexpr std::string_view kInsertVersion = "INSERT INTO page_versions VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kInsertDerivative = "INSERT INTO page_derivatives VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kCompleteImport = "UPDATE page_imports SET status='complete',asset_id=?1 WHERE id=?2";
constexpr std::string_view kDropChunks = "DELETE FROM page_import_chunks WHERE import_id=?1";

AppError request(std::string message) { return AppError("invalid_request", std::move(message)); }

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// A payload member read as a JSON value (absent reads as null), converted to
// a record; a value of the wrong form is "invalid_data".
template <class T>
app::Result<T> member_as(const json::Value& payload, std::string_view key) {
  // An absent member and an explicit null look the same to the conversion, so whether either is
  // accepted depends on T. Callers that want a clearer message for an absent member ask has_member
  // first.
  json::Value value = nullptr;
  if (payload.is_object()) {
    if (const auto found = payload.find(key); found != payload.end()) value = *found;
  }
  json::Result<T> read = json::from_value<T>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

bool has_member(const json::Value& payload, std::string_view key) {
  return payload.is_object() && payload.contains(key);
}

// A member that is absent and one that is not text both give none. The base id checks rely on
// this: none differs from any stored id, so such a payload is answered as a conflict rather than
// as malformed data.
std::optional<std::string> text_or_none(const json::Value& payload, std::string_view key) {
  if (!payload.is_object()) return std::nullopt;
  const auto found = payload.find(key);
  if (found == payload.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

app::Result<std::string> now(base::Connection& db) { return LUMARO_TRY(db.query_row(kNow, {}, text_cell)); }

// The characters of `text` from `start` to `end` (Unicode scalar values).
std::string_view scalars(std::string_view text, std::uint64_t start, std::uint64_t end) {
  // Positions count characters while substr needs bytes, so each position becomes the byte length
  // of the prefix before it. In "é=1" with start 1 and end 3, the prefixes are 2 and 4 bytes long,
  // which gives "=1". An end at or before the start gives an empty view.
  const std::size_t from = core::utf8_scalar_prefix(text, start).size();
  const std::size_t to = core::utf8_scalar_prefix(text, end).size();
  return text.substr(from, to > from ? to - from : 0);
}

// Removes one pair of mathematics delimiters around a trimmed passage.
std::string_view undelimited(std::string_view text) {
  // The length test stops the opening and closing marks from sharing characters: "$$$" both starts
  // and ends with "$$", but has only three characters and so is not a "$$" pair.
  const auto wrapped = [&](std::string_view open, std::string_view close) {
    return text.size() >= 4 && text.starts_with(open) && text.ends_with(close);
  };
  // The two-character marks must be tried before the single dollar, or "$$x$$" would lose only its
  // outer dollars and come out as "$x$". Only one pair is removed, and spaces inside it stay.
  if (wrapped("$$", "$$") || wrapped("\\[", "\\]") || wrapped("\\(", "\\)")) return text.substr(2, text.size() - 4);
  if (text.size() >= 2 && text.front() == '$' && text.back() == '$') return text.substr(1, text.size() - 2);
  return text;
}

// ---- the commands --------------------------------------------------------

// The first entry naming the payload's page at its base version.
app::Result<std::size_t> addressed(const std::vector<PageEntry>& entries, const json::Value& payload) {
  // Both ids must be given and must match the same entry. A page that was retaken keeps its page
  // id but has a new version id, so a command built on the older version ends in the conflict
  // below.
  const std::optional<std::string> page = text_or_none(payload, "pageId");
  const std::optional<std::string> base = text_or_none(payload, "basePageVersionId");
  if (page && base) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].page_id == *page && entries[i].page_version_id == *base) return i;
    }
  }
  return std::unexpected(AppError("page_conflict", "The selected page has changed. Refresh its saved version."));
}

// The shared last step of the commands that change the page list. When the entries equal the
// stored ones nothing is written, the sources are not reconciled, and the Change says so, which
// keeps arm from recording the action.
app::Result<Change> collection_write(base::Connection& db, std::string_view notebook_id,
                                     std::vector<PageEntry> entries, std::int64_t ordinal, std::string action) {
  const bool wrote = LUMARO_TRY(set_collection(db, notebook_id, std::move(entries), ordinal));
  if (wrote) LUMARO_CHECK(reconcile_sources(db, notebook_id, ordinal));
  return Change{wrote, std::move(action)};
}

app::Result<Change> rotate(base::Connection& db, std::string_view notebook_id, std::vector<PageEntry> entries,
                           const json::Value& payload, std::int64_t ordinal) {
  const std::size_t at = LUMARO_TRY(addressed(entries, payload));
  const auto turns = payload.find("quarterTurns");
  // The range is tested in the number's own signedness before it is narrowed to eight bits;
  // otherwise 256 would wrap to 0 and pass. Fractions, negative numbers and anything above 3 are
  // refused.
  const bool valid = turns != payload.end() && turns->is_number_integer() && !turns->is_number_float() &&
                     (turns->is_number_unsigned() ? turns->get<std::uint64_t>() <= 3
                                                  : turns->get<std::int64_t>() >= 0 && turns->get<std::int64_t>() <= 3);
  if (!valid) return std::unexpected(request("Choose a quarter-turn rotation."));
  // The value replaces the stored rotation and is not added to it. Sending 1 twice leaves the page
  // at one quarter turn, and the second command writes nothing.
  entries[at].quarter_turns = static_cast<std::uint8_t>(turns->get<std::int64_t>());
  return collection_write(db, notebook_id, std::move(entries), ordinal, "page-rotate");
}

// Takes the entry out of the collection only; the page's versions, readings and images are not
// deleted. When the removed page was the selected one, the page view is moved on as well, so it
// does not name a page that has left.
app::Result<Change> remove(base::Connection& db, std::string_view notebook_id, std::vector<PageEntry> entries,
                           const json::Value& payload, std::int64_t ordinal) {
  const std::size_t at = LUMARO_TRY(addressed(entries, payload));
  const std::string removed = entries[at].page_id;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  PageReviewState review = LUMARO_TRY(current_review(db, notebook_id));
  if (review.selected_page_id == removed) {
    review.selected_page_id.reset();
    // After the erase, the same index holds the page that followed. With three pages, removing
    // index 0 selects the new index 0, while removing index 2 is cut to index 1, the new last
    // page. With no pages left the selection stays empty.
    if (!entries.empty()) review.selected_page_id = entries[std::min(at, entries.size() - 1)].page_id;
    LUMARO_CHECK(set_review(db, notebook_id, std::move(review), ordinal));
  }
  return collection_write(db, notebook_id, std::move(entries), ordinal, "page-remove");
}

// Builds the new list by copying the stored entries in the order asked for, so each page keeps its
// version and rotation. The payload supplies page ids alone and can't alter anything else about a
// page.
app::Result<Change> reorder(base::Connection& db, std::string_view notebook_id, const std::vector<PageEntry>& entries,
                            const json::Value& payload, std::int64_t ordinal) {
  if (!has_member(payload, "pageIds")) return std::unexpected(request("Supply the ordered page IDs."));
  const std::vector<std::string> ids = LUMARO_TRY(member_as<std::vector<std::string>>(payload, "pageIds"));
  const std::set<std::string> distinct(ids.begin(), ids.end());
  // Equal counts and no repeated id, together with the lookup below finding every id, make the
  // list a permutation of the active pages. Without the distinct count, [A, A] would pass for
  // pages A and B and silently drop B.
  if (ids.size() != entries.size() || distinct.size() != ids.size())
    return std::unexpected(request("Include every active page once."));
  std::vector<PageEntry> ordered;
  ordered.reserve(ids.size());
  for (const std::string& id : ids) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const PageEntry& entry) { return entry.page_id == id; });
    if (found == entries.end()) return std::unexpected(request("A page does not belong to this collection."));
    ordered.push_back(*found);
  }
  return collection_write(db, notebook_id, std::move(ordered), ordinal, "page-reorder");
}

// Replaces the whole page view with the one given, provided the caller saw the current one. It
// answers no action name, so a change of view is reported to arm as changed but unnamed.
app::Result<Change> save_review(base::Connection& db, std::string_view notebook_id,
                                const std::vector<PageEntry>& entries, const json::Value& payload,
                                std::int64_t ordinal) {
  const PageReviewState current = LUMARO_TRY(current_review(db, notebook_id));
  if (text_or_none(payload, "baseStateId") != current.id)
    return std::unexpected(AppError("page_view_conflict", "The page selection has changed."));
  if (!has_member(payload, "state")) return std::unexpected(request("Supply the page view."));
  PageReviewState state = LUMARO_TRY(member_as<PageReviewState>(payload, "state"));
  if ((state.source_mode != "pages" && state.source_mode != "writing") ||
      (state.interpretation_mode != "reading" && state.interpretation_mode != "mathematics"))
    return std::unexpected(request("Choose a page view."));
  // No selection is allowed; a selection must be a page in the current collection.
  if (state.selected_page_id &&
      std::none_of(entries.begin(), entries.end(),
                   [&](const PageEntry& entry) { return entry.page_id == *state.selected_page_id; }))
    return std::unexpected(request("Select an active page."));
  // Passages on pages no longer active are accepted here, because this only saves a selection.
  // Each must still fit its saved reading. The returned texts are not needed.
  LUMARO_CHECK(validate_passages(db, notebook_id, state.passages, false));
  state.id = current.id;
  const bool wrote = LUMARO_TRY(set_review(db, notebook_id, std::move(state), ordinal));
  return Change{wrote, std::nullopt};
}

// Turns selected passages into a new draft. The caller must have seen both the current draft and
// the current collection: passages chosen against an older page list, or over newer writing, are
// refused before anything is written.
app::Result<Change> prepare_draft(base::Connection& db, std::string_view notebook_id,
                                  const PageCollection& collection, const json::Value& payload,
                                  std::int64_t ordinal) {
  const model::DraftVersion draft = LUMARO_TRY(v3::draft(db, notebook_id));
  if (text_or_none(payload, "baseDraftId") != draft.id)
    return std::unexpected(AppError(
        "draft_conflict", "Newer mathematical writing is saved. Keep it or review the selected passages again."));
  if (text_or_none(payload, "collectionRevisionId") != collection.id)
    return std::unexpected(AppError("page_conflict", "The page collection changed. Review the selection again."));
  const std::vector<PagePassage> passages = LUMARO_TRY(member_as<std::vector<PagePassage>>(payload, "passages"));
  if (passages.empty()) return std::unexpected(request("Select mathematics from a page reading."));
  // Unlike saving the view, this requires each passage to lie on a page version in the current
  // collection.
  const std::vector<std::string> texts = LUMARO_TRY(validate_passages(db, notebook_id, passages, true));
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += texts[i];
  }
  // The limit is on characters, not bytes, and the joining newlines count. Two passages of 512
  // characters make 1025 and so exceed the 1024 that the message states.
  if (core::utf8_scalar_count(joined) > kMaxDraftBlock)
    return std::unexpected(AppError(
        "mathematical_input_limit",
        "Select a mathematical block of at most 1024 characters. The full page readings remain saved."));
  // The draft records which collection and passages it came from, and is marked as not corrected
  // because its text is exactly what the passages gave. check_origin tests an origin of this kind.
  model::InputOrigin::Pages origin;
  origin.collection_revision_id = collection.id;
  origin.passages = passages;
  origin.corrected = false;
  const model::DraftVersion written = LUMARO_TRY(v3::new_draft(db, notebook_id, joined, origin, ordinal));
  LUMARO_CHECK(db.execute(kClearRedo, notebook_id));
  // Whether anything changed is judged by the draft id, so an answer from new_draft carrying the
  // id of the draft read above counts as no change.
  return Change{written.id != draft.id, std::nullopt};
}

// Serves two commands: save_page_reading takes its text from the payload as a correction, and
// adopt_page_extraction takes it from a finished extraction attempt. Both pass the same conflict,
// length and equality checks before a new reading is added.
app::Result<Change> save_reading(base::Connection& db, std::string_view kind, std::string_view notebook_id,
                                 const json::Value& payload, std::int64_t ordinal) {
  const std::string version_id(LUMARO_TRY(text(payload, "pageVersionId")));
  LUMARO_CHECK(v3::object<json::Value>(db, Table::PageVersions, notebook_id, version_id));
  const std::optional<std::string> head = LUMARO_TRY(reading_head(db, version_id));
  const std::optional<std::string> base = text_or_none(payload, "baseReadingId");
  // Both sides may be none: the first reading of a page version is accepted only when the payload
  // names no base. Once a reading exists, its id must be given.
  if (base != head)
    return std::unexpected(AppError("reading_conflict",
                                    "A newer reading is saved. Keep your correction and review that version."));
  std::optional<PageReading> current;
  if (head) current = LUMARO_TRY(v3::object<PageReading>(db, Table::PageReadingVersions, notebook_id, *head));

  std::string new_text;
  std::optional<std::string> extraction;
  bool corrected = true;
  if (kind == "adopt_page_extraction") {
    const std::string attempt_id(LUMARO_TRY(text(payload, "extractionId")));
    const json::Value attempt =
        LUMARO_TRY(v3::object<json::Value>(db, Table::PageExtractionAttempts, notebook_id, attempt_id));
    const std::optional<std::string> status = text_or_none(attempt, "status");
    // An attempt must belong to this very page version, not just to the same page, so text read
    // from an earlier photograph can't be adopted for its replacement. Status "empty" counts as
    // finished and may be adopted.
    if (text_or_none(attempt, "pageVersionId") != version_id || (status != "complete" && status != "empty"))
      return std::unexpected(request("Choose a completed reading for this page."));
    new_text = std::string(LUMARO_TRY(text(attempt, "text")));
    extraction = attempt_id;
    corrected = false;
  } else {
    // A correction keeps the extraction id of the reading it replaces, so hand-edited text can
    // still be traced to the extraction it began from. With no earlier reading there is none.
    if (current) extraction = current->extraction_id;
    new_text = std::string(LUMARO_TRY(text(payload, "text")));
  }
  if (core::utf8_scalar_count(new_text) > kMaxReading)
    return std::unexpected(AppError("reading_limit", "Keep this page reading within 128,000 characters."));
  // Only the text is compared. Adopting an extraction whose text equals the current reading adds
  // no version, and the current reading keeps its own extraction id and corrected flag.
  if (current && current->text == new_text) return Change{false, std::nullopt};
  LUMARO_CHECK(new_reading(db, notebook_id, version_id, new_text, extraction, corrected, ordinal));
  LUMARO_CHECK(db.execute(kClearRedo, notebook_id));
  return Change{true, std::nullopt};
}

// The columns of kImport in their order; the token may be null in the database, and finish_import
// then treats the import as stopped.
struct ImportRow {
  std::string data;
  std::optional<std::string> token;
  std::string status;
};

// Publishes a received import as a page. All conflict, limit and digest checks come before the
// first write; then the image, page, version and derivatives are stored, the import is closed, the
// page is selected, and the collection is written last. A retake gives an existing page a new
// version in its old position; otherwise a new page goes at the end.
app::Result<Change> finish_import(base::Connection& db, std::string_view notebook_id, std::vector<PageEntry> entries,
                                  const json::Value& payload, std::int64_t ordinal,
                                  std::optional<page_images::PreparedImage> image) {
  const std::string import_id(LUMARO_TRY(text(payload, "importId")));
  const std::optional<ImportRow> row = LUMARO_TRY(optional_row(
      db.query_row(kImport, {import_id, notebook_id}, [](const base::Row& r) -> base::Result<ImportRow> {
        return ImportRow{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::optional<std::string>>(1)),
                         LUMARO_TRY(r.get<std::string>(2))};
      })));
  if (!row) return std::unexpected(request("The import is unavailable."));
  const AppError stopped("import_stopped", "Resume this saved import explicitly before adding its page.");
  // An import is finished once: kCompleteImport changes the status below, so a second attempt with
  // the same import id stops here.
  if (row->status != "receiving") return std::unexpected(stopped);
  if (!row->token || text_or_none(payload, "publicationToken") != row->token) {
    // When the payload holds no token as text, text() gets the chance to report that member
    // itself. A token that is present but different is answered as a stopped import.
    if (!text_or_none(payload, "publicationToken")) LUMARO_CHECK(text(payload, "publicationToken"));
    return std::unexpected(stopped);
  }
  const json::Value record = LUMARO_TRY(read_json_value(row->data));
  if (!record.is_object()) return std::unexpected(invalid_data());

  std::optional<std::string> retaken;
  std::optional<std::string> base;
  // A replacement target saved with the import takes precedence over the payload. The payload may
  // leave it out, but if it names a page, both the page and its base version must agree with the
  // record. Only an import saved without a target takes one from the payload.
  if (const std::optional<std::string> named = text_or_none(record, "retakePageId")) {
    if (has_member(payload, "retakePageId")) {
      const auto same = [&](std::string_view key) {
        const bool in_payload = payload.contains(key), in_record = record.contains(key);
        // A key absent on both sides agrees; a key present on one side alone does not.
        if (in_payload != in_record) return false;
        return !in_payload || json::equal(payload[std::string(key)], record[std::string(key)]);
      };
      if (!same("retakePageId") || !same("basePageVersionId"))
        return std::unexpected(AppError("page_conflict", "This saved replacement belongs to another page version."));
    }
    retaken = named;
    base = text_or_none(record, "basePageVersionId");
  } else if (const std::optional<std::string> asked = text_or_none(payload, "retakePageId")) {
    retaken = asked;
    base = text_or_none(payload, "basePageVersionId");
  }

  std::optional<std::size_t> replaced;
  // The page limit applies only to additions. A retake swaps one entry for another, so it still
  // works in a full notebook.
  if (!retaken) {
    if (entries.size() >= kMaxPages)
      return std::unexpected(AppError(
          "page_limit", "This notebook holds at most 100 active pages. Remove a page before adding another."));
  } else {
    for (std::size_t i = 0; i < entries.size() && !replaced; ++i) {
      // A retake without a base version never matches and ends in the conflict, because it can't
      // show which version it meant to replace.
      if (entries[i].page_id == *retaken && base && entries[i].page_version_id == *base) replaced = i;
    }
    if (!replaced)
      return std::unexpected(
          AppError("page_conflict", "The page being retaken has changed. Its original is preserved."));
  }
  if (!image) return std::unexpected(request("Image preparation is required."));
  const std::optional<std::string> declared = text_or_none(record, "sha256");
  std::string expected = declared.value_or("");
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  // Ties the prepared image to this import: the digest of the original bytes is computed again and
  // compared with the one saved in the import record, whose letters A to F were lowered above. An
  // image prepared from other bytes is refused before anything is stored.
  if (digest::sha256_hex(page_images::as_text(image->original)) != expected)
    return std::unexpected(request("The prepared original does not match the import."));

  const ImageAsset original =
      LUMARO_TRY(save_asset(db, notebook_id, image->original, image->mime, image->width, image->height));
  const std::string page_id = retaken ? *retaken : store::id();
  LUMARO_CHECK(db.execute(kInsertPage, {page_id, notebook_id, LUMARO_TRY(now(db))}));
  PageVersion version;
  version.id = store::id();
  version.page_id = page_id;
  version.notebook_id = std::string(notebook_id);
  // A retake links back to the version it replaces, so a page's photographs form a chain. A new
  // page's first version has no parent.
  if (replaced) version.parent_version_id = entries[*replaced].page_version_id;
  version.original_asset_id = original.id;
  version.name = std::string(LUMARO_TRY(text(record, "name")));
  version.origin = std::string(LUMARO_TRY(text(record, "origin")));
  version.created_at = LUMARO_TRY(now(db));
  LUMARO_CHECK(db.execute(kInsertVersion, {version.id, notebook_id, page_id, json::to_text(version), ordinal}));
  for (const page_images::Derivative& derivative : image->derivatives) {
    // Derivatives go through the same store as the original, so one whose bytes equal an image
    // already kept in the notebook shares that image's row.
    const ImageAsset stored = LUMARO_TRY(save_asset(db, notebook_id, derivative.asset.bytes, derivative.asset.mime,
                                                    derivative.asset.width, derivative.asset.height));
    LUMARO_CHECK(db.execute(kInsertDerivative, {version.id, std::int64_t{derivative.quarter_turns}, derivative.purpose,
                                                kImageProfile, stored.id}));
  }
  // The rotation starts at 0 even for a retake, since turns chosen for the former photograph say
  // nothing about the new one.
  const PageEntry entry{page_id, version.id, 0};
  if (replaced)
    entries[*replaced] = entry;
  else
    entries.push_back(entry);
  LUMARO_CHECK(db.execute(kCompleteImport, {original.id, import_id}));
  LUMARO_CHECK(db.execute(kDropChunks, import_id));
  // Selects the new page and shows its reading, whatever view was saved before; the passages held
  // in that view are carried over.
  PageReviewState review = LUMARO_TRY(current_review(db, notebook_id));
  review.selected_page_id = page_id;
  review.source_mode = "pages";
  review.interpretation_mode = "reading";
  LUMARO_CHECK(set_review(db, notebook_id, std::move(review), ordinal));
  return collection_write(db, notebook_id, std::move(entries), ordinal, retaken ? "page-retake" : "page-add");
}

}  // namespace

app::Result<PageCollection> current_collection(base::Connection& db, std::string_view notebook_id) {
  const std::string data = LUMARO_TRY(db.query_row(sql::kCollection, notebook_id, text_cell));
  return read_json<PageCollection>(data);
}

app::Result<PageReviewState> current_review(base::Connection& db, std::string_view notebook_id) {
  const std::string data = LUMARO_TRY(db.query_row(sql::kReviewState, notebook_id, text_cell));
  return read_json<PageReviewState>(data);
}

// A page version without a reading is an ordinary case and gives none. The collection and page
// view lookups above do not make this allowance, so a notebook is expected to have both.
app::Result<std::optional<std::string>> reading_head(base::Connection& db, std::string_view page_version_id) {
  return optional_row(db.query_row(sql::kReadingHead, page_version_id, text_cell));
}

// Adds a collection version only when the entries differ, order and rotation included. The new
// version carries the id of the one it follows. The row goes in before the head is pointed at it.
app::Result<bool> set_collection(base::Connection& db, std::string_view notebook_id, std::vector<PageEntry> entries,
                                 std::int64_t ordinal) {
  const PageCollection current = LUMARO_TRY(current_collection(db, notebook_id));
  if (current.entries == entries) return false;
  PageCollection next{store::id(), std::string(notebook_id), current.id, std::move(entries)};
  LUMARO_CHECK(db.execute(sql::kInsertCollection, {next.id, notebook_id, json::to_text(next), ordinal}));
  LUMARO_CHECK(db.execute(sql::kMoveCollection, {next.id, notebook_id}));
  return true;
}

app::Result<bool> set_review(base::Connection& db, std::string_view notebook_id, PageReviewState state,
                             std::int64_t ordinal) {
  const PageReviewState current = LUMARO_TRY(current_review(db, notebook_id));
  // The ids are made equal first so that the comparison sees only the content. The caller's id
  // therefore never matters, and a real change gets a fresh one just below.
  state.id = current.id;
  if (state == current) return false;
  state.id = store::id();
  LUMARO_CHECK(db.execute(sql::kInsertReview, {state.id, notebook_id, json::to_text(state), ordinal}));
  LUMARO_CHECK(db.execute(sql::kMoveReview, {state.id, notebook_id}));
  return true;
}

// Keeps each image once per notebook, found by its digest. When the bytes are already stored, the
// existing asset is answered as it was saved, and the mime type and size passed in are not used.
app::Result<ImageAsset> save_asset(base::Connection& db, std::string_view notebook_id, const page_images::Bytes& bytes,
                                   std::string_view mime, std::uint32_t width, std::uint32_t height) {
  const std::string digest = digest::sha256_hex(page_images::as_text(bytes));
  struct Stored {
    std::string data;
    std::vector<std::uint8_t> bytes;
  };
  const std::optional<Stored> stored = LUMARO_TRY(optional_row(
      db.query_row(kAsset, {notebook_id, digest}, [](const base::Row& row) -> base::Result<Stored> {
        return Stored{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::vector<std::uint8_t>>(1))};
      })));
  if (stored) {
    // The digest only finds the candidate; the full bytes decide. Without this, two different
    // images with one digest would be treated as the same.
    if (stored->bytes != bytes) return std::unexpected(request("Image identity collision."));
    return read_json<ImageAsset>(stored->data);
  }
  ImageAsset asset{store::id(), std::string(notebook_id), digest, std::string(mime), bytes.size(), width, height, false};
  LUMARO_CHECK(db.execute(kInsertAsset, {asset.id, notebook_id, digest, json::to_text(asset), bytes}));
  return asset;
}

app::Result<PageReading> new_reading(base::Connection& db, std::string_view notebook_id,
                                     std::string_view page_version_id, std::string_view text,
                                     const std::optional<std::string>& extraction_id, bool corrected,
                                     std::int64_t ordinal) {
  PageReading reading;
  reading.id = store::id();
  // The parent must be read before the head moves, or the reading would name itself as its own
  // parent.
  reading.parent_id = LUMARO_TRY(reading_head(db, page_version_id));
  reading.notebook_id = std::string(notebook_id);
  reading.page_version_id = std::string(page_version_id);
  reading.extraction_id = extraction_id;
  reading.text = std::string(text);
  reading.corrected = corrected;
  LUMARO_CHECK(db.execute(kInsertReading, {reading.id, notebook_id, page_version_id, json::to_text(reading), ordinal}));
  LUMARO_CHECK(db.execute(kMoveReading, {page_version_id, reading.id}));
  return reading;
}

// Checks each passage against the reading it names and answers the selected texts in the same
// order, trimmed and without mathematics marks. The named reading need not be the page's newest,
// since readings are kept.
app::Result<std::vector<std::string>> validate_passages(base::Connection& db, std::string_view notebook_id,
                                                        const std::vector<PagePassage>& passages, bool active_only) {
  if (passages.size() > kMaxPassages) return std::unexpected(request("Select at most twenty passages."));
  const PageCollection collection = LUMARO_TRY(current_collection(db, notebook_id));
  std::vector<std::string> texts;
  texts.reserve(passages.size());
  for (const PagePassage& passage : passages) {
    const PageReading reading =
        LUMARO_TRY(v3::object<PageReading>(db, Table::PageReadingVersions, notebook_id, passage.reading_version_id));
    // The range is half open and counted in characters: it must hold at least one, and its end may
    // equal the reading's length. The page version must also be the one that the reading belongs
    // to.
    if (reading.page_version_id != passage.page_version_id || passage.end <= passage.start ||
        passage.end > core::utf8_scalar_count(reading.text))
      return std::unexpected(request("The passage does not match its saved reading."));
    if (active_only && std::none_of(collection.entries.begin(), collection.entries.end(), [&](const PageEntry& e) {
          return e.page_version_id == passage.page_version_id;
        }))
      return std::unexpected(AppError("stale_pages",
                                      "A selected passage belongs to an earlier page. Choose active pages before "
                                      "accepting."));
    // Trimming comes first, because the marks are recognised only at the very ends. In "Let $x$
    // be", start 3 and end 8 select " $x$ ", which trims to "$x$" and becomes "x".
    const std::string_view stretch = base::trim_white_space(scalars(reading.text, passage.start, passage.end));
    texts.emplace_back(undelimited(stretch));
  }
  return texts;
}

// Tests a draft's origin; origins other than pages pass at once. The named collection is looked up
// within this notebook but need not be the current one, while each passage must still lie on an
// active page.
app::Status check_origin(base::Connection& db, std::string_view notebook_id, const model::InputOrigin& origin) {
  const auto* pages = std::get_if<model::InputOrigin::Pages>(&origin);
  if (pages == nullptr) return {};
  LUMARO_CHECK(v3::object<PageCollection>(db, Table::PageCollections, notebook_id, pages->collection_revision_id));
  LUMARO_CHECK(validate_passages(db, notebook_id, pages->passages, true));
  if (pages->passages.empty()) return std::unexpected(request("Page-derived mathematics requires a selected passage."));
  return {};
}

// Reads the collection before choosing a handler, so even a command that doesn't touch the page
// list fails if the collection can't be read. Only finish_page_import uses the image; the ordinal
// is stored with each version row written.
app::Result<Change> mutate(base::Connection& db, std::string_view kind, std::string_view notebook_id,
                           const json::Value& payload, std::int64_t ordinal,
                           std::optional<page_images::PreparedImage> image) {
  const PageCollection collection = LUMARO_TRY(current_collection(db, notebook_id));
  std::vector<PageEntry> entries = collection.entries;
  if (kind == "finish_page_import")
    return finish_import(db, notebook_id, std::move(entries), payload, ordinal, std::move(image));
  if (kind == "rotate_page") return rotate(db, notebook_id, std::move(entries), payload, ordinal);
  if (kind == "remove_page") return remove(db, notebook_id, std::move(entries), payload, ordinal);
  if (kind == "reorder_pages") return reorder(db, notebook_id, entries, payload, ordinal);
  if (kind == "save_page_review_state") return save_review(db, notebook_id, entries, payload, ordinal);
  if (kind == "prepare_page_draft") return prepare_draft(db, notebook_id, collection, payload, ordinal);
  if (kind == "save_page_reading" || kind == "adopt_page_extraction")
    return save_reading(db, kind, notebook_id, payload, ordinal);
  return std::unexpected(request("Unknown page change."));
}

// Connects the page commands to the command frame. The prepared image is moved out of the inputs,
// so it can't be used again afterwards. The action name is set only when something changed;
// otherwise action_kind keeps its former value.
app::Status arm(Application& app) {
  const Change change = LUMARO_TRY(mutate(app.connection, app.kind, app.mutation.notebook_id, app.mutation.payload,
                                          app.new_revision, std::move(app.inputs.page_image)));
  app.changed = change.changed;
  if (change.changed) app.action_kind = change.action;
  return {};
}

}  // namespace lumaro::store::pages
