// The data-investigation share of an edit.
//
// Dataset contexts, dataset versions and their rows pass through the edit layer
// untouched; until this topic gives them their own records they travel as their
// JSON values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::data {

using DataContext = json::Value;
using DataVersion = json::Value;
// Dataset rows grouped under their chunk id, in ascending order of the id.
using RowChunks = std::map<std::string, std::vector<json::Value>>;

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
  std::vector<json::Value> assets;        // rows of "data_assets"
  std::vector<json::Value> asset_chunks;  // rows of "data_asset_chunks"
  std::vector<json::Value> chunks;        // rows of "data_chunks"
};

}  // namespace lumaro::foundation::data
