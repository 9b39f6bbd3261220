// The export archive's writer (see archive.hpp).
//
// "notebook.json" is streamed: only its header is built whole; each array's
// rows are fetched as one batch of texts, one table at a time, and each row is
// parsed, written key-sorted and dropped before the next. Image bytes are
// never held whole: they are read, digested and written in 256 KiB slices,
// and an image whose bytes do not digest to its stored SHA-256 ends the
// export, so an archive never carries an image other than the one recorded.
#include "app/store/archive.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/blob.hpp"
#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/model/editing.hpp"
#include "app/model/notebook.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/document/math_export.hpp"
#include "app/store/pages/page_export.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/schema.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// Upper bound on the image bytes held at one time, and the longest stretch of an image written
// between two looks at the cancel flag. An image of 600000 bytes goes out as slices of 262144,
// 262144 and 75712.
constexpr std::int64_t kSlice = 262144;
constexpr std::string_view kCanceled = "Export canceled. No final archive was published.";
constexpr std::string_view kIncomplete = "An original image is incomplete. The archive was not published.";
constexpr std::string_view kChecksum = "An image checksum did not match. The archive was not published.";

// The first fifteen arrays: "SELECT data FROM {table} WHERE notebook_id=?1 ORDER BY rowid".
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kCoreArrays{{
    {"strokes", "strokes"},
    {"sourceRevisions", "sources"},
    {"candidates", "candidates"},
    {"mathRevisions", "mathematics"},
    {"messages", "messages"},
    {"draftVersions", "draft_versions"},
    {"questionDraftVersions", "question_draft_versions"},
    {"actions", "notebook_actions"},
    {"pageVersions", "page_versions"},
    {"pageCollections", "page_collections"},
    {"pageReadings", "page_reading_versions"},
    {"pageReviewStates", "page_review_state"},
    {"pageExtractionJobs", "page_extraction_jobs"},
    {"pageExtractionAttempts", "page_extraction_attempts"},
    {"imageAssets", "image_assets"},
}};

// The supplementary arrays are written in this order: the rows below, the
// page links of the notebook's export, the guide rows below, and the
// mathematical document's members of the notebook's export (49 in all).
constexpr ExportedRows kBeforeLinks[] = {
    {"unfinishedImports",
     "SELECT json_set(data,'$.status',status,'$.receivedBytes',(SELECT COALESCE(SUM(length(bytes)),0) FROM "
     "page_import_chunks WHERE import_id=page_imports.id)) FROM page_imports WHERE notebook_id=?1 AND status NOT IN "
     "('complete','discarded') ORDER BY rowid"},
    {"mathInputOrigins",
     "SELECT json_object('mathRevisionId',math_id,'origin',json(data)) FROM math_input_origins WHERE notebook_id=?1 "
     "ORDER BY rowid"},
    {"mathResults",
     "SELECT json_object('mathRevisionId',r.math_id,'result',json(r.result_json),'evaluation',json(r.evaluation_json)) "
     "FROM math_results r JOIN mathematics m ON m.id=r.math_id WHERE m.notebook_id=?1"},
    {"requests",
     "SELECT json_object('id',id,'kind',kind,'sourceRevisionId',source_id,'mathRevisionId',math_id,'status',status,"
     "'metadata',json(metadata)) FROM requests WHERE notebook_id=?1 ORDER BY rowid"},
    {"tutorContexts",
     "SELECT json_object('requestId',c.request_id,'context',json(c.data)) FROM tutor_contexts c JOIN requests r ON "
     "r.id=c.request_id WHERE r.notebook_id=?1"},
    {"messageMetadata",
     "SELECT json_object('messageId',m.message_id,'metadata',json(m.data)) FROM message_metadata m JOIN messages t ON "
     "t.id=m.message_id WHERE t.notebook_id=?1"},
};
// Each query here must take the notebook id as ?1 and give one text column holding a JSON
// document, since array() reads column 0 alone and parses it. Wrapping a stored column in json()
// nests it as a value; raw_response is left unwrapped and so stays a plain string in the output.
constexpr ExportedRows kGuideRows[] = {
    {"guides",
     "SELECT json_object('attempt',json(data),'rawResponse',raw_response,'result',json(result)) FROM guide_attempts "
     "WHERE notebook_id=?1 ORDER BY rowid"},
    {"guidePositions", "SELECT data FROM guide_positions WHERE notebook_id=?1"},
    {"questionContexts",
     "SELECT json_object('draftId',draft_id,'context',json(data)) FROM question_contexts WHERE notebook_id=?1 ORDER "
     "BY rowid"},
    {"guideMessageContexts",
     "SELECT json_object('messageId',message_id,'context',json(data)) FROM guide_message_contexts WHERE "
     "notebook_id=?1 ORDER BY rowid"},
};

