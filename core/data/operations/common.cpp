// The cell and column lookups of the data operations.
#include "core/data/operations/common.hpp"

#include "core/data/operations/filter.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::operations {

// Finds a row's cell and an argument's column by identity, so that the analyses share one
// treatment of absent cells and one way of refusing a bad column.
const CellValue& value_in(const Row& row, std::string_view column) {
  // Static, so the returned reference stays valid; other references are good only while the row
  // lives.
  static const CellValue absent = CellValue::missing(model::kBlank);
  const auto cell = row.cells.find(column);
  return cell == row.cells.end() ? absent : cell->second.value;
}

core::Result<const Column*> column_argument(const Specification& specification, const json::Value& arguments,
                                            std::string_view name) {
  const std::string id = LUMARO_TRY(field(arguments, name));
  return Specification::column(specification, id);
}

}  // namespace lumaro::data::operations
