// Counting investigations in the notebook: recognising counting items,
// reading what their items state and their contexts, resolving their inputs to exact
// nonnegative integers, the read model, capturing and restoring a view,
// running one counting operation with fingerprinted paging, and questions
// about an item for the tutor.
//
// Every function is pure: it reads the snapshot it is given and the payload,
// charges only the budget it is handed (or one of its own), and writes
// nothing. Failures are returned in a fixed order, the first one found.
#pragma once

#include <optional>
#include <string_view>

#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/counting/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::counting {

using Specification = ::lumaro::counting::Specification;

bool is_counting(const Item& item);

// The item's investigation as its meaning states it, checked against its limits.
app::Result<Specification> specification(const Item& item);

// The item's context among the snapshot's counting contexts.
app::Result<const CountingContext*> context(const Snapshot& snapshot, const Item& item);

// Input id -> value cell ({"status": "exact", "value"} or a failure cell).
app::Result<json::Value> values(const Snapshot& snapshot, const CountingContext& context, algebra::Budget& budget);

// The read model of the item the payload names.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload);

// The CapturedView of the item the payload names.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload);
// A snapshot holding just the captured view.
app::Result<Snapshot> restore(const json::Value& view);

// One counting operation on the item the payload names.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);
// The same with `captured`, the view `capture` gives for this snapshot and
// payload, made by the caller already, and `captured_size`, the length of its
// compact text.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size);

// The question object about the item, optionally about one selected value.
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection);

// Argument name -> short description, for guides.
json::Value operation_arguments(std::string_view operation);

}  // namespace lumaro::foundation::counting
