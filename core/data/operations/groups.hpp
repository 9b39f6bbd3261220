// The two analyses of two columns at once, run by `calculate` on its
// selection:
//
//   group_summary  the selected rows split by the value key of a categorical
//                  or Boolean column (every declared level and both truth
//                  values present, missing values left out and counted or
//                  grouped under "missing"), with the summary of a numeric
//                  column in each group of the page (at most 64 groups,
//                  in byte order of their keys);
//   pairs          the (x, y) values of two numeric columns row by row, at
//                  most 256 points a page, with the rows that lack x, y or
//                  both counted apart.
//
// Charges: one data operation per selected row for the grouping, and the
// charges of the summaries of the groups on the page only; two per selected
// row for the pairs.
#pragma once

#include "core/budget/budget.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/operations/summary.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::operations {

inline constexpr std::size_t kGroupPage = 64;
inline constexpr std::size_t kPointPage = 256;
inline constexpr std::size_t kGroupRowIds = 256;

// Reads "groupColumnId", "columnId", "includeMissingGroup" and "offset".
// {"counts", "excludedMissingKeys", "groups", "totalGroups"}.
core::Result<json::Value> group_summary(const Specification& specification, const Selected& selection,
                                        const Recipe& recipe, const json::Value& arguments, Budget& budget);

// Reads "xColumnId", "yColumnId" and "offset". {"counts", "offset", "points",
// "xColumnId", "yColumnId"}.
core::Result<json::Value> pairs(const Specification& specification, const Selected& selection, const Recipe& recipe,
                                const json::Value& arguments, Budget& budget);

}  // namespace lumaro::data::operations
