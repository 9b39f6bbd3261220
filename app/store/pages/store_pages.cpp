// The store's page entry points: staging, the staged bytes, the prepared
// finish, and the page reads.
//
// Reads open no transaction and write nothing. An image reaches the page in
// chunks of at most 256 KiB, never whole.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/base/blob.hpp"
#include "app/base/connection.hpp"
#include "app/pages/base64.hpp"
#include "app/pages/records.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/pages/page_import.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using model::AppError;
using ::lumaro::pages::ImageAsset;
using ::lumaro::pages::PageReading;
using ::lumaro::pages::PageVersion;

// Signed like the cell sizes it is compared with, since std::min needs both sides of one type. A
// 600,000-byte image is answered in chunks of 262,144, 262,144 and 75,712 bytes.
constexpr std::int64_t kChunk = 262'144;
// A blob handle is opened by rowid, so the asset's id is translated first, within its own
// notebook.
constexpr std::string_view kAssetRow = "SELECT rowid FROM image_assets WHERE id=?1 AND notebook_id=?2";
// SUM over no rows is NULL, so COALESCE lets an import that has no chunks yet report 0 received
// bytes.
constexpr std::string_view kOpenImports =
    "SELECT data,publication_token,status,(SELECT COALESCE(SUM(length(bytes)),0) FROM page_import_chunks WHERE "
    "import_id=p.id) FROM page_imports p WHERE notebook_id=?1 AND status NOT IN ('complete','discarded') ORDER BY "
    "rowid LIMIT 100";
// The bound is strict and the order descending, so the ordinal of the last row is the bound for
// the next, older page.
constexpr std::string_view kVersions =
    "SELECT data,ordinal FROM page_versions WHERE notebook_id=?1 AND page_id=?2 AND ordinal<?3 ORDER BY ordinal DESC "
    "LIMIT 50";
constexpr std::string_view kUnturnedPreview =
    "SELECT asset_id FROM page_derivatives WHERE page_version_id=?1 AND quarter_turns=0 AND purpose='preview' AND "
    "profile=?2";

// A JSON integer of zero or more, else 0.
std::uint64_t offset_of(const json::Value& args) {
  const auto found = args.find("offset");
  if (found == args.end()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  // A number stored as signed is accepted too when it is not negative. -5, 1.5 and "7" all fall
  // through to 0, the start of the image.
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return 0;
}

// Answers one chunk per call and keeps nothing between calls: the caller adds the decoded byte
// count to the offset and asks again until "done" is true.
app::Result<json::Value> read_asset(base::Connection& db, std::string_view notebook_id, const json::Value& args) {
  const std::string asset_id(LUMARO_TRY(text(args, "assetId")));
  const ImageAsset asset = LUMARO_TRY(v3::object<ImageAsset>(db, Table::ImageAssets, notebook_id, asset_id));
  // Tested before the offset, so a page without its photograph gives this error whatever offset
  // was asked for.
  if (asset.left_out)
    return std::unexpected(AppError("image_left_out", "This page came from a copy made without its photograph."));
  const std::uint64_t offset = offset_of(args);
  // An offset equal to the length is allowed and gives an empty last chunk; only one beyond it is
  // refused.
  if (offset > asset.byte_length) return std::unexpected(AppError("invalid_request", "Image offset is out of range."));
  // The chunk is read through an incremental handle: a substr() of the cell
  // would load the whole image for every chunk the page asks for.
  const std::int64_t rowid = LUMARO_TRY(
      db.query_row(kAssetRow, {asset.id, notebook_id}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  base::BlobReader cell = LUMARO_TRY(base::BlobReader::open(db, "image_assets", "bytes", rowid));
  // The record's byte_length passed the test above, but the cell has a size of its own. Without
  // this clamp a shorter cell would make cell.size() - at negative, and the cast to size_t would
  // ask for a huge buffer.
  const auto at = static_cast<std::int64_t>(std::min<std::uint64_t>(offset, static_cast<std::uint64_t>(cell.size())));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(kChunk, cell.size() - at)));
  LUMARO_CHECK(cell.read(at, reinterpret_cast<char*>(bytes.data()), bytes.size()));
  json::Value answer = json::Value::object();
  answer["asset"] = json::to_value(asset);
  answer["bytes"] = ::lumaro::pages::base64_encode(bytes);
  // Measured against the recorded length, not the cell's size. For 600,000 bytes, offset 524,288
  // plus 75,712 read gives true.
  answer["done"] = offset + bytes.size() == asset.byte_length;
  answer["offset"] = offset;
  return answer;
}

// A string readingId wins and pageVersionId is then not looked at. With a readingId of another
// type, or none, the page version's current reading is taken through its head.
app::Result<json::Value> read_reading(base::Connection& db, std::string_view notebook_id, const json::Value& args) {
  std::string reading_id;
  if (const auto given = args.find("readingId"); given != args.end() && given->is_string()) {
    reading_id = given->get<std::string>();
  } else {
    const std::string version_id(LUMARO_TRY(text(args, "pageVersionId")));
    // The record itself is not used. reading_head is given no notebook, so this lookup is what
    // ties the version to the notebook.
    LUMARO_CHECK(v3::object<PageVersion>(db, Table::PageVersions, notebook_id, version_id));
    const std::optional<std::string> head = LUMARO_TRY(pages::reading_head(db, version_id));
    // A version without a reading is an ordinary state, answered with null and not with an error.
    if (!head) return json::Value(nullptr);
    reading_id = *head;
  }
  return json::to_value(LUMARO_TRY(v3::object<PageReading>(db, Table::PageReadingVersions, notebook_id, reading_id)));
}

app::Result<json::Value> open_imports(base::Connection& db, std::string_view notebook_id) {
  struct Open {
    std::string data;
    std::optional<std::string> token;
    std::string status;
    std::int64_t received;
  };
  base::Statement statement = LUMARO_TRY(db.prepare(kOpenImports));
  const auto rows = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map(notebook_id, [](const base::Row& row) -> base::Result<Open> {
        return Open{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::optional<std::string>>(1)),
                    LUMARO_TRY(row.get<std::string>(2)), LUMARO_TRY(row.get<std::int64_t>(3))};
      }))));
  json::Value answer = json::Value::array();
  for (const Open& row : rows) {
    auto parsed = read_json_value(row.data);
    // An import whose data does not parse, or is not an object, is still listed with its column
    // values, so one bad row does not hide the others.
    json::Value item = parsed && parsed->is_object() ? std::move(*parsed) : json::Value::object();
    // Set after the stored object is taken over, so the columns replace members of the same names
    // in it.
    item["publicationToken"] = row.token ? json::Value(*row.token) : json::Value(nullptr);
    item["status"] = row.status;
    item["receivedBytes"] = row.received;
    answer.push_back(std::move(item));
  }
  return answer;
}

