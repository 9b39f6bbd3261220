// The observations behind one element of an analysis result, as a row recipe.
//
// The learner points at an element of a result shown for a captured dataset
// version (a quartile, an outlier, a bar, a frequency row, a group, a pair, a
// comparison row); the "data_rows" request carries "membership":
// {"datasetVersionId", "arguments" (the analysis as it was run), "resultPath"
// (a JSON Pointer into its "result")}. The analysis is run again on the
// current version under the caller's budget, the element is read from that
// fresh result, and the answer is the analysis's own recipe whose filter is
// narrowed to exactly the element's rows: the old filter, when there was one,
// and the selection, in that order.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data::membership {

app::Result<json::Value> recipe(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget);

}  // namespace lumaro::foundation::data::membership
