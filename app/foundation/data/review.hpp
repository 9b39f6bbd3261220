// The review of a table before it becomes a dataset, and the check that a
// selection of rows still belongs to the captured version it was made on.
//
// The review answers the candidate specification, a bounded preview of its
// rows (at most 100 rows and 131,072 bytes of row text), the row count and
// the quality report; it stores nothing. It asks the cancel callback at its
// start and once the candidate is built, and the delimited reader asks it
// while it reads.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

app::Result<json::Value> review_with_cancel(const Snapshot& snapshot, const json::Value& payload,
                                            const lumaro::data::parsing::Cancel& cancel);

// A "rowIds" node anywhere under "not" and "terms" must name this version's
// dataset and this version.
app::Status validate_row_filter(const json::Value& filter, const DataVersion& version);

}  // namespace lumaro::foundation::data
