// The upload of a learner's table into the notebook, and its original read back.
//
// An upload is an import record (its status and the bytes acknowledged), the
// asset that is the original file, and the asset's pieces of at most 64 KiB,
// all keyed by the import id the page chose. A piece is taken only at the
// acknowledged offset, or again, byte for byte, where an acknowledged piece
// started: an upload interrupted at any moment resumes at `received`. Sealing
// reassembles the pieces, checks the digest the page gives, and records it on
// the asset; whenever a sealed original is rebuilt it must prove that digest
// again. Every command runs inside the notebook command's transaction, so a
// refused one leaves nothing of itself.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/byte_list.hpp"
#include "core/json/json.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::data {
namespace {

constexpr std::uint64_t kMaxOriginal = 8'388'608;
constexpr std::size_t kMaxPiece = 65'536;
constexpr std::size_t kMaxName = 512;

constexpr std::string_view kUpdateImport = "UPDATE data_imports SET data=?1 WHERE id=?2 AND notebook_id=?3";
constexpr std::string_view kUpdateAsset = "UPDATE data_assets SET data=?1 WHERE id=?2 AND notebook_id=?3";
constexpr std::string_view kPieceStored = "SELECT count(*) FROM data_asset_chunks WHERE notebook_id=?1 AND id=?2";
// A dataset version retains an original when one of its sources is that asset.
constexpr std::string_view kRetained =
    "SELECT count(*) FROM data_versions v,json_each(v.data,'$.sources') s WHERE v.notebook_id=?1 AND "
    "s.type='object' AND json_extract(s.value,'$.kind')='asset' AND json_extract(s.value,'$.assetId')=?2";
constexpr std::string_view kRemovePieces =
    "DELETE FROM data_asset_chunks WHERE notebook_id=?1 AND json_extract(data,'$.assetId')=?2";
constexpr std::string_view kPiecesBytes =
    "SELECT coalesce(sum(length(CAST(data AS BLOB))),0) FROM data_asset_chunks WHERE notebook_id=?1 AND "
    "json_extract(data,'$.assetId')=?2";
constexpr std::string_view kPieces =
    "SELECT data FROM data_asset_chunks WHERE notebook_id=?1 AND json_extract(data,'$.assetId')=?2 "
    "ORDER BY CAST(json_extract(data,'$.offset') AS INTEGER)";
// The pieces this store writes are keyed "<asset id>:<offset>": an asset's own
// pieces are one range of the primary key (?1 the id followed by ":", ?2 by
// ";", the next byte), read without parsing any JSON in SQL. The statement
// above is the rule; these two give the same rows whenever every piece in the
// range has this store's layout and no piece outside it names the asset.
constexpr std::string_view kRangePieces =
    "SELECT data FROM data_asset_chunks WHERE id>=?1 AND id<?2 AND notebook_id=?3";
constexpr std::string_view kStrayPieces =
    "SELECT count(*) FROM data_asset_chunks WHERE notebook_id=?1 AND NOT (id>=?2 AND id<?3) AND "
    "json_extract(data,'$.assetId')=?4";

model::AppError rejected(std::string message) { return model::AppError("invalid_request", std::move(message)); }

std::optional<std::uint64_t> unsigned_of(const json::Value* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const std::int64_t signed_value = value->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

// The bytes of a piece: an array of integers 0 to 255, or the binary value
// the command reader makes of a long one.
app::Result<std::string> bytes_of(const json::Value* value) {
  if (value != nullptr && value->is_binary()) {
    const json::Value::binary_t& given = value->get_binary();
    return std::string(reinterpret_cast<const char*>(given.data()), given.size());
  }
  if (value == nullptr || !value->is_array()) return std::unexpected(invalid_data());
  const json::Value::array_t& list = value->get_ref<const json::Value::array_t&>();
  std::string out(list.size(), '\0');
  char* at = out.data();
  for (const json::Value& byte : list) {
    std::uint64_t v = 256;
    if (const auto* given = byte.get_ptr<const json::Value::number_unsigned_t*>())
      v = *given;
    else if (const auto* signed_given = byte.get_ptr<const json::Value::number_integer_t*>(); signed_given && *signed_given >= 0)
      v = static_cast<std::uint64_t>(*signed_given);
    if (v > 255) return std::unexpected(invalid_data());
    *at++ = static_cast<char>(static_cast<unsigned char>(v));
  }
  return out;
}

// The pieces this store writes have one layout, read here without building a
// JSON tree (an 8 MiB original is some 30 MB of such text):
//   {"assetId":"A","bytes":[B,...],"id":"I","notebookId":"N","offset":O}
// with texts free of escapes. Any other text goes through the JSON reader.
struct Piece {
  std::uint64_t offset = 0;
  std::string bytes;
  std::string_view asset_id;  // into the text read
  std::string_view id;
};

bool take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

bool take_plain_text(std::string_view& text, std::string_view* taken = nullptr) {
  const std::size_t end = text.find('"');
  if (end == std::string_view::npos) return false;
  for (const char c : text.substr(0, end))
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  if (taken != nullptr) *taken = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// A JSON integer without sign, fraction, exponent or leading zero.
bool take_number(std::string_view& text, std::uint64_t& value) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 19 || (digits > 1 && text[0] == '0')) return false;
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  text.remove_prefix(digits);
  return true;
}

// The rest of a list of bytes after its "[", through its "]": integers 0 to
// 255 without sign or leading zero, a comma between two.
bool take_byte_list(std::string_view& text, std::string& bytes) {
  // Every byte takes at least two characters ("0," or "0]").
  bytes.resize(text.size() / 2);
  std::size_t count = 0;
  const char* const after = json::read_byte_list(text.data(), text.data() + text.size(),
                                                 reinterpret_cast<unsigned char*>(bytes.data()), count);
  if (after == nullptr) return false;
  bytes.resize(count);
  text.remove_prefix(static_cast<std::size_t>(after - text.data()));
  return true;
}

std::optional<Piece> written_piece(std::string_view text) {
  Piece piece;
  if (!take(text, "{\"assetId\":\"") || !take_plain_text(text, &piece.asset_id) || !take(text, ",\"bytes\":["))
    return std::nullopt;
  if (!take_byte_list(text, piece.bytes)) return std::nullopt;
  if (!take(text, ",\"id\":\"") || !take_plain_text(text, &piece.id) || !take(text, ",\"notebookId\":\"") ||
      !take_plain_text(text) || !take(text, ",\"offset\":") || !take_number(text, piece.offset) || text != "}")
    return std::nullopt;
  return piece;
}

// An asset's pieces in order of offset read through its key range; none when
// the range cannot stand for the statement of the rule (a piece of another
// layout or key, or one outside the range naming the asset), which then reads
// them itself.
app::Result<std::optional<std::vector<Piece>>> ranged_pieces(base::Connection& connection, std::string_view notebook_id,
                                                             std::string_view asset_id) {
  const std::string low = std::string(asset_id) + ":";
  const std::string high = std::string(asset_id) + ";";
  const std::int64_t stray = LUMARO_TRY(connection.query_row_kept(
      kStrayPieces, {notebook_id, low, high, asset_id}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  if (stray != 0) return std::nullopt;
  base::Statement statement = LUMARO_TRY(connection.prepare_kept(kRangePieces));
  const std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map({low, high, notebook_id}, [](const base::Row& row) { return row.get<std::string>(0); }))));
  std::vector<Piece> pieces;
  pieces.reserve(texts.size());
  for (const std::string& text : texts) {
    std::optional<Piece> piece = written_piece(text);
    if (!piece || piece->asset_id != asset_id || piece->offset > kMaxOriginal ||
        piece->id != piece_key(asset_id, piece->offset))
      return std::nullopt;
    piece->asset_id = {};
    piece->id = {};
    pieces.push_back(std::move(*piece));
  }
  // Each key names its offset once, so no two pieces share one.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  return pieces;
}