// The order of the four spans is the order of the members in "notebook.json". An empty span would
// simply add nothing.
std::array<std::span<const ExportedRows>, 4> supplementary() {
  return {kBeforeLinks, pages::exported_links(), kGuideRows, foundation::exported_members()};
}


// write() reads these columns by position: 0 the rowid that opens the blob, 1 the recorded digest,
// 2 the byte length, 3 the mime. The bytes themselves are not selected, so listing the images
// stays cheap in memory however large they are.
constexpr std::string_view kImages =
    "SELECT rowid,sha256,length(bytes),json_extract(data,'$.mime') FROM image_assets WHERE notebook_id=?1 ORDER BY "
    "id";

// Accepts 1 to 128 ASCII letters, digits, hyphens and underscores; an empty id, one of 129
// characters, or one with a dot, slash, space or non-ASCII byte is refused. The ranges are
// compared directly, so the locale has no say.
bool valid_id(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// A text member of an object, or the empty text.
std::string text_member(const json::Value& object, std::string_view key) {
  // The guard lets a caller pass a null or an array: it gets the empty text, as for a missing
  // member or one that is not a string.
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Writes into the entry; a failure of the output is the export's error.
app::Status put(zip::Writer& writer, std::string_view bytes) {
  if (auto written = writer.write(bytes); !written) return std::unexpected(archive::failure(written.error()));
  return {};
}


}  // namespace

namespace archive {

// Names the entry of an image. `id` is the image's SHA-256 at both call sites, in array() for
// "archivePath" and in write() for the entry itself, so the two agree only while both go through
// here. With "ab12" and "image/png" the path is "assets/ab12.png". The match is exact: an empty
// mime, "image/gif" or "image/PNG" gives ".bin".
std::string asset_path(std::string_view id, std::string_view mime) {
  std::string_view ext = "bin";
  if (mime == "image/jpeg") ext = "jpg";
  else if (mime == "image/png") ext = "png";
  else if (mime == "image/webp") ext = "webp";
  else if (mime == "image/heic" || mime == "image/heif") ext = "heic";
  std::string out = "assets/";
  out += id;
  out += '.';
  out += ext;
  return out;
}

// Both overloads give the code "export_error" and differ only in where the message comes from: the
// zip writer's own text, or a text chosen here.
model::AppError failure(const zip::Error& error) { return model::AppError("export_error", error.text); }
model::AppError failure(std::string_view text) { return model::AppError("export_error", std::string(text)); }

}  // namespace archive

// `keep` is opaque: it is only held, so that whatever it owns lives at least as long as this
// object needs it. It may be null, and so may `cancel`.
ExportSnapshot::ExportSnapshot(std::string notebook_id, std::unique_ptr<base::Connection> connection,
                               std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<void> keep)
    : notebook_id_(std::move(notebook_id)),
      keep_(std::move(keep)),
      connection_(std::move(connection)),
      cancel_(std::move(cancel)) {}
// Defaulted here, where base::Connection is a complete type, as the unique_ptr needs in order to
// destroy it.
ExportSnapshot::ExportSnapshot(ExportSnapshot&&) noexcept = default;
ExportSnapshot& ExportSnapshot::operator=(ExportSnapshot&&) noexcept = default;
ExportSnapshot::~ExportSnapshot() = default;

// A null flag means the export cannot be canceled. The flag is only read, so once raised it makes
// each later check fail too, and the error passes up through array() or image() to end write().
app::Status ExportSnapshot::check() const {
  if (cancel_ && cancel_->load()) return std::unexpected(model::AppError("export_canceled", std::string(kCanceled)));
  return {};
}

// Appends one member, `,"key":[...]`, to the object that write() has opened. The leading comma is
// unconditional because the header always comes first. With no rows the member is still written,
// as an empty array.
app::Status ExportSnapshot::array(zip::Writer& writer, std::string_view key, std::string_view query) {
  std::string head = ",";
  json::write_string(head, key);
  head += ":[";
  LUMARO_CHECK(put(writer, head));
  const base::Found found = LUMARO_TRY(connection_->found(query, {base::Value::Text{notebook_id_}}));
  bool first = true;
  // Declared outside the loop so that its capacity is reused from row to row.
  std::string out;
  for (const std::vector<base::Value>& row : found.rows) {
    LUMARO_CHECK(check());
    out.clear();
    if (!first) out += ',';
    first = false;
    const auto* text = row.empty() ? nullptr : std::get_if<base::Value::Text>(&row[0].kind);
    // A null or a blob in the first column ends the export instead of leaving a gap in the array;
    // so does text that does not parse, on the next line.
    if (text == nullptr) return std::unexpected(invalid_data());
    json::Value value = LUMARO_TRY(json::parse(text->value));
    // The stored record does not know where its bytes lie in the archive, so the path is added on
    // the way out. Only this array is touched, and a row that is not an object passes unchanged.
    if (key == "imageAssets" && value.is_object())
      value["archivePath"] = archive::asset_path(text_member(value, "sha256"), text_member(value, "mime"));
    json::write(out, value);
    LUMARO_CHECK(put(writer, out));
  }
  return put(writer, "]");
}

// Streams one image into the entry that the caller has already started. `length` is the size the
// listing query saw and `sha256` the column beside it; both come from the same read transaction as
// the bytes.
app::Status ExportSnapshot::image(zip::Writer& writer, std::int64_t rowid, std::string_view sha256,
                                  std::int64_t length) {
  // One incremental reader for the whole image: slices read in order cost
  // their own size, where a substr() per slice would load the whole cell
  // each time.
  base::BlobReader bytes = LUMARO_TRY(base::BlobReader::open(*connection_, "image_assets", "bytes", rowid));
  // Checked before the first read, so that no slice asks for bytes past the end of the blob.
  if (bytes.size() < length) return std::unexpected(archive::failure(kIncomplete));
  digest::Sha256 digest;
  // A small image gets a buffer of its own size. With a length of 0 the buffer is empty, the loop
  // does not run, and the digest compared below is that of no bytes.
  std::string slice(static_cast<std::size_t>(std::min<std::int64_t>(kSlice, length)), '\0');
  std::int64_t offset = 0;
  while (offset < length) {
    LUMARO_CHECK(check());
    // The last piece is the remainder, which is why the view below is cut to `piece` and not to
    // the whole buffer, whose tail would still hold bytes of the slice before.
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(kSlice, length - offset));
    LUMARO_CHECK(bytes.read(offset, slice.data(), piece));
    const std::string_view read(slice.data(), piece);
    digest.update(read);
    LUMARO_CHECK(put(writer, read));
    offset += static_cast<std::int64_t>(piece);
  }
  // The digest is known only after all the bytes have gone to the writer. The error therefore has
  // to stop write() before it calls finish().
  if (digest.hex() != sha256) return std::unexpected(archive::failure(kChecksum));
  return {};
}

