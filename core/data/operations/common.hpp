// What the data operations share beyond the filters' helpers: the cell of a
// row in a column, the column an argument names and the failure shorthand.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/model/cell_value.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/model/table.hpp"
#include "core/data/operations/summary.hpp"
#include "core/json/json.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::data::operations {

// The value of the row's cell in the column. Validated rows hold a cell for
// every column; a row outside that contract reads as a blank missing value.
const CellValue& value_in(const Row& row, std::string_view column);

// The slots of the column in the table the selection was made from, indexed
// by the selection's positions; nullptr when it names no table or the column
// is not one of that table's description.
inline const std::vector<Slot>* column_slots(const Selected& selection, const Column& column) {
  return selection.table == nullptr ? nullptr : selection.table->slots(column);
}

// The column that the text member `name` of `arguments` names:
// "invalid_analysis" "Choose <name>." when the member is not text,
// "missing_column" when no column has that identity.
core::Result<const Column*> column_argument(const Specification& specification, const json::Value& arguments,
                                            std::string_view name);

// A failure with a fixed code (text of static storage) and its message.
inline std::unexpected<MathError> refusal(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// The refusal of a column's values with `invalid` invalid cells, or with
// `missing` missing ones that the recipe does not exclude; none otherwise.
inline core::Result<void> values_usable(const Column& column, std::uint64_t invalid, std::uint64_t missing,
                                        const Recipe& recipe) {
  if (invalid > 0)
    return refusal("invalid_cell", "Correct or explicitly exclude " + std::to_string(invalid) + " invalid values in " +
                                      column.name + ".");
  if (missing > 0 && !recipe.excludes_missing())
    return refusal("missing_policy_required", column.name + " has " + std::to_string(missing) +
                                                 " missing values. Choose whether this analysis excludes them.");
  return {};
}

}  // namespace lumaro::data::operations
