// One data analysis of a captured data item: the exact item version, its
// context and that context's dataset version are checked, a "data_rows"
// request with a "membership" object has its recipe replaced by the rows of
// the element it points at (membership.hpp), the row selections of the request
// are checked against the version, and the work goes to the model-data
// comparison ("data_model_comparison" and claims about one), or else to the
// engine on the captured table. The answer is the operation record
// {"arguments", "inputs", "operation", "profile", "result"} within 256 KiB;
// a comparison's inputs also hold the captured probability item ("model").
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget);

}  // namespace lumaro::foundation::data
