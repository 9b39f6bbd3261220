// The graphs of the function curves drawn in a construction: every object
// whose constructor is a function curve of one of the functions the
// construction follows, sampled over the request's "bounds" in object order,
// each told how many curves share the drawing. A construction draws at most
// four function curves; a curve of a function it does not follow is left out.
//
// Result: [{"objectId", "plot"}].
#pragma once

#include <cstddef>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry::operations {

inline constexpr std::size_t kMaxFunctionCurves = 4;

app::Result<json::Value> curves(const Snapshot& snapshot, const Construction& construction, const json::Value& payload,
                                algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry::operations