// Takes the snapshot by value, so its connection, its read transaction and what it keeps are let
// go on return, whether the export succeeded or not. The order is fixed: header, core arrays,
// supplementary arrays, closing brace, then one entry for each image.
app::Status ExportSnapshot::write(ExportSnapshot snapshot, int fd) {
  // A run canceled before it starts leaves the descriptor unwritten.
  LUMARO_CHECK(snapshot.check());
  zip::Writer writer(fd);
  if (auto started = writer.start(kExportFirstEntry); !started) return std::unexpected(archive::failure(started.error()));

  base::Connection& db = *snapshot.connection_;
  const std::string& id = snapshot.notebook_id_;
  // An ordered map, so the header members come out in byte order of their names, from "actionHead"
  // to "schemaVersion", whatever the order of the assignments below. The arrays that follow keep
  // their tables' order instead.
  std::map<std::string, json::Value> header;
  header["notebook"] = json::to_value(LUMARO_TRY(notebook(db, id)));
  header["draftExpression"] = LUMARO_TRY(v3::draft(db, id)).text;
  header["currentDraft"] = json::to_value(LUMARO_TRY(v3::draft(db, id)));
  header["currentQuestionDraft"] = json::to_value(LUMARO_TRY(v3::question(db, id)));
  header["editing"] = json::to_value(LUMARO_TRY(v3::editing(db, id)));
  header["paperExtent"] = json::to_value(LUMARO_TRY(v3::paper_extent(db, id)));
  const json::Value collection = LUMARO_TRY(pages::collection(db, id));
  // The member is always present: it is null when the notebook has no collection, so a reader need
  // not tell a missing member from an empty one. The review state and the action head are treated
  // alike.
  header["pageCollectionId"] = collection.is_object() && collection.contains("id") ? collection["id"] : json::Value();
  const json::Value review = LUMARO_TRY(pages::review_state(db, id));
  header["pageReviewStateId"] = review.is_object() && review.contains("id") ? review["id"] : json::Value();
  const v3::Head head = LUMARO_TRY(v3::head(db, id));
  header["actionHead"] = head.action_id ? json::Value(*head.action_id) : json::Value();
  json::Value frames = json::Value::array();
  for (const model::RedoFrame& frame : head.redo) frames.push_back(json::to_value(frame));
  header["redoFrames"] = std::move(frames);
  header["archiveVersion"] = 1;
  header["exportKind"] = "lumaro-archive";
  header["schemaVersion"] = kSchemaVersion;

  // The brace opened here stays open across all the arrays and is closed by the put() after them;
  // until then the text on the descriptor is not valid JSON.
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : header) {
    if (!first) text += ',';
    first = false;
    json::write_string(text, key);
    text += ':';
    json::write(text, value);
  }
  LUMARO_CHECK(put(writer, text));
  for (const auto& [key, table] : kCoreArrays) {
    // A table name cannot be bound as a parameter, so it is joined into the text; it comes from
    // the constant list above. The notebook id is bound as ?1 in array().
    const std::string query = "SELECT data FROM " + std::string(table) + " WHERE notebook_id=?1 ORDER BY rowid";
    LUMARO_CHECK(snapshot.array(writer, key, query));
  }
  for (const std::span<const ExportedRows> rows : supplementary())
    for (const ExportedRows& entry : rows) LUMARO_CHECK(snapshot.array(writer, entry.key, entry.sql));
  LUMARO_CHECK(put(writer, "}"));

  struct Image {
    std::int64_t rowid;
    std::string sha256;
    std::int64_t length;
    std::string mime;
  };
  // Only the descriptions are gathered, and the block ends the statement before the first blob is
  // opened.
  std::vector<Image> images;
  {
    base::Statement statement = LUMARO_TRY(db.prepare(kImages));
    base::Rows rows = LUMARO_TRY(statement.query(id));
    while (const base::Row* row = rows.next())
      images.push_back({LUMARO_TRY(row->get<std::int64_t>(0)), LUMARO_TRY(row->get<std::string>(1)),
                        LUMARO_TRY(row->get<std::int64_t>(2)), LUMARO_TRY(row->get<std::string>(3))});
  }
  for (const Image& image : images) {
    LUMARO_CHECK(snapshot.check());
    if (auto started = writer.start(archive::asset_path(image.sha256, image.mime)); !started)
      return std::unexpected(archive::failure(started.error()));
    LUMARO_CHECK(snapshot.image(writer, image.rowid, image.sha256, image.length));
  }
  // The last point at which a cancel counts: it catches a flag raised during the final image, or
  // in a notebook without images. Once finish() begins the flag is no longer looked at.
  LUMARO_CHECK(snapshot.check());
  if (auto finished = writer.finish(); !finished) return std::unexpected(archive::failure(finished.error()));
  return {};
}

