// A stored proof handed to the checker: its records read against a snapshot
// into one self-contained ProofInput.
//
// The signature is the proof's context's; premises are keyed by the version
// id of their item reference (so a premise citation's id and the map agree);
// each line takes its formula from the item its step concludes (none when that
// item is missing or unread: the checker judges such a line), its rule from
// the step's rule when the profile is "logic-classical-v1", its version
// saturated at 255, and its citations, subproofs and arguments from the step's
// logic part. The snapshot and the proof are only read.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/logic/kernel/proof.hpp"

namespace lumaro::foundation::logic {

app::Result<lumaro::logic::kernel::ProofInput> to_core(const Snapshot& snapshot, const Proof& proof);

}  // namespace lumaro::foundation::logic
