/*
 * Adds a notebook's page data to an export object. extend_export fills it in three ways: stored
 * record texts are parsed and copied as they are, link rows are built as JSON by SQLite itself,
 * and the current collection and review state are given by id alone. The members are set one after
 * another, so a failing read returns its error with the earlier ones already on the object.
 */
#include "app/store/pages/page_export.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::pages {
namespace {

// The six record tables, exported as their stored data texts parsed, not
// rebuilt from record types, so the export shows exactly what is kept.
struct Stored {
  std::string_view member;
  Table table;
};
// Pairs each export member with the table it is read from; a row added here is exported by the
// loop in extend_export without further code.
constexpr Stored kRecords[] = {
    {"pageVersions", Table::PageVersions},
    {"pageCollections", Table::PageCollections},
    {"pageReadings", Table::PageReadingVersions},
    {"pageReviewStates", Table::PageReviewState},
    {"pageExtractionJobs", Table::PageExtractionJobs},
    {"pageExtractionAttempts", Table::PageExtractionAttempts},
};

// The two joined queries reach the notebook through page_versions, whose notebook_id is the column
// they filter on. The member names are spelled out in json_object, so they do not follow a renamed
// column.
constexpr ExportedRows kLinks[] = {
    {"sourcePages",
     "SELECT json_object('id',id,'notebookId',notebook_id,'createdAt',created_at) FROM source_pages WHERE "
     "notebook_id=?1 ORDER BY rowid"},
    {"pageDerivatives",
     "SELECT json_object('pageVersionId',d.page_version_id,'quarterTurns',d.quarter_turns,'purpose',d.purpose,"
     "'profile',d.profile,'assetId',d.asset_id) FROM page_derivatives d JOIN page_versions v ON "
     "v.id=d.page_version_id WHERE v.notebook_id=?1 ORDER BY d.rowid"},
    {"pageReadingHeads",
     "SELECT json_object('pageVersionId',h.page_version_id,'readingId',h.reading_id) FROM page_reading_heads h "
     "JOIN page_versions v ON v.id=h.page_version_id WHERE v.notebook_id=?1"},
};
constexpr std::string_view kAssets = "SELECT data FROM image_assets WHERE notebook_id=?1 ORDER BY id";

// Keeps the order of the texts. No texts give an empty array, not null, and one unreadable text
// fails the whole member.
app::Result<json::Value> parsed(const std::vector<std::string>& texts) {
  json::Value out = json::Value::array();
  for (const std::string& text : texts) out.push_back(LUMARO_TRY(read_json_value(text)));
  return out;
}

// A record without a string id is answered as invalid data, so the export cannot carry a null or
// numeric id.
app::Result<json::Value> id_of(const json::Value& record) {
  const auto id = record.find("id");
  if (id == record.end() || !id->is_string()) return std::unexpected(invalid_data());
  return *id;
}

}  // namespace

app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out) {
  for (const Stored& stored : kRecords)
    out[std::string(stored.member)] = LUMARO_TRY(parsed(LUMARO_TRY(all_texts(connection, stored.table, notebook_id))));
  out["imageAssets"] = LUMARO_TRY(parsed_rows(connection, kAssets, notebook_id));
  LUMARO_CHECK(export_rows(connection, kLinks, notebook_id, out));
  // Only the ids are written here; the records of these kinds are already in pageCollections and
  // pageReviewStates.
  out["pageCollectionId"] = LUMARO_TRY(id_of(LUMARO_TRY(collection(connection, notebook_id))));
  out["pageReviewStateId"] = LUMARO_TRY(id_of(LUMARO_TRY(review_state(connection, notebook_id))));
  out["exportKind"] = "manifest";
  return {};
}

// The span points at a constant with static storage, so it stays valid after the call.
std::span<const ExportedRows> exported_links() { return kLinks; }

}  // namespace lumaro::store::pages
