// Guided cases over a real function or a plane construction: one case of a
// guide changes exactly one thing, the construction's inputs, the function's
// domain or the construction itself, and becomes the notebook edit that
// carries it out.
//
// Case values: {} (no change), {"inputs": ...}, {"domain": ...} or
// {"construction": {...}}. The values are not judged here: the edit's own
// preparation does that when the edit is applied.
#pragma once

#include "core/budget/budget.hpp"

#include <optional>
#include <string>

#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::geometry::guides {

struct CaseEdit {
  std::string action;  // "set_geometry_inputs", "accept_function_specification" or "accept_geometry_construction"
  json::Value payload;
};

// The edit for one case of the guide's run over `request` ({"item"} or
// {"constructionRef"}); none when the case changes nothing.
app::Result<std::optional<CaseEdit>> case_request(const Snapshot& snapshot, const json::Value& request,
                                                  const json::Value& values);

// What a run of the item would see once the case is carried out: the case's
// edit prepared on the snapshot rebuilt from the guide's stored run (a
// captured view), laid over it, and the run's request captured again on the
// new versions, with "values" set to the case values. Nothing is written.
app::Result<json::Value> preview_case(const json::Value& run, const json::Value& values, algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry::guides
