// Checking a descriptive claim about a dataset: that a quantity of one of
// the analyses stands in a relation to a proposed exact value.
//
// The claim (argument "claim") names the analysis ("operation", one of
// "data_pairs", "data_quality", "data_summary", "data_frequency",
// "data_histogram", "data_group_summary" and "data_model_comparison"), its
// "arguments" with their own recipe, a JSON Pointer "path" of at most 512
// bytes to the quantity in the analysis's result, the proposed "value" (number
// text in a JSON string or the Number object; never a JSON number) and the
// "relation" ("eq", "ne", "lt", "le", "gt" or "ge"; "eq" unless given as a
// string). The analysis runs as an inner calculation over every row of the
// table on the same budget; the outer recipe's filter does not narrow it.
// The answer is "checked" or "refuted" with the computed and proposed values
// and the whole inner result as evidence.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/model/table.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::operations {

using algebra::Budget;

inline constexpr std::size_t kMaxClaimPath = 512;

// {"actual", "evidence", "proposed", "relation", "status"}; the caller
// stamps it.
core::Result<json::Value> check_claim(const Table& table, const json::Value& arguments, Budget& budget);

// The value a JSON Pointer (RFC 6901) names inside `document`, or null when it
// names nothing. The empty pointer names the whole document.
const json::Value* resolve_pointer(const json::Value& document, std::string_view pointer);

}  // namespace lumaro::data::operations
