// The review half of Numbers investigations: checking a proposed
// investigation against the notebook, the review the learner confirms, the
// four integer edits, and keeping integer items connected to the shared
// groups they read from.
//
// Nothing here writes: a review answers a JSON object, an edit answers a
// Prepared change for the store to commit, and the propagation adds to the
// change it is given. A proposal is checked from scratch by the review and
// again by the accepting edit, against the state current at each moment, so
// the acceptance builds what the review showed apart from the new identities.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/records/integers/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::integers::review {

inline constexpr std::size_t MAX_REVIEW_BYTES = 32'768;
inline constexpr std::size_t MAX_RESULT_PATH_BYTES = 512;

struct Proposal {
  Specification specification;
  IntegerContext context;
  std::string text;
};

// The proposal checked in order: its text or rows, the line it replaces, the
// shared group its links read from and a value copied from a calculation.
app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal);

// The rows a text gives: pieces split at line breaks and commas, "name = value"
// or a bare value named n1, n2, ... in order.
json::Value text_rows(std::string_view text);

// The "review_integer" answer.
app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal);

// "accept_integer", "set_integer_values", "branch_integer" and
// "append_working_step".
app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot);

// Rebinds the integer items of the change's new document whose shared group
// moved to another version, and marks those whose group was removed.
app::Status propagate(const Snapshot& before, Prepared& change);

// The source references of an accepted item; may add a typed draft version.
app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared);

// A local value as an edit gives it: none for null or the empty text, else
// the canonical text of an integer literal.
app::Result<std::optional<std::string>> local(const json::Value& value);

}  // namespace lumaro::foundation::integers::review