namespace {

// The view of the notebook in the database at `path`, on a read-only
// connection of its own.
app::Result<ExportSnapshot> snapshot_of(const std::filesystem::path& path, std::string_view notebook_id,
                                        std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<void> keep) {
  auto connection =
      std::make_unique<base::Connection>(LUMARO_TRY(base::Connection::open(path, base::Connection::Access::ReadOnly)));
  // A lock held by another connection is waited for up to five seconds before the read fails as
  // busy.
  LUMARO_CHECK(connection->busy_timeout(std::chrono::seconds(5)));
  // DEFERRED takes no lock by itself, which is why the lookup below is needed to fix the view. No
  // commit follows: the transaction lasts as long as the connection that the returned object owns.
  LUMARO_CHECK(connection->execute_batch("BEGIN DEFERRED;"));
  // The first read starts the read transaction: from here on the connection
  // sees the store as it stood between the two commands around this call.
  LUMARO_TRY(notebook(*connection, notebook_id));
  return ExportSnapshot(std::string(notebook_id), std::move(connection), std::move(cancel), std::move(keep));
}

}  // namespace

// Reads the store's own file through a second connection, so the writing of the archive does not
// use the store's connection. Nothing needs keeping alive, hence the null `keep`.
app::Result<ExportSnapshot> Store::export_snapshot(std::string_view notebook_id,
                                                   std::shared_ptr<const std::atomic<bool>> cancel) {
  if (!valid_id(notebook_id))
    return std::unexpected(model::AppError("invalid_request", "The record identifier is invalid."));
  return snapshot_of(path_, notebook_id, std::move(cancel), nullptr);
}

