// While the learner drags an input of a construction (a free point's
// coordinate, a parameter, a shared value), the page asks again and again what
// the construction would look like with the proposed values. `preview`
// prepares exactly the edit that saving them would make ("set_geometry_inputs")
// on a copy of the snapshot, lays it over the copy in memory and answers what
// the page draws: {"baseDocumentId", "constructionRef" (the version the gesture
// started from), "curves", "evaluation", "generation" (echoed), "plot" and
// "probe" (the linked measured function's graph and value at its dragged
// parameter, or null), "preview": true, "rendering"}. Nothing is kept.
//
// `question` is the context of a tutor question about a construction or a
// function: the captured view, once an "objectRef" the question names is
// known to be one of the construction's objects.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {

app::Result<json::Value> preview(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload);

}  // namespace lumaro::foundation::geometry::operations
