// The two immutable records of a dataset in the notebook, and its row chunks.
//
// A DataVersion is one captured table: the row chunks that hold it, in row
// order, its size, the hash of the dataset description it was read under and the
// sources it was taken from. A DataContext is the reviewed reading of one
// version by a data item, with its profile. Both are written once under a
// fresh identity and never changed; every data edit makes new ones that name
// their predecessors in `parent_id`.
//
// Rows are stored apart, in chunks of at most 128 rows whose identity is the
// SHA-256 of {"book": notebook, "rows": [...]} in JSON value form (keys in
// byte order): an unchanged run of rows keeps its chunk from one version to
// the next, and a chunk never holds rows of two notebooks.
//
// JSON: every member is always written, an absent `parent_id` as null; the
// compact text keeps declaration order. Reading skips unknown keys, refuses a
// repeated one, reads a missing "parentId" as absent, and accepts the
// positional array of every member in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/model/row.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation::data {

inline constexpr std::size_t kChunkRows = 128;
inline constexpr std::string_view kProfileId = "finite-data-v1";
inline constexpr std::string_view kFamilyId = "data-investigation-v1";

struct DataVersion {
  std::string id;
  std::string notebook_id;
  std::string dataset_id;
  std::optional<std::string> parent_id;
  std::string schema_hash;
  std::vector<std::string> chunks;
  std::uint64_t row_count = 0;
  std::vector<json::Value> sources;

  static const json::Record& json_record();
};

struct DataContext {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::string dataset_version_id;
  std::vector<json::Value> inactive_value_sources;
  json::Value profile;

  static const json::Record& json_record();
};

// Rows by chunk identity, in ascending order of the identity. A chunk's rows
// never change once made (its identity is the digest of them), so snapshots
// and the store's cache of parsed chunks share them rather than copy them.
using RowChunks = std::map<std::string, std::shared_ptr<const std::vector<lumaro::data::Row>>>;
// The JSON list ("[...]") of a chunk's rows by chunk identity, as written
// when its identity was made.
using RowTexts = std::map<std::string, std::string>;

// {"id": "finite-data-v1", "version": 1}.
json::Value profile();
// {"id": "data-investigation-v1", "version": 1}.
json::Value family();

// The identity of a chunk of `rows` in `notebook_id`.
std::string chunk_id(std::string_view notebook_id, std::span<const lumaro::data::Row> rows);
// The JSON list of `rows` in value form, each row object's keys in byte order.
std::string rows_text(std::span<const lumaro::data::Row> rows);
// The identity of a chunk in `notebook_id` whose rows' list is `rows`
// (`rows_text` of them).
std::string chunk_id_of_text(std::string_view notebook_id, std::string_view rows);

// {"kind": "asset", "assetId": asset_id}.
json::Value asset_source(std::string_view asset_id);

}  // namespace lumaro::foundation::data
