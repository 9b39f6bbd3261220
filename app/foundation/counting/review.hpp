// The review half of counting investigations: checking a proposed
// investigation against the notebook, the review the learner confirms, the
// four counting edits, and keeping counting items connected to the shared
// groups and results they read from.
//
// Nothing here writes: a review answers a JSON object, an edit answers a
// Prepared change for the store to commit, and the propagation adds to the
// change it is given. A proposal is checked from scratch by the review and
// again by the accepting edit, against the state current at each moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::counting {

struct Proposal {
  Specification specification;
  CountingContext context;
  std::string text;
};

// The proposal checked in order, with the context it would capture.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal);

// The first node of the construction with this id, depth first, in pre-order.
const ::lumaro::counting::Choice* find(const ::lumaro::counting::Choice& node, std::string_view id);

// The source references of an accepted item; may add a typed draft version.
app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared);

// A local value as given to an edit: none for null or the empty text.
app::Result<std::optional<std::string>> local(const json::Value& value);

// The "review_counting" answer.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal);

// "accept_counting", "set_counting_parameters", "branch_counting" and
// "append_working_step".
app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot);

// Rebinds the counting items of the change's new document whose shared group
// moved to another version, and marks those whose group was removed.
app::Status propagate(const Snapshot& before, Prepared& change);

// One exact nonnegative integer copied out of another item's operation
// result, as canonical decimal text.
app::Result<std::string> copy_value(const Snapshot& snapshot, const json::Value& source);

}  // namespace lumaro::foundation::counting
