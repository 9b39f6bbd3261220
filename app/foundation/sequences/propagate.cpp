// Keeping linked sequences in step with their shared groups after an edit:
// a sequence whose group moved to a new version follows it, and one whose
// group left the document gets new versions that tell the learner to review
// its bindings. A sequence already marked so keeps its version while the
// group stays away, so later edits do not pile up identical versions of it.
#include <algorithm>
#include <utility>

#include "app/foundation/sequences/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::sequences {
namespace {

bool marked(const Item& item) {
  return item.interpretation_diagnostic && item.interpretation_diagnostic->code == "missing_dependency";
}

}  // namespace

app::Status propagate(const Snapshot& before, Prepared& change) {
  if (!change.document) return {};
  Document& document = *change.document;
  const auto& groups = document.algebra_scopes;
  for (ItemRef& reference : document.items) {
    const auto held = std::find_if(before.items.begin(), before.items.end(), [&](const Item& i) {
      return i.item_id == reference.item_id && i.id == reference.version_id;
    });
    if (held == before.items.end() || !is_sequence(*held)) continue;
    const Item& item = *held;
    const SequenceContext* found = LUMARO_TRY(sequences::context(before, item));
    if (!found->scalar_scope) continue;
    const ScopeRef& linked = *found->scalar_scope;
    const auto now = std::find_if(groups.begin(), groups.end(),
                                  [&](const ScopeRef& g) { return g.scope_id == linked.scope_id; });
    if (now != groups.end() && now->version_id == linked.version_id) continue;
    const bool moved = now != groups.end();
    if (!moved && marked(item)) continue;

    SequenceContext next = *found;
    next.parent_id = found->id;
    next.id = id();
    if (moved) next.scalar_scope = *now;
    Item version = item;
    version.parent_version_id = item.id;
    version.id = id();
    version.context_version_id = next.id;
    if (!moved)
      version.interpretation_diagnostic =
          model::AppError("missing_dependency", "The sequence's shared group was removed. Review its bindings.");
    reference = version.reference();
    change.items.push_back(std::move(version));
    change.sequence.contexts.push_back(std::move(next));
  }
  return {};
}

}  // namespace lumaro::foundation::sequences
