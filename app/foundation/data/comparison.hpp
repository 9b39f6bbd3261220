// How well a finite probability model describes a captured column: one row
// for every value either side knows, with the model's exact probability, the
// observed count, the count the model expects from as many observations and
// their difference. Nothing is rounded and no statistic is computed.
//
// The model side is a probability item named under "model": an event against a
// Boolean (or two-level mapped categorical) column, a random variable against a
// numeric column, or the law over the outcomes against a categorical column
// whose levels the learner mapped to outcomes (or to an explicit outside
// bucket). The observed side is the column's frequency table read in four
// pages of 64 bins. Every engine call charges the caller's budget.
//
// `comparison_claim` judges a claim about one exact figure of such a table,
// named by a JSON Pointer into it.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

namespace comparison {

// {"bins", "counts", "estimatedFromSameData", "model", "modelEvidence",
//  "modelSpecification", "offset", "totalBins", "unitLabel"}; at most 64 rows
// from "offset".
app::Result<json::Value> comparison(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget);

}  // namespace comparison

// {"actual", "evidence", "proposed", "relation", "status"} for the request's
// "claim", whose "arguments" are those of a comparison of the request's item.
app::Result<json::Value> comparison_claim(const Snapshot& snapshot, const json::Value& request,
                                          algebra::Budget& budget);

}  // namespace lumaro::foundation::data