// Lists versions from newest to oldest, each with its preview and current reading. One version
// that fails to read, or lacks its preview, fails the whole list, unlike the import list above.
app::Result<json::Value> versions(base::Connection& db, std::string_view notebook_id, const json::Value& args) {
  const std::string page_id(LUMARO_TRY(text(args, "pageId")));
  // Stays in force when beforeOrdinal is absent or not an integer, null included. A caller that
  // sends back a null nextOrdinal therefore starts again at the newest version.
  std::int64_t bound = std::numeric_limits<std::int64_t>::max();
  if (const auto before = args.find("beforeOrdinal"); before != args.end()) {
    if (before->is_number_unsigned()) {
      const auto value = before->get<std::uint64_t>();
      // A larger unsigned value keeps the maximum as bound; casting it would wrap to a negative
      // ordinal and match the wrong rows.
      if (value < static_cast<std::uint64_t>(bound)) bound = static_cast<std::int64_t>(value);
    } else if (before->is_number_integer()) {
      bound = before->get<std::int64_t>();
    }
  }
  struct Listed {
    std::string data;
    std::int64_t ordinal;
  };
  base::Statement statement = LUMARO_TRY(db.prepare(kVersions));
  const auto rows = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map({notebook_id, page_id, bound}, [](const base::Row& row) -> base::Result<Listed> {
        return Listed{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::int64_t>(1))};
      }))));
  json::Value listed = json::Value::array();
  for (const Listed& row : rows) {
    const PageVersion version = LUMARO_TRY(read_json<PageVersion>(row.data));
    // query_row reports a missing row as an error, so each version needs an unturned preview of
    // this profile.
    const std::string preview_id = LUMARO_TRY(db.query_row(
        kUnturnedPreview, {version.id, pages::kImageProfile}, [](const base::Row& r) { return r.get<std::string>(0); }));
    const ImageAsset preview = LUMARO_TRY(v3::object<ImageAsset>(db, Table::ImageAssets, notebook_id, preview_id));
    const std::optional<std::string> head = LUMARO_TRY(pages::reading_head(db, version.id));
    json::Value item = json::Value::object();
    item["preview"] = json::to_value(preview);
    item["readingId"] = head ? json::Value(*head) : json::Value(nullptr);
    item["version"] = json::to_value(version);
    listed.push_back(std::move(item));
  }
  json::Value answer = json::Value::object();
  // 50 must match the LIMIT in kVersions. A full page with ordinals 120 down to 71 gives 71, and
  // the next call reads those below it. When exactly 50 versions were left, that next page is
  // empty and ends the list with null.
  answer["nextOrdinal"] = rows.size() == 50 ? json::Value(rows.back().ordinal) : json::Value(nullptr);
  answer["versions"] = std::move(listed);
  return answer;
}

}  // namespace

app::Result<json::Value> Store::page_stage(std::string_view command, const json::Value& arguments) {
  return pages::stage(*this, command, arguments);
}

app::Result<page_images::Bytes> Store::page_import_bytes(const json::Value& arguments) {
  return pages::import_bytes(*connection_, envelope_object(arguments));
}

// The image travels in the inputs, beside the JSON arguments and not inside them.
app::Result<json::Value> Store::apply_page_prepared(std::string_view command, json::Value arguments,
                                                    page_images::PreparedImage image) {
  ApplyInputs inputs;
  inputs.page_image = std::move(image);
  return apply_full(command, std::move(arguments), std::move(inputs));
}

app::Result<json::Value> Store::page_read(std::string_view command, const json::Value& arguments) {
  base::Connection& db = *connection_;
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  // Must succeed before any read runs, and comes before the command is compared, so a failing
  // notebook lookup is reported even for an unknown command.
  LUMARO_CHECK(notebook(db, notebook_id));
  if (command == "read_page_asset") return read_asset(db, notebook_id, arguments);
  if (command == "read_page_reading") return read_reading(db, notebook_id, arguments);
  if (command == "list_page_imports") return open_imports(db, notebook_id);
  if (command == "list_page_versions") return versions(db, notebook_id, arguments);
  return std::unexpected(AppError("invalid_request", "Unknown page read."));
}

}  // namespace lumaro::store
