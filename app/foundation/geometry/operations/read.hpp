// The read model of one real-function item or one construction version:
// everything the notebook shows when the learner opens it, recording nothing.
//
// A function item ("item" in the payload) is shown with its resolved
// specification, notation, shared-symbol values and analysis; when its
// definition cannot be resolved, the read still succeeds with its own
// declared specification, its authored text as notation and every property
// "unavailable" with the reason, the failure under "capabilities". A
// construction ("constructionRef") is shown with its objects, input values,
// tagged evaluation, rendering, function curves and the document's dependency
// graph. Every model carries the captured view as "input" and whether the
// version read is the document's current one ("dependenciesCurrent").
//
// The read makes its own default budget: no caller can cancel it.
#pragma once

#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::geometry::operations {

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload);

}  // namespace lumaro::foundation::geometry::operations
