// The cell lookup of the data operations.
#include "core/data/operations/common.hpp"

namespace lumaro::data::operations {

const CellValue& value_in(const Row& row, std::string_view column) {
  static const CellValue absent = CellValue::missing(model::kBlank);
  const auto cell = row.cells.find(column);
  return cell == row.cells.end() ? absent : cell->second.value;
}

}  // namespace lumaro::data::operations
