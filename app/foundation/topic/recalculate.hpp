// A value copied into an investigation from another item's result is taken
// from that item's own calculation, run again on the snapshot. Which
// calculation runs is chosen by the source item's topic.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation {

// Whether a Numbers item may be the source: counting copies from one, the
// Numbers proposals read their sources without it.
enum class NumbersSources : bool { Excluded, Included };

// Runs `request` as the calculation of `item`, by its topic, in this order:
// probability, counting, Numbers (when
// included), sequence, real function, connected-algebra line (family
// {"id": "scalar-v1", "version": 2}), and otherwise the scalar operations.
// Every topic calculation gets a fresh default budget; the scalar operations
// take none. The calculation's failure is answered unchanged.
app::Result<json::Value> recalculate(const Snapshot& snapshot, const Item& item, const json::Value& request,
                                     NumbersSources numbers);

}  // namespace lumaro::foundation
