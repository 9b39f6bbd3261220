// Continuing a topic item by a new version, and keeping a topic's linked items in step with their shared groups after an
// edit of the document, the same way for every topic whose context names the
// group version it reads from ("scalarScope").
//
// For each item the change's new document lists and the snapshot before the
// edit holds (an item the edit itself made is left alone), of the topic, whose
// context is linked to a group:
//  - the document still lists that group version: nothing changes;
//  - it lists another version of the group: a new context version reads from
//    that version, and the item gets a new version pointing at it;
//  - it lists no version of the group: new versions of both, the item marked
//    "missing_dependency" with the topic's `removed` message; an item already
//    marked is left alone while the group stays away.
// The first reference of the document naming the group decides.
// The new versions join the change and the document lists the new item
// versions. A context that cannot be found fails the whole change.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::topic {

// Continues an item and its topic context by one version each: the context
// (already changed by the caller) gets a fresh id with the old one as its
// parent, the item a new version pointing at it and carrying `diagnostic`
// when given, and the document lists the new item version in place of the
// old. Both join the change.
template <class C>
void continue_versions(const Item& item, C context, std::optional<model::AppError> diagnostic, Document& document,
                       Prepared& prepared, std::vector<C>& contexts) {
  context.parent_id = context.id;
  context.id = id();
  Item next = item;
  next.parent_version_id = item.id;
  next.id = id();
  next.context_version_id = context.id;
  if (diagnostic) next.interpretation_diagnostic = std::move(*diagnostic);
  for (ItemRef& listed : document.items)
    if (listed.item_id == item.item_id) listed = next.reference();
  prepared.items.push_back(std::move(next));
  contexts.push_back(std::move(context));
}

template <class C>
app::Status follow_groups(const Snapshot& before, Prepared& change, bool (*is_topic)(const Item&),
                          app::Result<const C*> (*context_of)(const Snapshot&, const Item&), std::vector<C>& contexts,
                          std::string_view removed) {
  if (!change.document) return {};
  // Only the topic's own items can move, and a page of other lines holds
  // none: the walk below looks each line up among the items before, which
  // for a long page is the square of its lines for every change.
  if (std::none_of(before.items.begin(), before.items.end(), is_topic)) return {};
  Document& document = *change.document;
  const std::vector<ScopeRef>& groups = document.algebra_scopes;
  for (const ItemRef& reference : std::vector<ItemRef>(document.items)) {
    const auto held = std::find_if(before.items.begin(), before.items.end(), [&](const Item& i) {
      return i.item_id == reference.item_id && i.id == reference.version_id;
    });
    if (held == before.items.end() || !is_topic(*held)) continue;
    const Item& item = *held;
    const C* found = LUMARO_TRY(context_of(before, item));
    if (!found->scalar_scope) continue;
    const ScopeRef linked = *found->scalar_scope;
    const auto now = std::find_if(groups.begin(), groups.end(),
                                  [&](const ScopeRef& g) { return g.scope_id == linked.scope_id; });
    if (now != groups.end() && *now == linked) continue;
    const bool rebinding = now != groups.end();
    const bool marked =
        item.interpretation_diagnostic && item.interpretation_diagnostic->code == "missing_dependency";
    if (!rebinding && marked) continue;

    C next = *found;
    if (rebinding) next.scalar_scope = *now;
    std::optional<model::AppError> diagnostic;
    if (!rebinding) diagnostic = model::AppError("missing_dependency", std::string(removed));
    continue_versions(item, std::move(next), std::move(diagnostic), document, change, contexts);
  }
  return {};
}

}  // namespace lumaro::foundation::topic
