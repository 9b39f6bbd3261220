/*
 * Walks the columns, not the inserted object, so the cells follow the columns. The ordered set of
 * identities drops duplicates and, through its transparent comparator, allows lookups by other
 * string types.
 */
#include "app/foundation/data/inserted.hpp"

#include "app/foundation/data/common.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::data {

app::Result<lumaro::data::parsing::Record> inserted_record(std::span<const lumaro::data::Column> columns,
                                                           const json::Value& inserted) {
  lumaro::data::parsing::Record record;
  record.reserve(columns.size());
  for (const lumaro::data::Column& column : columns) {
    const std::string* text = json::text_member(inserted, column.id);
    // An empty text passes; the first missing one ends the reading and discards the cells
    // gathered.
    if (text == nullptr) return std::unexpected(invalid_request("Supply all cells for an inserted row."));
    record.push_back(*text);
  }
  return record;
}

std::set<std::string, std::less<>> row_ids(std::span<const lumaro::data::Row> rows) {
  std::set<std::string, std::less<>> ids;
  for (const lumaro::data::Row& row : rows) ids.insert(row.id);
  return ids;
}

}  // namespace lumaro::foundation::data
