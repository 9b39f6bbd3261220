// Keeping a proof's references sound while it is edited: the citations of a
// new line resolved to the formula items they rest on, a proof moved onto new
// versions of its premises, and what an old version alone used taken out of
// the new document.
//
// All three change only the caller's copies (the snapshot is read); a failure
// leaves the caller to drop its half-made edit.
#pragma once

#include <span>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

// The item references a line's citations rest on, in citation order: a premise
// citation's itemRef, the assumption of a cited block (none for a block
// without one), the conclusion of a cited line of this proof.
app::Result<std::vector<ItemRef>> resolve_citations(const Snapshot& snapshot, const Proof& proof,
                                                    const json::Value& citations);

// Every line of `proof` copied into a new working step whose premise
// references, premise and step citations and subproof conclusions follow the
// action's "premiseMapping" and the copies made before it; the copies carry
// `context`'s id. The document's workingStepIds and the goal line follow.
app::Status rebase(const Snapshot& snapshot, Proof& proof, Document& document, Prepared& prepared,
                   const LogicContext& context, const json::Value& action);

// Takes out of `document` the step ids and formula items that the old version
// used and the new one (none when the proof was removed) does not: its removed
// lines and the items they conclude, its removed block assumptions, and (when
// the proof stays) its replaced premises and goal. An item that a kept line
// still concludes stays, whether the kept line is a stored step or one made by
// this edit (`made`).
void prune_removed_scope(std::span<const Step> steps, std::span<const Step> made, Document& document,
                         const Proof& old_version, const Proof* new_version);

}  // namespace lumaro::foundation::logic
