// What the data operations share beyond the filters' helpers: the cell of a
// row in a column and the failure shorthand.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/data/model/cell_value.hpp"
#include "core/data/model/row.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::data::operations {

// The value of the row's cell in the column. Validated rows hold a cell for
// every column; a row outside that contract reads as a blank missing value.
const CellValue& value_in(const Row& row, std::string_view column);

// A failure with a fixed code (text of static storage) and its message.
inline std::unexpected<MathError> refusal(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

}  // namespace lumaro::data::operations
