// The review half of sequence items: reading a supplied parameter value,
// checking that a real function may become a sequence on an index range,
// checking a proposed sequence against the notebook, the review the learner
// confirms, the four sequence edits, and keeping linked sequences in step
// with their shared groups.
//
// Nothing here writes: a review answers a JSON object, an edit answers a
// Prepared change for the store to commit, and the propagation adds to the
// change it is given. A proposal is checked from scratch by the review and
// again by the accepting edit, against the state current at each moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/records/sequences/context.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::sequences {

struct Proposal {
  Specification specification;
  SequenceContext context;
  std::string text;
};

// A learner's value: none for null, an exact expression for a text (read
// with the index n and evaluated at n = 0 without parameters), otherwise a
// rational in its JSON form.
app::Result<std::optional<Rational>> rational(const json::Value& value);

// Whether the function's domain holds every integer index from `first` to
// `last` (or on, without `last`); refused unless it is one interval with
// finitely many rational exclusions.
app::Status domain_contains(const functions::FunctionSpec& function, std::int64_t first,
                            std::optional<std::int64_t> last, algebra::Budget& budget);

// The proposal checked in order, with the context it would capture.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& arguments);

// The "review_sequence" answer.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& arguments);

// "accept_sequence", "set_sequence_parameters", "append_working_step" and
// "branch_sequence".
app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot);

// Rebinds the sequence items of the change's new document whose shared group
// moved to another version, and marks those whose group was removed.
app::Status propagate(const Snapshot& before, Prepared& change);

}  // namespace lumaro::foundation::sequences
