// Branching a group: a new, independent group made from the current version of
// an existing one (the origin), with the same lines, shared symbols, context
// and systems under new identities, so that one case of a problem can be
// followed while the origin stays as it was.
//
// The payload names the origin by "scope" (a ScopeRef) or "system" (a
// SystemRef), and may carry "title" (else "A new branch"), "givenValues" (they
// replace the branch's given values), "conditions" (relations
// {"operator", "left", "right"} that become new lines of the branch and
// assumptions of its context) and "adoptResult" (an operation request run
// again on the origin; its established result, or the case "caseIndex" of it,
// is carried into the branch with its conditions).
//
// The branch is a first version: a fresh scopeId, no parentId, and branchOf
// naming the origin version. Shared symbol ids move from "<origin>:x" to
// "<branch>:x", a function argument to "<copy's itemId>:bound:t".
#pragma once

#include "app/foundation/snapshot.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected::review {

// Adds the branch's records to `prepared` and `document`; on failure the
// caller drops both.
app::Status branch(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared, Document& document);

}  // namespace lumaro::foundation::connected::review
