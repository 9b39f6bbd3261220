// A pending edit seen as if it were stored: the edit's new records laid over a
// copy of the snapshot it was prepared against, so that later stages (the
// dependency check, previews, guided cases, branching) read the change.
//
// The copy's document becomes the edit's new document when it has one; new
// items, group versions and construction versions replace any version with the
// same id and go to the end of their lists; new contexts are appended. The
// other parts of the edit (steps, drafts, systems, other topics) are not laid
// over. Neither input changes.
#pragma once

#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::geometry {

Snapshot merge(const Snapshot& snapshot, const Prepared& prepared);

}  // namespace lumaro::foundation::geometry
