/*
 * Receives an original image in pieces and hands it back whole. stage runs one staging command in
 * a transaction of its own: begin stores the declared length and digest under the caller's import
 * id, write_chunk appends bytes in order, and stop, resume and discard move the status.
 * import_bytes later joins the chunks and accepts them only if they match that declaration. The
 * page_imports row carries the state between calls: its status says what is allowed, and its
 * token, replaced on resume, ties the finishing call to the latest begin or resume.
 */
#include "app/store/pages/page_import.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/pages/base64.hpp"
#include "app/pages/records.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::pages {
namespace {

using model::AppError;

constexpr std::string_view kImport = "SELECT data,status FROM page_imports WHERE id=?1 AND notebook_id=?2";
// Looks the id up without a notebook, so an id already used in another notebook is met in begin as
// a conflict: the stored record holds the other notebookId and cannot equal the new one.
constexpr std::string_view kImportAnywhere = "SELECT data,publication_token,status FROM page_imports WHERE id=?1";
// Sums declared lengths, not received bytes: an open import of 10 MiB counts in full even before
// its first chunk. COALESCE turns the NULL that SUM gives for no rows into 0.
constexpr std::string_view kStaged =
    "SELECT COALESCE(SUM(CAST(json_extract(data,'$.byteLength') AS INTEGER)),0) FROM page_imports "
    "WHERE status NOT IN ('complete','discarded')";
// There is no column list, so the values must follow the table's column order: import id, notebook
// id, record text and token are bound, and the status starts as receiving.
constexpr std::string_view kInsertImport = "INSERT INTO page_imports VALUES(?1,?2,?3,?4,'receiving',NULL)";
constexpr std::string_view kChunkAt = "SELECT bytes FROM page_import_chunks WHERE import_id=?1 AND \"offset\"=?2";
constexpr std::string_view kReceived = "SELECT COALESCE(SUM(length(bytes)),0) FROM page_import_chunks WHERE import_id=?1";
constexpr std::string_view kInsertChunk = "INSERT INTO page_import_chunks VALUES(?1,?2,?3,?4)";
// The status filter leaves complete and discarded imports as they are; the statement then changes
// no row and the command still answers saved. Clearing the token and status makes import_bytes
// refuse until a resume.
constexpr std::string_view kStop =
    "UPDATE page_imports SET status='interrupted',publication_token=NULL WHERE id=?1 AND status NOT IN "
    "('complete','discarded')";
// The token is ?1 and the import id ?2 here, unlike the neighbouring statements, which bind the id
// first.
constexpr std::string_view kResume = "UPDATE page_imports SET status='receiving',publication_token=?1 WHERE id=?2";
constexpr std::string_view kDropChunks = "DELETE FROM page_import_chunks WHERE import_id=?1";
// The row itself stays, so its id remains taken; the new status is what takes it out of the sum in
// kStaged.
constexpr std::string_view kDiscard =
    "UPDATE page_imports SET status='discarded',publication_token=NULL WHERE id=?1";
constexpr std::string_view kFinishing =
    "SELECT data,publication_token,status FROM page_imports WHERE id=?1 AND notebook_id=?2";
// What the staging commands change of an import: its status, its token and
// its chunks.
constexpr std::string_view kStagedState =
    "SELECT status||':'||COALESCE(publication_token,'')||':'||(SELECT count(*) FROM page_import_chunks WHERE "
    "import_id=?1) FROM page_imports WHERE id=?1";
// The offset order is what rebuilds the image. The column name is quoted because OFFSET is an SQL
// keyword.
constexpr std::string_view kChunks = "SELECT bytes FROM page_import_chunks WHERE import_id=?1 ORDER BY \"offset\"";

AppError request(std::string message) { return AppError("invalid_request", std::move(message)); }
AppError not_ours() { return request("This import does not belong to the notebook."); }
AppError stopped() { return AppError("import_stopped", "Resume this saved import explicitly before adding its page."); }

constexpr std::string_view kMimes[] = {"image/jpeg", "image/png", "image/webp", "image/heic", "image/heif"};

// A JSON integer of zero or more.
std::optional<std::uint64_t> unsigned_member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  const auto found = args.find(key);
  if (found == args.end()) return std::nullopt;
  // A whole number may be held as signed or unsigned, so both forms are tried: 5 passes in either,
  // while -1, 5.5 or a text gives nullopt and the caller words the error.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return std::nullopt;
}

