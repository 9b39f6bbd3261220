// Keeping linked sequences in step with their shared groups after an edit:
// a sequence whose group moved to a new version follows it, and one whose
// group left the document gets new versions that tell the learner to review
// its bindings. A sequence already marked so keeps its version while the
// group stays away, so later edits do not pile up identical versions of it.
#include <algorithm>
#include <utility>

#include "app/foundation/sequences/review.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::sequences {
app::Status propagate(const Snapshot& before, Prepared& change) {
  return topic::follow_groups<SequenceContext>(before, change, &is_sequence, &sequences::context, change.sequence.contexts,
                                               "The sequence's shared group was removed. Review its bindings.");
}

}  // namespace lumaro::foundation::sequences
