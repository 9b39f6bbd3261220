// Sequence items in the notebook: recognising them, reading their
// specifications and contexts, computing their parameter values, capturing
// and restoring a self-contained view, the read view the page shows, the
// sequence part of a tutor question, and one sequence operation on an item.
//
// Every function is pure: it reads the snapshot and the arguments it is
// given, charges only the budget it is handed (or a default one of its own),
// and writes nothing. Failures come in a fixed order, the first one found.
#pragma once

#include <optional>

#include "app/foundation/records/sequences/context.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::foundation::sequences {

using Specification = ::lumaro::sequences::Specification;
using Values = ::lumaro::sequences::Values;

// The family record {"id": "sequence-v1", "version": 1} and the execution
// profile record {"id": "rational-sequences-v1", "version": 1}.
json::Value family();
json::Value profile();

// The item's meaning names the family "sequence-v1" (any version).
bool is_sequence(const Item& item);

// The validated specification of the item's meaning.
app::Result<Specification> specification(const Item& item);

// The item's context among the snapshot's sequence contexts.
app::Result<const SequenceContext*> context(const Snapshot& snapshot, const Item& item);

// Parameter id -> exact value; a parameter without a value is left out.
app::Result<Values> values(const Snapshot& snapshot, const SequenceContext& context, algebra::Budget& budget);

// The captured view of the item the payload names.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload);
// A snapshot holding just the captured view.
app::Result<Snapshot> restore(const json::Value& view);

// One sequence operation on the item the arguments name, wrapped with its
// arguments, captured inputs and profile.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& arguments, algebra::Budget& budget);
// The same with `captured`, the view `capture` gives for this snapshot and
// arguments, made by the caller already, and `captured_size`, the length of its
// compact text.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& arguments, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size);

// The read view of the item the arguments name.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& arguments);

// The sequence part of a tutor question, optionally with the result of a
// selected term, range or prefix.
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& arguments,
                                  const std::optional<json::Value>& selection);

// A parameter-values map as a JSON object of rationals.
json::Value values_value(const Values& values);

}  // namespace lumaro::foundation::sequences