std::string_view as_view(const std::vector<std::uint8_t>& bytes) { return page_images::as_text(bytes); }

struct Row2 {
  std::string data;
  std::string status;
};

// Checks the arguments, builds the record that describes the import, and inserts it unless the id
// is already known. A repeat with the same content gets the stored token and status back, so a
// client that lost the first answer can simply ask again.
app::Result<json::Value> begin(base::Connection& db, std::string_view notebook_id, std::string_view import_id,
                               const json::Value& args) {
  const std::optional<std::uint64_t> length = unsigned_member(args, "byteLength");
  if (!length) return std::unexpected(request("Supply the image length."));
  // Bounding the length here also keeps the later addition to the staged sum from overflowing.
  if (*length == 0 || *length > kMaxImage) return std::unexpected(AppError("image_limit", "Use an image of at most 20 MiB."));
  const std::string name = LUMARO_TRY(title(LUMARO_TRY(text(args, "name"))));
  const std::string_view mime = LUMARO_TRY(text(args, "mime"));
  if (std::find(std::begin(kMimes), std::end(kMimes), mime) == std::end(kMimes))
    return std::unexpected(request("Choose a JPEG, PNG, WebP or HEIC file."));
  const std::string_view origin = LUMARO_TRY(text(args, "origin"));
  if (origin != "camera" && origin != "upload") return std::unexpected(request("Choose a camera or uploaded original."));
  // The digest is kept in lower case, the form every later comparison uses.
  const std::string sha256 = LUMARO_TRY(checked_hash(LUMARO_TRY(text(args, "sha256"))));

  // This record is the import's identity: a repeated begin must produce an equal one. A member
  // added here would make repeats of imports already saved without it end in a conflict.
  json::Value record = json::Value::object();
  record["byteLength"] = *length;
  record["importId"] = std::string(import_id);
  record["mime"] = std::string(mime);
  record["name"] = name;
  record["notebookId"] = std::string(notebook_id);
  record["origin"] = std::string(origin);
  record["sha256"] = sha256;
  std::optional<std::string> retake_page;
  std::string base_version;
  // A missing or non-string retakePageId means an ordinary new page, and basePageVersionId is then
  // not looked at. With a retake the base version is required.
  if (const auto retake = args.find("retakePageId"); retake != args.end() && retake->is_string()) {
    retake_page = retake->get<std::string>();
    base_version = std::string(LUMARO_TRY(text(args, "basePageVersionId")));
    record["retakePageId"] = *retake_page;
    record["basePageVersionId"] = base_version;
  }

  struct Existing {
    std::string data;
    std::optional<std::string> token;
    std::string status;
  };
  const std::optional<Existing> existing = LUMARO_TRY(optional_row(db.query_row(
      kImportAnywhere, import_id, [](const base::Row& row) -> base::Result<Existing> {
        return Existing{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::optional<std::string>>(1)),
                        LUMARO_TRY(row.get<std::string>(2))};
      })));
  // Answered before the staging limit and the retake check, so a repeat still succeeds when
  // staging is full or the page has changed since the first call.
  if (existing) {
    const json::Value stored = LUMARO_TRY(read_json_value(existing->data));
    if (!json::equal(stored, record))
      return std::unexpected(AppError("command_conflict", "This import identity belongs to different content."));
    json::Value answer = json::Value::object();
    answer["importId"] = std::string(import_id);
    // The token is null once the import was stopped or discarded; a stopped one gets a new token
    // from resume.
    answer["publicationToken"] = existing->token ? json::Value(*existing->token) : json::Value(nullptr);
    answer["status"] = existing->status;
    return answer;  // nothing written; the caller's transaction rolls back
  }

  const std::int64_t staged =
      LUMARO_TRY(db.query_row(kStaged, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  // The negative test comes before the cast because unsigned addition wraps: a sum of -5 with a
  // length of 10 would come out as 5 and pass.
  if (staged < 0 || static_cast<std::uint64_t>(staged) + *length > kMaxStaged)
    return std::unexpected(
        AppError("staging_limit", "Finish or discard interrupted imports before adding more images."));

  if (retake_page) {
    const ::lumaro::pages::PageCollection pages = LUMARO_TRY(current_collection(db, notebook_id));
    // Page and version must match in the same entry. A page still in the collection but at another
    // version is refused, so a retake cannot start from an outdated view.
    const bool current = std::any_of(pages.entries.begin(), pages.entries.end(), [&](const auto& entry) {
      return entry.page_id == *retake_page && entry.page_version_id == base_version;
    });
    if (!current)
      return std::unexpected(
          AppError("page_conflict", "The page being replaced has changed. Select its current version."));
  }

  const std::string token = store::id();
  // Later commands work from this text: write_chunk reads byteLength from it, and import_bytes
  // reads byteLength and sha256.
  const std::string data = json::write(record);
  LUMARO_CHECK(db.execute(kInsertImport, {import_id, notebook_id, data, token}));
  json::Value answer = json::Value::object();
  answer["importId"] = std::string(import_id);
  answer["publicationToken"] = token;
  answer["status"] = "receiving";
  return answer;
}

// Gives the state as one text, such as interrupted::3 for a stopped import with three chunks,
// where the token part is empty. An unknown id gives an empty optional.
app::Result<std::optional<std::string>> staged_state(base::Connection& db, std::string_view import_id) {
  return optional_row(
      db.query_row(kStagedState, import_id, [](const base::Row& row) { return row.get<std::string>(0); }));
}

json::Value saved(std::string_view import_id) {
  json::Value answer = json::Value::object();
  answer["importId"] = std::string(import_id);
  answer["saved"] = true;
  return answer;
}

// Saves one chunk, which must either continue the bytes saved so far or repeat a saved chunk
// exactly. An interrupted import still takes chunks; it is import_bytes that insists on receiving,
// and so on a resume.
app::Result<json::Value> write_chunk(base::Connection& db, std::string_view import_id, const json::Value& record,
                                     std::string_view status, const json::Value& args) {
  if (status != "receiving" && status != "interrupted")
    return std::unexpected(request("This import is no longer receiving bytes."));
  const std::string_view encoded = LUMARO_TRY(text(args, "bytes"));
  // The encoded text is measured before decoding, so an oversized argument is never decoded.
  if (encoded.size() > kMaxChunkText) return std::unexpected(request("The image chunk is too large."));
  const std::optional<std::vector<std::uint8_t>> chunk = ::lumaro::pages::base64_decode(encoded);
  if (!chunk) return std::unexpected(request("Invalid image chunk."));
  const std::optional<std::uint64_t> offset = unsigned_member(args, "offset");
  if (!offset) return std::unexpected(request("Supply the chunk offset."));
  const auto length_member = record.find("byteLength");
  if (length_member == record.end() || !length_member->is_number_integer()) return std::unexpected(invalid_data());
  const auto length = length_member->get<std::uint64_t>();
  // The offset is compared with the length first, because length - offset would wrap if the offset
  // were larger. With a length of 1000 and an offset of 900, 100 bytes pass and 101 are refused;
  // an offset of 1000 leaves no room for even one byte.
  if (chunk->empty() || chunk->size() > kMaxChunk || *offset > length || chunk->size() > length - *offset ||
      *offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(request("The chunk exceeds the declared image."));
  // Computed from the decoded bytes, not the base64 text, and compared with the argument exactly
  // as sent, without the case folding of checked_hash.
  const std::string digest = digest::sha256_hex(as_view(*chunk));
  if (LUMARO_TRY(text(args, "sha256")) != digest) return std::unexpected(request("Image chunk checksum mismatch."));

  const auto at = static_cast<std::int64_t>(*offset);
  const std::optional<std::vector<std::uint8_t>> stored = LUMARO_TRY(optional_row(db.query_row(
      kChunkAt, {import_id, at}, [](const base::Row& row) { return row.get<std::vector<std::uint8_t>>(0); })));
  // A chunk sent again with the same bytes is answered as saved and not inserted twice, which
  // would also inflate the received total.
  if (stored) {
    if (*stored != *chunk)
      return std::unexpected(AppError("command_conflict", "Different bytes already occupy this image offset."));
    return saved(import_id);
  }
  const std::int64_t received =
      LUMARO_TRY(db.query_row(kReceived, import_id, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  // Chunks must arrive without gaps or overlaps, so the total received is also the next offset.
  // After chunks of 100 bytes at 0 and 100, only 200 is accepted as a new offset; 150 matches no
  // stored chunk and is refused here.
  if (received != at) return std::unexpected(request("Resume this image from its last saved byte."));
  LUMARO_CHECK(db.execute(kInsertChunk, {import_id, at, digest, *chunk}));
  return saved(import_id);
}

}  // namespace

// Accepts exactly 64 hex digits and returns them in lower case, so AB becomes ab and digests can
// then be compared as plain strings. Any other length or character is an error.
app::Result<std::string> checked_hash(std::string_view text) {
  if (text.size() != 64) return std::unexpected(request("Supply the image SHA-256."));
  std::string lower(text);
  for (char& c : lower) {
    // Folding comes before the test, which therefore needs to know only digits and lower case
    // letters.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::unexpected(request("Supply the image SHA-256."));
  }
  return lower;
}

// Runs one staging command from its checks to its commit. Errors return before commit_settled is
// reached.
app::Result<json::Value> stage(Store& store, std::string_view command, const json::Value& args) {
  base::Connection& db = store.connection();
  const std::string notebook_id(LUMARO_TRY(text(args, "notebookId")));
  const std::string import_id(LUMARO_TRY(text(args, "importId")));
  LUMARO_CHECK(validate_id(import_id));
  // Opened before the notebook and import are read, so the status that permits a command and the
  // write that follows belong to one transaction.
  base::Transaction transaction = LUMARO_TRY(db.transaction());
  LUMARO_CHECK(notebook(db, notebook_id));

  json::Value answer;
  // Begin stands apart because it may create the row; the other commands need one that already
  // exists in this notebook.
  if (command == "begin_page_import") {
    answer = LUMARO_TRY(begin(db, notebook_id, import_id, args));
  } else {
    const std::optional<Row2> row = LUMARO_TRY(optional_row(
        db.query_row(kImport, {import_id, notebook_id}, [](const base::Row& r) -> base::Result<Row2> {
          return Row2{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::string>(1))};
        })));
    // An unknown id and an id of another notebook get the same answer, since the query filters on
    // both.
    if (!row) return std::unexpected(not_ours());
    const json::Value record = LUMARO_TRY(read_json_value(row->data));
    if (command == "stop_page_import") {
      LUMARO_CHECK(db.execute(kStop, import_id));
      answer = saved(import_id);
    } else if (command == "resume_page_import") {
      if (row->status != "receiving" && row->status != "interrupted")
        return std::unexpected(request("This import cannot be resumed."));
      // Resuming an import that is still receiving also replaces its token, so a finishing call
      // that holds the earlier one is refused.
      const std::string token = store::id();
      LUMARO_CHECK(db.execute(kResume, {token, import_id}));
      answer = json::Value::object();
      answer["publicationToken"] = token;
    } else if (command == "discard_page_import") {
      // Repeating a discard is allowed and changes nothing more; only a complete import is
      // refused.
      if (row->status == "complete") return std::unexpected(request("Remove the saved page using its page action."));
      LUMARO_CHECK(db.execute(kDropChunks, import_id));
      LUMARO_CHECK(db.execute(kDiscard, import_id));
      answer = saved(import_id);
    } else if (command == "write_page_import_chunk") {
      if (!record.is_object()) return std::unexpected(invalid_data());
      answer = LUMARO_TRY(write_chunk(db, import_id, record, row->status, args));
    } else {
      return std::unexpected(request("Unknown import action."));
    }
  }
  // A commit the disk refused is settled by whether the store holds the
  // import as this command left it.
  const std::optional<std::string> left = LUMARO_TRY(staged_state(db, import_id));
  // The expected state is read inside the transaction, before the commit, and captured by the
  // callback, which reads the same state through the connection it is given. Equal texts mean the
  // command's effect is there.
  if (LUMARO_TRY(store.commit_settled(transaction, [&](base::Connection& reopened) -> app::Result<bool> {
        return LUMARO_TRY(staged_state(reopened, import_id)) == left;
      })))
    mark_unconfirmed(answer);
  return answer;
}

// Returns the whole original for the finishing command. It only reads: it opens no transaction and
// leaves status and chunks as they are.
app::Result<page_images::Bytes> import_bytes(base::Connection& db, const json::Value& args) {
  // The member is tested for before it is indexed. A missing payload becomes null, and the import
  // id is then looked for in that.
  const json::Value payload = args.is_object() && args.contains("payload") ? args["payload"] : json::Value(nullptr);
  const std::string_view notebook_id = LUMARO_TRY(text(args, "notebookId"));
  const std::string import_id(LUMARO_TRY(text(payload, "importId")));
  struct Row3 {
    std::string data;
    std::optional<std::string> token;
    std::string status;
  };
  const std::optional<Row3> row = LUMARO_TRY(optional_row(
      db.query_row(kFinishing, {import_id, notebook_id}, [](const base::Row& r) -> base::Result<Row3> {
        return Row3{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::optional<std::string>>(1)),
                    LUMARO_TRY(r.get<std::string>(2))};
      })));
  if (!row) return std::unexpected(not_ours());
  if (row->status != "receiving") return std::unexpected(stopped());
  const std::string_view token = LUMARO_TRY(text(payload, "publicationToken"));
  // The status alone is not enough: after a stop and a resume the import is receiving again, but a
  // caller with the token from before must not finish it.
  if (!row->token || *row->token != token) return std::unexpected(stopped());

  const json::Value record = LUMARO_TRY(read_json_value(row->data));
  if (!record.is_object()) return std::unexpected(invalid_data());
  const auto length = record.find("byteLength");
  const auto declared = record.find("sha256");
  if (length == record.end() || !length->is_number_integer() || declared == record.end() || !declared->is_string())
    return std::unexpected(invalid_data());
  const auto byte_length = length->get<std::uint64_t>();
  // Checked again on the stored value because the next step reserves that many bytes.
  if (byte_length > kMaxImage) return std::unexpected(invalid_data());

  base::Statement statement = LUMARO_TRY(db.prepare(kChunks));
  page_images::Bytes image;
  image.reserve(byte_length);
  const auto chunks = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map(import_id, [](const base::Row& r) { return r.get<std::vector<std::uint8_t>>(0); }))));
  for (const auto& chunk : chunks) image.insert(image.end(), chunk.begin(), chunk.end());
  // Imports begun before digests were kept in lower case compare alike.
  const std::string expected = LUMARO_TRY(checked_hash(declared->get_ref<const std::string&>()));
  // The length shows missing bytes and the digest shows wrong ones. Each chunk was checked when it
  // was saved, but only this compares the joined image with what begin declared.
  if (image.size() != byte_length || digest::sha256_hex(page_images::as_text(image)) != expected)
    return std::unexpected(
        AppError("import_incomplete", "The original is incomplete. Resume its upload or discard it."));
  return image;
}

}  // namespace lumaro::store::pages
