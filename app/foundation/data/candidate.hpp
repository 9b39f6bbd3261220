// The candidate table of a review or an acceptance: a validated specification
// and the rows read under it.
//
// Chosen by the arguments, in this order: a saved probability run ("runId" a
// text), a structural review of an existing item ("replaceItem" present and
// not null: its captured rows read again under the revised specification,
// which may drop, reorder, rename or retype captured columns but not add
// one), or an import (the uploaded original, or typed or drafted text, read
// under the learner's "specification" or else under the suggested one).
// The cancel callback reaches only the reading of delimited text.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/parsing/delimited.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

struct Candidate {
  lumaro::data::Specification specification;
  std::vector<lumaro::data::Row> rows;
  // For a table rebuilt from a saved run: the run it names (null when the
  // rebuilt run names none).
  std::optional<json::Value> trial_source;
};

// A saved probability run of the snapshot (the one "runId" names) rebuilt
// and checked: {"origins", "records", "sourceId", "specification",
// "trialSource"}, one record of raw texts per rebuilt trial.
app::Result<json::Value> trial_candidate(const Snapshot& snapshot, const json::Value& arguments);

app::Result<Candidate> candidate(const Snapshot& snapshot, const json::Value& arguments,
                                 const lumaro::data::parsing::Cancel& cancel);

}  // namespace lumaro::foundation::data
