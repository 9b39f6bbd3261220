// Probability investigations in the notebook: recognising probability items,
// reading and validating their models and their contexts, resolving their
// inputs to exact rationals, the read model, capturing and restoring a view,
// running one probability operation with fingerprinted paging, and questions
// about an item (its inputs, a selected result or a saved trial run) for the
// tutor.
//
// Every function is pure: it reads the snapshot it is given and the payload,
// charges only the budget it is handed (or one of its own), and writes
// nothing. Failures are returned in a fixed order, the first one found.
#pragma once

#include <optional>
#include <string_view>

#include "app/foundation/records/probability/context.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/probability/model.hpp"

namespace lumaro::foundation::probability {

using Specification = ::lumaro::probability::model::Specification;

bool is_probability(const Item& item);

// The item's model as its meaning states it, validated.
app::Result<Specification> specification(const Item& item);

// The item's context among the snapshot's probability contexts.
app::Result<const ProbabilityContext*> context(const Snapshot& snapshot, const Item& item);

// Input id -> input cell ({"status": "exact", "value"} or a failure cell);
// fails only for a context of another profile.
app::Result<json::Value> values(const Snapshot& snapshot, const ProbabilityContext& context, algebra::Budget& budget);

// The read model of the item the payload names.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload);

// The CapturedView of the item the payload names.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload);
// A snapshot holding just the captured view.
app::Result<Snapshot> restore(const json::Value& view);

// One probability operation on the item the payload names.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

// The question object about the item, optionally about one selection: an
// input, a value inside an operation's result, or a saved trial run of the
// item's version and context (which the snapshot's runs must hold).
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection);

// The first saved run of the snapshot with this id, item version and context
// id (each compared as JSON, a missing one as null); none when there is none.
const json::Value* saved_run(const Snapshot& snapshot, const json::Value& run_id, const json::Value& item,
                             const json::Value& context_id);

// Argument name -> short description, for guides.
json::Value operation_arguments(std::string_view operation);

}  // namespace lumaro::foundation::probability
