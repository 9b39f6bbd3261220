// The whole-table check of typed observations against their dataset description:
// the dataset description itself, the table's size, distinct row identities, one
// cell per column, values that agree with their column's reviewed meaning,
// bounded raw texts, and the size of the table written as compact JSON.
//
// It reads its inputs only and stops at the first broken rule.
#pragma once

#include <cstddef>
#include <span>

#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::data::model {

inline constexpr std::size_t kMaxRows = 10'000;
inline constexpr std::size_t kMaxCells = 100'000;
inline constexpr std::size_t kMaxRawText = 4096;
inline constexpr std::size_t kMaxSnapshot = 32u * 1024u * 1024u;

core::Result<void> validate_rows(const Specification& specification, std::span<const Row> rows);

// Whether a value may stand in a column (its kind, its levels, the known
// reasons of missing values).
bool agrees(const Column& column, const CellValue& value);

}  // namespace lumaro::data::model
