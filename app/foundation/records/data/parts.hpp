// The data-investigation share of a snapshot and of an edit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/records/data/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

struct DataSnapshot {
  std::vector<DataContext> contexts;
  std::vector<DataVersion> versions;
  RowChunks rows;
  std::optional<json::Value> import_record;  // the data import a command names
  std::optional<std::string> original;       // that import's original bytes
};

struct DataPrepared {
  std::optional<json::Value> view;  // the data view-state change, applied first
  std::vector<DataContext> contexts;
  std::vector<DataVersion> versions;
  RowChunks rows;
  // The rows' lists of chunks in `rows` as written when their identities
  // were made; a chunk not listed here is written from its rows.
  RowTexts row_texts;
  std::vector<json::Value> assets;        // rows of "data_assets"
  std::vector<json::Value> asset_chunks;  // rows of "data_asset_chunks"
};

}  // namespace lumaro::foundation::data
