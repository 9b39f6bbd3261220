// Row filters: a small JSON tree of conditions on cells and row identities,
// checked once against the dataset description and then interpreted directly on
// every row, giving a four-valued Truth. A condition on a missing cell is
// undecided (Unknown) and one on an invalid cell is flagged (InvalidOperand),
// so that a calculation can count such rows instead of dropping them.
//
// The same file holds the helpers the data operations share: the ordering of
// two cell values, the value key of a cell value and the reading of a required
// text member of a JSON object.
//
// Limits: a node deeper than 8 below the root, or more than 64 nodes in one
// filter (counted root first, each term's subtree before the next term), is
// "filter_limit"; "all" and "any" take 2 to 8 terms; "rowIds" and
// "inCategories" at most 256 identities. Evaluation charges one data visit per
// node per row.
#pragma once

#include <cstddef>
#include <optional>
#include <compare>
#include <string>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::operations {

using algebra::Budget;

enum class Truth { True, False, Unknown, InvalidOperand };

// Checks `filter` against the dataset description. The caller passes depth 0 and a
// counter at 0; the counter is shared by the whole tree.
core::Result<void> validate_filter(const Specification& specification, const json::Value& filter, std::size_t depth,
                                   std::size_t& nodes);

// Evaluates a validated filter on one validated row. The caller passes depth
// 0 and a counter at 0 for each row.
core::Result<Truth> predicate(const Specification& specification, const Row& row, const json::Value& filter,
                              std::size_t depth, std::size_t& nodes, Budget& budget);

// Numbers by value, categories and texts as byte strings, false before true;
// any other pair is unordered.
std::partial_ordering compare(const CellValue& left, const CellValue& right);

// "n:1/2", "c:<id>", "b:true", "t:<text>", "missing" or "unsupported".
std::string key(const CellValue& value);

// The text of member `name` of `value`; "invalid_analysis" "Choose <name>."
// when there is none, it is not text or `value` is not an object.
core::Result<std::string> field(const json::Value& value, std::string_view name);

}  // namespace lumaro::data::operations
