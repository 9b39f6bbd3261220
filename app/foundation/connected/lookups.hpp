// The lookups every reader of an algebra group goes through: the exact group
// version a payload names, its context, one of its member lines, a line's
// statement as an algebra meaning, and the stored form of a new meaning.
//
// All compare identifiers exactly and find versions whether current or not. A
// damaged reference is "invalid_data"; a well-formed one that names nothing is
// "invalid_request", so the learner is asked to choose again.
#pragma once

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/algebra/meaning.hpp"

namespace lumaro::foundation::connected {

// By "scope" (a ScopeRef) when it is not null, else through "system" (a
// SystemRef) to the group version that system was built over.
app::Result<const Scope*> scope_for(const Snapshot& snapshot, const json::Value& payload);

// The context with the group's contextVersionId that belongs to that group.
app::Result<const Context*> context_for_scope(const Snapshot& snapshot, const Scope& scope);

// The item `reference` names, which must be listed among the group version's
// members and carry the group's scopeId.
app::Result<const Item*> member(const Snapshot& snapshot, const Scope& scope, const ItemRef& reference);

// The member items in member order, stopping at the first that fails.
app::Result<std::vector<const Item*>> members(const Snapshot& snapshot, const Scope& scope);

// The line's statement; its meaning must be of the family {"id": "scalar-v1", "version": 2}.
app::Result<algebra::Meaning> meaning(const Item& item);

// {"family": {"id": "scalar-v1", "version": 2}, "payload": <the meaning>}.
json::Value envelope(const algebra::Meaning& meaning);

}  // namespace lumaro::foundation::connected
