// One data analysis of a captured data item: the exact item version, its
// context and that context's dataset version are checked, the row selections
// of the request are checked against the version, the engine calculates on the
// captured table, and the answer is the operation record
// {"arguments", "inputs", "operation", "profile", "result"} within 256 KiB.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget);

}  // namespace lumaro::foundation::data
