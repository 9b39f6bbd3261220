// Photographed pages for the extraction tests: a small noisy JPEG per seed
// (so every page has its own preview and its own digest), imported into a
// notebook the way the page does it (begin, one chunk, the prepared finish).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/digest/digest.hpp"
#include "app/page_images/page_images.hpp"
#include "app/pages/base64.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/images.hpp"

namespace lumaro::store::testing_support {

inline std::vector<std::uint8_t> page_photo(std::uint32_t seed) {
  return lumaro::testing::jpeg_file(lumaro::testing::picture(48, 32, true, seed), 48, 32, 90);
}

inline std::uint64_t notebook_revision(Store& store, std::string_view notebook_id) {
  return *store.connection().query_row("SELECT revision FROM notebooks WHERE id=?1", notebook_id,
                                       [](const base::Row& row) { return row.get<std::int64_t>(0); });
}

// Imports the photograph of `seed` as a new page; answers its page version id.
inline std::string add_page(Store& store, std::string_view notebook_id, std::uint32_t seed) {
  const std::vector<std::uint8_t> bytes = page_photo(seed);
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string import_id = "import-" + std::to_string(seed);
  json::Value begin = json::Value::object();
  begin["notebookId"] = notebook_id;
  begin["importId"] = import_id;
  begin["byteLength"] = bytes.size();
  begin["name"] = "Page " + std::to_string(seed);
  begin["mime"] = "image/jpeg";
  begin["origin"] = "camera";
  begin["sha256"] = digest::sha256_hex(raw);
  auto begun = store.page_stage("begin_page_import", begin);
  EXPECT_TRUE(begun.has_value()) << (begun ? "" : begun.error().message);
  if (!begun) return {};
  json::Value chunk = json::Value::object();
  chunk["notebookId"] = notebook_id;
  chunk["importId"] = import_id;
  chunk["offset"] = 0;
  chunk["bytes"] = ::lumaro::pages::base64_encode(bytes);
  chunk["sha256"] = digest::sha256_hex(raw);
  auto written = store.page_stage("write_page_import_chunk", chunk);
  EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message);
  auto prepared = page_images::prepare(bytes);
  EXPECT_TRUE(prepared.has_value());
  if (!prepared) return {};
  json::Value payload = json::Value::object();
  payload["importId"] = import_id;
  payload["publicationToken"] = (*begun)["publicationToken"];
  auto finished = store.apply_page_prepared(
      "finish_page_import",
      envelope("finish-" + std::to_string(seed), notebook_id, notebook_revision(store, notebook_id), payload),
      std::move(*prepared));
  EXPECT_TRUE(finished.has_value()) << (finished ? "" : finished.error().code + " " + finished.error().message);
  if (!finished) return {};
  const json::Value& entries = (*finished)["changes"]["pages"]["entries"];
  return entries.back()["pageVersionId"].get<std::string>();
}

}  // namespace lumaro::store::testing_support
