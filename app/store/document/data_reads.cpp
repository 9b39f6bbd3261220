// The data topic's reads and its snapshot: read_data_view, read_data_import,
// read_data_original, read_data_cell_origin, and the snapshot anchored at one
// exact data item version.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// Most bytes one read of an original answers; a caller reaches the rest by asking again with a
// higher offset.
constexpr std::size_t kOriginalPage = 65'536;

// Answers one page of an original as an array of numbers from 0 to 255, with "byteLength" the size
// of the whole original, not of the page. For 70,000 bytes, offset 65,536 gives the last 4,464,
// and offset 70,000 gives an empty array rather than an error.
app::Result<json::Value> original_page(base::Connection& connection, std::string_view notebook_id,
                                       const json::Value& arguments, data::OriginalMemo& memo) {
  const std::string asset_id(LUMARO_TRY(text(arguments, "assetId")));
  const std::shared_ptr<const std::string> bytes =
      LUMARO_TRY(data::remembered_original(connection, notebook_id, asset_id, memo));
  // A missing, negative or fractional offset starts at 0 instead of failing. Unsigned values are
  // read as such, since one above the signed range would otherwise turn negative.
  std::uint64_t start = 0;
  if (const json::Value* offset = json::member(arguments, "offset"); offset != nullptr && offset->is_number_integer()) {
    if (offset->is_number_unsigned())
      start = offset->get<std::uint64_t>();
    else if (offset->get<std::int64_t>() >= 0)
      start = static_cast<std::uint64_t>(offset->get<std::int64_t>());
  }
  json::Value page = json::Value::array();
  auto& list = page.get_ref<json::Value::array_t&>();
  // Tested before the sum below: a huge offset plus the page size could wrap round to a small end,
  // and the subtraction in the reserve would then underflow.
  if (start < bytes->size()) {
    const std::size_t end = std::min<std::size_t>(bytes->size(), static_cast<std::size_t>(start) + kOriginalPage);
    list.reserve(end - static_cast<std::size_t>(start));
    // Through unsigned char because plain char may be signed: byte 0xFF must be listed as 255, not
    // -1.
    for (std::size_t i = static_cast<std::size_t>(start); i < end; ++i)
      list.emplace_back(static_cast<unsigned char>((*bytes)[i]));
  }
  return json::Value{{"byteLength", bytes->size()}, {"bytes", std::move(page)}};
}

}  // namespace

app::Result<lumaro::foundation::Snapshot> Store::data_snapshot(const json::Value& arguments) {
  return anchored_snapshot(arguments, "Item and version do not match.");
}

// The notebook is checked before the name is looked at, so an unknown read of a bad notebook
// answers the notebook's failure.
app::Result<json::Value> Store::data_read(std::string_view name, const json::Value& arguments) {
  base::Connection& db = *connection_;
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_CHECK(notebook(db, notebook_id));
  if (name == "read_data_view") return data::view(db, notebook_id);
  if (name == "read_data_import") {
    const std::string import_id(LUMARO_TRY(text(arguments, "importId")));
    return read_own_record(LUMARO_TRY(v3::object_text(db, Table::DataImports, notebook_id, import_id)), notebook_id,
                           import_id);
  }
  if (name == "read_data_original") {
    // The page is built within one transaction and handed out only once the commit succeeds; a
    // failed commit is answered in its place.
    base::Transaction reading = LUMARO_TRY(db.transaction());
    json::Value page = LUMARO_TRY(original_page(db, notebook_id, arguments, *originals_));
    LUMARO_CHECK(reading.commit());
    return page;
  }
  if (name == "read_data_cell_origin") {
    // The cell is reached step by step: snapshot, item, the item's data context, that context's
    // rows, then row and column. The first step that fails is the answer.
    const lumaro::foundation::Snapshot snapshot = LUMARO_TRY(data_snapshot(arguments));
    static const json::Value kNull;
    const json::Value* item_member = json::member(arguments, "item");
    // An absent item is passed on as null, while an absent context version is left out of the
    // request altogether.
    json::Value request{{"item", item_member != nullptr ? *item_member : kNull}};
    if (const json::Value* context = json::member(arguments, "contextVersionId")) request["contextVersionId"] = *context;
    const lumaro::foundation::Item* item = LUMARO_TRY(lumaro::foundation::item_for(snapshot, request));
    const lumaro::foundation::data::DataContext* context = LUMARO_TRY(lumaro::foundation::data::context(snapshot, *item));
    const std::vector<lumaro::data::Row> rows = LUMARO_TRY(lumaro::foundation::data::rows(snapshot, *context));
    const std::string* row_id = json::text_member(arguments, "rowId");
    // A missing or non-text "rowId" matches no row, so it gets the same answer as an unknown one.
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const lumaro::data::Row& held) { return row_id != nullptr && held.id == *row_id; });
    if (row == rows.end()) return std::unexpected(model::AppError("invalid_request", "Choose a dataset row."));
    const std::string column_id(LUMARO_TRY(text(arguments, "columnId")));
    const auto cell = row->cells.find(column_id);
    if (cell == row->cells.end()) return std::unexpected(model::AppError("invalid_request", "Choose a reviewed column."));
    return cell->second.json_value();
  }
  return std::unexpected(model::AppError("invalid_request", "Unknown data read."));
}

}  // namespace lumaro::store
