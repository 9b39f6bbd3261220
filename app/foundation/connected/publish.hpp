// Entering a new group version into an edit.
//
// working_snapshot lets the edit examine the version before accepting it (its
// dependency graph sees the edit's new lines); publish makes it current in the
// document being built, carries the group's current systems over to it and
// selects the group in the algebra view.
#pragma once

#include <optional>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::connected {

// A copy of `snapshot` holding the edit's new items (each replacing any item
// with the same version id), the context and the group version.
Snapshot working_snapshot(const Snapshot& snapshot, const Prepared& prepared, const Scope& scope,
                          const Context& context);

// Adds `scope` (and `context`, when given) to `prepared`, names it in
// `document`'s algebraScopes in place of the group's earlier version, gives
// every system the document lists over this group a new version over it, and
// sets the algebra view to the group.
void publish(const Snapshot& snapshot, Prepared& prepared, Document& document, Scope scope,
             std::optional<Context> context);

}  // namespace lumaro::foundation::connected
