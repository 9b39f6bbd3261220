// The rules that keep a group's context and its lines consistent wherever a
// group is accepted, branched, given new values or used to build a system.
//
// A context holds the group's number domain, its shared symbols, the exact
// values given to some of them (at most 16) and the member relations it
// assumes (at most 16). In the complex domain the group's relations may only
// be equations and inequations.
#pragma once

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/algebra/meaning.hpp"

namespace lumaro::foundation::connected::review {

inline constexpr std::size_t kMaxGivenValues = 16;
inline constexpr std::size_t kMaxAssumptions = 16;

// The group version the payload's "scope" (or "system") names, which must be
// the one the current document lists ("stale_scope" otherwise).
app::Result<const Scope*> active_scope(const Snapshot& snapshot, const json::Value& payload);

// Applies the payload's "domain", "givenValues" and "assumptions" (each only
// when its key is there, null included) to `context` in place. A given value
// names its symbol by id or by name and is written with the id; its value is
// an exact rational (tagged {"kind": "rational", "value"} in a context of
// version 2). On failure the context may be partly changed: the caller drops
// its copy.
app::Status context_givens(Context& context, const json::Value& payload);

// Every assumption must be a relation among the exact version's members; in
// the complex domain no member may be an order relation.
app::Status validate_context(const Snapshot& snapshot, const Scope& scope, const Context& context);

// A meaning the system writes itself must read back from its own LaTeX and,
// when a relation, use one of the six relation operators.
app::Status validate_authored_meaning(const algebra::Meaning& meaning);

}  // namespace lumaro::foundation::connected::review