// Like export_snapshot(), but the export reads a copy of the store made at `spare`. `keep` travels
// with the result, so what it owns lasts until the export is done with the copy.
app::Result<ExportSnapshot> Store::export_snapshot_at(std::string_view notebook_id,
                                                      std::shared_ptr<const std::atomic<bool>> cancel,
                                                      const std::filesystem::path& spare, std::shared_ptr<void> keep) {
  if (!valid_id(notebook_id))
    return std::unexpected(model::AppError("invalid_request", "The record identifier is invalid."));
  // The notebook is looked up first, so that an unknown one costs no snapshot.
  LUMARO_TRY(notebook(*connection_, notebook_id));
  // `cancel` is passed without a move because the snapshot below needs it again. A cancel during
  // the copy is reported with the same code and message as one during the writing; any error not
  // singled out here keeps its message but takes the code "export_error".
  if (app::Result<std::uint32_t> made = snapshot_here(spare, true, cancel); !made) {
    if (made.error().code == "copy_canceled") return std::unexpected(model::AppError("export_canceled", std::string(kCanceled)));
    if (made.error().code == "storage_unwritable")
      return std::unexpected(model::AppError("storage_unwritable", "There is no room to prepare the export."));
    return std::unexpected(archive::failure(made.error().message));
  }
  // Nothing writes the snapshot: the view of it is the store's as it stands now.
  return snapshot_of(spare, notebook_id, std::move(cancel), std::move(keep));
}

}  // namespace lumaro::store
