// An empirical probability model from one column of a captured data item: the
// column's distinct complete values become the outcomes of a probability
// investigation and their exact relative frequencies its probabilities.
//
// The answer is {"bindings", "estimatedFrom", "sourceData", "specification"}:
// the probability proposal's specification and input bindings, the request
// that rebuilds the model ("sourceData") and the captured data view it was
// estimated from. The frequency table is read in four pages of at most 64 bins
// through the data operation, each under a fresh default budget; a caller's
// cancel flag, when given, reaches every page, so a learner's cancel stops the
// run.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

app::Result<json::Value> empirical(const Snapshot& snapshot, const json::Value& request,
                                   const algebra::Budget::Flag& cancel = nullptr);

}  // namespace lumaro::foundation::data
