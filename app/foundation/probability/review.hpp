// The review half of probability investigations: a copy of another
// investigation's model as a ready proposal, checking a proposed
// investigation against the notebook, the review the learner confirms, the
// four probability edits, keeping probability items connected to the shared
// groups they read from, and copying one exact value out of another item's
// result.
//
// Nothing here writes: a copy and a review answer a JSON object, an edit
// answers a Prepared change for the store to commit, and the propagation adds
// to the change it is given. A proposal is checked from scratch by the review
// and again by the accepting edit, against the state current at each moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/records/probability/context.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::probability {

struct Proposal {
  Specification specification;
  ProbabilityContext context;
  std::string text;
};

// The "prepare_probability_copy" answer: a new model derived from a
// probability item ("grouped" or "conditioned") or built over a counting
// item's space, with one local binding per input and its "sourceModel".
app::Result<json::Value> copy(const Snapshot& snapshot, const json::Value& payload);

// The proposal checked in order, with the context it would capture.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal);

// The source references of an accepted item; may add a typed draft version.
app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared);

// A local value as given to an edit: none for null or the empty text.
app::Result<std::optional<std::string>> local(const json::Value& value);

// The "review_probability" answer.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal);

// "accept_probability", "set_probability_inputs", "branch_probability" and
// "append_working_step" (an operation's result, or a saved run kept by
// "keep_probability_run").
app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot);

// Rebinds the probability items of the change's new document whose shared
// group moved to another version, and marks those whose group was removed.
app::Status propagate(const Snapshot& before, Prepared& change);

// One exact rational copied out of another item's operation result, as its
// canonical text.
app::Result<std::string> copy_value(const Snapshot& snapshot, const json::Value& source);

// The model a data investigation's exact frequencies give, for a proposal's
// "sourceData". The data foundation answers it; it stands above this one (its
// comparisons read probability models), so it lends the estimate here, once,
// before `main` (a LentEstimate at namespace scope), instead of being named.
using Estimate = app::Result<json::Value> (*)(const Snapshot& snapshot, const json::Value& source);
struct LentEstimate {
  explicit LentEstimate(Estimate estimate);
};

}  // namespace lumaro::foundation::probability
