// Systems of equations over a group: 1 to 8 member equations of the exact
// current group version, solved for 1 to 8 distinct shared scalar symbols that
// have neither a given value nor a defining line.
//
// The payload names the group by "scope" (or through "system"), the equations
// by "equations" (ItemRefs) and the unknowns by "unknowns" (symbol ids or
// names, written as ids). A "system" that is present and not null is the
// current system version the new version replaces; without it a new system
// starts.
#pragma once

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::connected::review {

inline constexpr std::size_t kMaxSystemEntries = 8;

app::Result<System> make_system(const Snapshot& snapshot, const json::Value& payload);

// {"baseDocumentId", "proposal": the payload unchanged, "system"}.
app::Result<json::Value> review_system(const Snapshot& snapshot, const json::Value& payload);

}  // namespace lumaro::foundation::connected::review
