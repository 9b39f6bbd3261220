// The page records: stored pictures, page versions, the ordered page list,
// readings of a page and the page view.
//
// Each is kept as compact JSON text in the `data` column of its table, keys in
// the order declared here, every key written (an absent optional as null)
// except `leftOut`, which appears only when true. Readers match keys exactly,
// refuse a repeated key, and are strict about types; the records that carry
// stored history (asset, version, entry, collection, reading) skip unknown keys,
// the review state refuses them like the passage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/passage.hpp"
#include "core/json/record.hpp"

namespace lumaro::pages {

struct ImageAsset {
  std::string id;
  std::string notebook_id;
  std::string sha256;
  std::string mime;
  std::uint64_t byte_length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool left_out = false;

  static const json::Record& json_record();
  bool operator==(const ImageAsset&) const = default;
};

struct PageVersion {
  std::string id;
  std::string page_id;
  std::string notebook_id;
  std::optional<std::string> parent_version_id;
  std::string original_asset_id;
  std::string name;
  std::string origin;
  std::string created_at;

  static const json::Record& json_record();
  bool operator==(const PageVersion&) const = default;
};

struct PageEntry {
  std::string page_id;
  std::string page_version_id;
  std::uint8_t quarter_turns = 0;

  static const json::Record& json_record();
  bool operator==(const PageEntry&) const = default;
};

struct PageCollection {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::vector<PageEntry> entries;

  static const json::Record& json_record();
  bool operator==(const PageCollection&) const = default;
};

struct PageReading {
  std::string id;
  std::string notebook_id;
  std::string page_version_id;
  std::optional<std::string> extraction_id;
  std::optional<std::string> parent_id;
  std::string text;
  bool corrected = false;

  static const json::Record& json_record();
  bool operator==(const PageReading&) const = default;
};

struct PageReviewState {
  std::string id;
  std::optional<std::string> selected_page_id;
  std::string source_mode;
  std::string interpretation_mode;
  std::vector<PagePassage> passages;

  static const json::Record& json_record();
  bool operator==(const PageReviewState&) const = default;
};

}  // namespace lumaro::pages