app::Result<json::Value> stored(base::Connection& connection, Table table, std::string_view notebook_id,
                                std::string_view id) {
  return v3::object<json::Value>(connection, table, notebook_id, id);
}

// Rewrites an upload or its asset in place and answers the text now stored;
// the storage total follows the change of its size.
app::Result<std::string> rewrite(base::Connection& connection, Table table, std::string_view notebook_id,
                                 std::string_view id, const json::Value& record) {
  const std::string before = LUMARO_TRY(v3::object_text(connection, table, notebook_id, id));
  std::string text = json::write(record);
  LUMARO_CHECK(connection.execute_kept(table == Table::DataImports ? kUpdateImport : kUpdateAsset,
                                       {text, id, notebook_id}));
  LUMARO_CHECK(add_usage(connection, notebook_id,
                         static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(before.size())));
  return text;
}

app::Status begin(base::Connection& connection, std::string_view notebook_id, const std::string& import_id,
                  const json::Value& payload) {
  const std::optional<std::uint64_t> length = unsigned_of(json::member(payload, "byteLength"));
  if (!length || *length > kMaxOriginal) return std::unexpected(rejected("Choose a file within 8 MiB."));
  const std::string* given = json::text_member(payload, "name");
  const std::string name = given != nullptr && given->size() <= kMaxName ? *given : "Imported table";
  const json::Value asset{
      {"byteLength", *length}, {"id", import_id}, {"name", name}, {"notebookId", notebook_id}, {"status", "staging"}};
  LUMARO_CHECK(insert(connection, Records::Assets, notebook_id, import_id, json::write(asset)));
  const json::Value upload{{"assetId", import_id}, {"byteLength", *length}, {"id", import_id},      {"name", name},
                           {"notebookId", notebook_id}, {"received", 0},       {"status", "staging"}};
  return insert(connection, Records::Imports, notebook_id, import_id, json::write(upload));
}

