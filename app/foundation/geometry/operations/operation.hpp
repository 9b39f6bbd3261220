// One operation of the functions-and-geometry topic on one real-function item
// (the payload's "item") or one plane construction (its "constructionRef"),
// answered as the operation envelope: {"arguments", "conditions", "family",
// "inputs" (the captured view), "operation", "procedure", "profile",
// "result", "resultKind", "status"}.
//
// Function operations: "plot", "table", "range", "analyse", "evaluate",
// "inverse", "levelRoots" (falling back to the bounded numerical search when
// exact roots cannot be decided). Construction operations: "measure",
// "evaluate" and "construction", "intersect", "connections". Names are
// matched exactly. A result computed from measured inputs, a plot and a
// numerical search are "approximate"; anything else reached exactly is
// "established" unless its own status says otherwise.
//
// Pure: it reads the snapshot and the payload, computes under the caller's
// budget, and stores nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/geometry/figure.hpp"
#include "core/geometry/object.hpp"

namespace lumaro::foundation::geometry::operations {

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);
// The same on the inputs `capture` gave for this snapshot and payload.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value inputs);
// The same where `inputs_size` is the length of the compact text of `inputs`
// (written already, for the result cache's key): the envelope's size check
// takes that length instead of counting the inputs again.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value inputs, std::size_t inputs_size);

// The figure of the first result with this id; "undefined_geometry" when there
// is none or it has no figure.
app::Result<const lumaro::geometry::Figure*> figure_of(const std::vector<lumaro::geometry::ObjectResult>& results,
                                                       std::string_view id);

}  // namespace lumaro::foundation::geometry::operations
