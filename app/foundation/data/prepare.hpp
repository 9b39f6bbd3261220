// Preparing the learner's data edits: "accept_data", "branch_data",
// "edit_data_rows", "append_data_import" and a data analysis kept as a
// working step.
//
// Every edit names the document it started from and, but for a new dataset,
// the data item version and context it saw; either having moved refuses it
// ("stale_document", "stale_item", "stale_context"). It answers a new
// document version listing a new data item version, with a new DataContext
// and DataVersion linked to the previous ones, the row chunks the store does
// not hold yet under their content identities, and, for a table that came
// from typed text, the sealed asset of that text. Nothing is written here and
// the snapshot is only read.
//
// "append_working_step" on a data item keeps one analysis in Working: the
// analysis runs again on the exact item version and context it names, and
// the step ("dataAnalysis") holds its operation record as evidence, so it can
// be read back at its captured observations and recipe after later edits.
#pragma once

#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, const Snapshot& snapshot);

// The two row-changing edits, on the item's specification, rows and version
// sources (rows_edit.cpp). `version_id` is the dataset version being edited.
app::Status edit_rows(const json::Value& payload, const lumaro::data::Specification& specification,
                      const std::string& version_id, std::vector<lumaro::data::Row>& rows);
app::Status append_rows(const Snapshot& snapshot, const json::Value& payload,
                        const lumaro::data::Specification& specification, std::vector<lumaro::data::Row>& rows,
                        std::vector<json::Value>& sources, Prepared& prepared);

}  // namespace lumaro::foundation::data