app::Status write_piece(base::Connection& connection, std::string_view notebook_id, const std::string& import_id,
                        const json::Value& payload, std::string_view written_list) {
  json::Value upload = LUMARO_TRY(stored(connection, Table::DataImports, notebook_id, import_id));
  const std::string* status = json::text_member(upload, "status");
  if (status == nullptr || *status != "staging")
    return std::unexpected(rejected("This original is already sealed or discarded."));
  const json::Value* listed = json::member(payload, "bytes");
  const std::string bytes = LUMARO_TRY(bytes_of(listed));
  const std::optional<std::uint64_t> offset = unsigned_of(json::member(payload, "offset"));
  if (!offset) return std::unexpected(rejected("Supply an upload offset."));
  const std::optional<std::uint64_t> length = unsigned_of(json::member(upload, "byteLength"));
  if (bytes.empty() || bytes.size() > kMaxPiece || !length || *offset > *length || bytes.size() > *length - *offset)
    return std::unexpected(rejected("Use chunks of 1\u201365536 bytes within the declared original."));
  const std::optional<std::uint64_t> received = unsigned_of(json::member(upload, "received"));
  if (*offset > received.value_or(0)) return std::unexpected(rejected("Resume at the acknowledged byte offset."));
  const std::string piece_id = piece_key(import_id, *offset);
  if (*offset < received.value_or(0)) {
    const std::int64_t count = LUMARO_TRY(connection.query_row_kept(
        kPieceStored, {notebook_id, piece_id}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
    if (count < 1) return std::unexpected(rejected("Retry the original acknowledged chunk boundary."));
  }
  // The piece's text is written once here: its bytes as the page sent them.
  std::string text = "{\"assetId\":";
  json::write_string(text, import_id);
  text += ",\"bytes\":";
  if (written_list.empty()) {
    text += '[';
    json::write_byte_list(text, bytes);
    text += ']';
  } else {
    text += written_list;
  }
  text += ",\"id\":";
  json::write_string(text, piece_id);
  text += ",\"notebookId\":";
  json::write_string(text, notebook_id);
  text += ",\"offset\":" + std::to_string(*offset) + "}";
  LUMARO_CHECK(insert(connection, Records::AssetChunks, notebook_id, piece_id, text));
  const std::uint64_t end = *offset + bytes.size();
  const std::uint64_t acknowledged = std::max(received.value_or(0), end);
  if (received && acknowledged == *received) return {};
  upload["received"] = acknowledged;
  LUMARO_CHECK(rewrite(connection, Table::DataImports, notebook_id, import_id, upload));
  return {};
}

app::Status finish(base::Connection& connection, std::string_view notebook_id, const std::string& import_id,
                   const json::Value& payload, OriginalMemo* memo) {
  json::Value upload = LUMARO_TRY(stored(connection, Table::DataImports, notebook_id, import_id));
  const std::string* status = json::text_member(upload, "status");
  const json::Value* received = json::member(upload, "received");
  const json::Value* length = json::member(upload, "byteLength");
  if ((status != nullptr && *status == "discarded") || received == nullptr || length == nullptr ||
      !json::equal(*received, *length))
    return std::unexpected(rejected("Finish uploading all original bytes."));
  std::string bytes = LUMARO_TRY(original(connection, notebook_id, import_id));
  const std::string digest = digest::sha256_hex(bytes);
  if (const std::string* given = json::text_member(payload, "sha256"); given != nullptr && *given != digest)
    return std::unexpected(rejected("The uploaded original hash differs."));
  json::Value asset = LUMARO_TRY(stored(connection, Table::DataAssets, notebook_id, import_id));
  asset["sha256"] = digest;
  asset["status"] = "sealed";
  std::string asset_text = LUMARO_TRY(rewrite(connection, Table::DataAssets, notebook_id, import_id, asset));
  upload["status"] = "sealed";
  std::string import_text = LUMARO_TRY(rewrite(connection, Table::DataImports, notebook_id, import_id, upload));
  // The bytes just gathered are the original the sealed records now prove:
  // the next read of it (the acceptance, a page) need not gather it again
  // while both records are stored as written here. Should this command roll
  // back, the stored texts are the ones before it and the memo no longer
  // matches them.
  if (memo != nullptr && unsigned_of(json::member(asset, "byteLength")) == bytes.size())
    *memo = OriginalMemo{std::string(notebook_id), import_id, std::move(asset_text), std::move(import_text),
                         std::make_shared<const std::string>(std::move(bytes))};
  return {};
}

app::Status discard(base::Connection& connection, std::string_view notebook_id, const std::string& import_id) {
  json::Value upload = LUMARO_TRY(stored(connection, Table::DataImports, notebook_id, import_id));
  const std::int64_t retained = LUMARO_TRY(connection.query_row_kept(
      kRetained, {notebook_id, import_id}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  if (retained > 0) return std::unexpected(rejected("The original is retained by a dataset."));
  upload["status"] = "discarded";
  LUMARO_CHECK(rewrite(connection, Table::DataImports, notebook_id, import_id, upload));
  const std::int64_t removed = LUMARO_TRY(connection.query_row_kept(
      kPiecesBytes, {notebook_id, import_id}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  LUMARO_CHECK(connection.execute_kept(kRemovePieces, {notebook_id, import_id}));
  return add_usage(connection, notebook_id, -removed);
}

}  // namespace

std::string piece_key(std::string_view asset_id, std::uint64_t offset) {
  return std::string(asset_id) + ":" + std::to_string(offset);
}

bool is_piece_key(std::string_view key) {
  const std::size_t colon = key.rfind(':');
  if (colon == std::string_view::npos || !validate_id(key.substr(0, colon))) return false;
  const std::string_view offset = key.substr(colon + 1);
  // Digits only, and "0" alone may start with a zero: the form std::to_string writes.
  if (offset.empty() || (offset.size() > 1 && offset.front() == '0')) return false;
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(offset.data(), offset.data() + offset.size(), value);
  return fault == std::errc() && end == offset.data() + offset.size();
}

app::Status import_change(base::Connection& connection, std::string_view notebook_id, std::string_view kind,
                          const json::Value& payload, OriginalMemo* memo, std::string_view listed_bytes) {
  const std::string import_id(LUMARO_TRY(text(payload, "importId")));
  if (!validate_id(import_id)) return std::unexpected(rejected("The record identifier is invalid."));
  if (kind == "begin_data_import") return begin(connection, notebook_id, import_id, payload);
  if (kind == "write_data_import_chunk") return write_piece(connection, notebook_id, import_id, payload, listed_bytes);
  if (kind == "finish_data_import") return finish(connection, notebook_id, import_id, payload, memo);
  if (kind == "discard_data_import") return discard(connection, notebook_id, import_id);
  return std::unexpected(rejected("Unknown import command."));
}

std::optional<std::string> byte_list_text(const json::Value& list) {
  app::Result<std::string> bytes = bytes_of(&list);
  if (!bytes) return std::nullopt;
  std::string text = "[";
  json::write_byte_list(text, *bytes);
  text += ']';
  return text;
}

app::Result<std::string> original(base::Connection& connection, std::string_view notebook_id,
                                  std::string_view asset_id) {
  const json::Value asset = LUMARO_TRY(stored(connection, Table::DataAssets, notebook_id, asset_id));
  std::string bytes;
  if (const std::optional<std::vector<Piece>> ranged = LUMARO_TRY(ranged_pieces(connection, notebook_id, asset_id))) {
    for (const Piece& piece : *ranged) {
      if (piece.offset != bytes.size()) return std::unexpected(rejected("Original import has an incomplete byte range."));
      bytes += piece.bytes;
      if (bytes.size() > kMaxOriginal) return std::unexpected(rejected("Import exceeds 8 MiB."));
    }
  } else {
    base::Statement pieces = LUMARO_TRY(connection.prepare_kept(kPieces));
    const std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(
        pieces.query_map({notebook_id, asset_id}, [](const base::Row& row) { return row.get<std::string>(0); }))));
    for (const std::string& text : texts) {
      if (std::optional<Piece> piece = written_piece(text)) {
        if (piece->offset != bytes.size())
          return std::unexpected(rejected("Original import has an incomplete byte range."));
        bytes += piece->bytes;
      } else {
        const json::Value read = LUMARO_TRY(read_json<json::Value>(text));
        const std::optional<std::uint64_t> offset = unsigned_of(json::member(read, "offset"));
        if (!offset || *offset != bytes.size())
          return std::unexpected(rejected("Original import has an incomplete byte range."));
        bytes += LUMARO_TRY(bytes_of(json::member(read, "bytes")));
      }
      if (bytes.size() > kMaxOriginal) return std::unexpected(rejected("Import exceeds 8 MiB."));
    }
  }
  const std::string* status = json::text_member(asset, "status");
  if (status == nullptr || *status != "sealed") return bytes;
  const std::optional<std::uint64_t> length = unsigned_of(json::member(asset, "byteLength"));
  const std::string* sealed = json::text_member(asset, "sha256");
  if (!length || *length != bytes.size() || sealed == nullptr || *sealed != digest::sha256_hex(bytes))
    return std::unexpected(rejected("Original import hash differs from its sealed record."));
  return bytes;
}

app::Result<std::shared_ptr<const std::string>> remembered_original(base::Connection& connection,
                                                                    std::string_view notebook_id,
                                                                    std::string_view asset_id, OriginalMemo& memo) {
  std::string asset_text = LUMARO_TRY(v3::object_text(connection, Table::DataAssets, notebook_id, asset_id));
  std::optional<std::string> import_text;
  if (app::Result<std::string> held = v3::object_text(connection, Table::DataImports, notebook_id, asset_id))
    import_text = std::move(*held);
  else if (held.error().code != "not_found")
    return std::unexpected(std::move(held).error());
  if (memo.bytes && memo.notebook_id == notebook_id && memo.asset_id == asset_id && memo.asset_text == asset_text &&
      memo.import_text == import_text)
    return memo.bytes;
  auto bytes = std::make_shared<const std::string>(LUMARO_TRY(original(connection, notebook_id, asset_id)));
  memo = OriginalMemo{std::string(notebook_id), std::string(asset_id), std::move(asset_text), std::move(import_text),
                      bytes};
  return bytes;
}

}  // namespace lumaro::store::data
