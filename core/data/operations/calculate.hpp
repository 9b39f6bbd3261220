// The one entry of the data engine's analyses.
//
// `calculate` takes a captured table (its dataset description and its rows in
// table order), the name of an operation, the operation's JSON arguments and
// the request's budget. Every operation runs the same common steps first:
// the description's check, one data operation per table row, the recipe
// (member "recipe") with its missing-value policy, its filter validated and
// evaluated on every row. Rows whose filter is True are selected; False and
// Unknown rows are counted; any InvalidOperand row refuses the calculation,
// naming the first 32 such rows. Then the named operation runs on the
// selection:
//
//   data_rows           a page of the (optionally sorted) selected rows,
//                       within 200 rows and a byte limit, optionally trimmed
//                       for preview;
//   data_quality        per column the valid, missing and invalid cells with
//                       the first 32 diagnostics, and the rows that repeat an
//                       earlier row's values;
//   data_summary        the summary of one numeric column;
//   data_frequency      a page of one column's frequency table;
//   data_histogram      one numeric column binned by exact edges;
//   data_group_summary  summaries of a numeric column per group of a
//                       categorical or Boolean column;
//   data_pairs          the (x, y) values of two numeric columns;
//   check_data_claim    a claim about a quantity of one of these analyses,
//                       checked exactly against an inner calculation.
//
// Every result carries "profile" {"id": "finite-data-v1", "version": 1} and
// the "recipe" it was computed under; objects are written with their members
// in ascending byte order. Nothing partial is ever returned, and the budget
// keeps every charge, also when the calculation fails.
#pragma once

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

inline constexpr std::string_view kDataProfile = "finite-data-v1";

core::Result<json::Value> calculate(const Specification& specification, std::span<const Row> rows,
                                    std::string_view operation, const json::Value& arguments, Budget& budget);

// The same on a table held column by column (built once and kept by a caller
// that calculates on one table many times): the same results and charges.
core::Result<json::Value> calculate(const Table& table, std::string_view operation, const json::Value& arguments,
                                    Budget& budget);

}  // namespace lumaro::data::operations
