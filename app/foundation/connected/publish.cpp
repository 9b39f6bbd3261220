/*
 * Builds a state in which a new group version can be examined, then makes that version current in
 * an edit. The first step works on a copy of the snapshot and leaves the edit untouched; the
 * second writes records into the prepared edit and references into the document. Callers set the
 * selected item beforehand, because the view state is taken from it.
 */
#include "app/foundation/connected/publish.hpp"

#include <algorithm>
#include <utility>

#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::connected {

Snapshot working_snapshot(const Snapshot& snapshot, const Prepared& prepared, const Scope& scope,
                          const Context& context) {
  Snapshot working = snapshot;
  for (const Item& item : prepared.items) {
    std::erase_if(working.items.edit(), [&](const Item& held) { return held.id == item.id; });
    working.items.push_back(item);
  }
  working.contexts.push_back(context);
  working.connected.scopes.push_back(scope);
  return working;
}

void publish(const Snapshot& snapshot, Prepared& prepared, Document& document, Scope scope,
             std::optional<Context> context) {
  if (context) prepared.contexts.push_back(std::move(*context));

  const ScopeRef reference = scope.reference();
  // Matching by scope_id finds an earlier version and keeps its place in the list; a branch has a
  // fresh scope_id and is appended.
  const auto listed = std::find_if(document.algebra_scopes.begin(), document.algebra_scopes.end(),
                                   [&](const ScopeRef& r) { return r.scope_id == scope.scope_id; });
  if (listed != document.algebra_scopes.end())
    *listed = reference;
  else
    document.algebra_scopes.push_back(reference);

  for (const System& system : snapshot.connected.systems) {
    const auto& current = document.algebra_systems;
    // The snapshot can hold several versions of a system. Only the one the document still lists is
    // carried over, so superseded or removed systems do not come back.
    if (system.scope.scope_id != scope.scope_id ||
        std::find(current.begin(), current.end(), system.reference()) == current.end())
      continue;
    System next = system;
    next.id = id();
    next.parent_id = system.id;
    next.scope = reference;
    for (ItemRef& equation : next.equations) {
      // An equation moves to the version of its item that the group now holds: with the member at
      // version 2, a reference to version 1 becomes version 2.
      const auto member = std::find_if(scope.members.begin(), scope.members.end(),
                                       [&](const ItemRef& m) { return m.item_id == equation.item_id; });
      if (member != scope.members.end()) equation = *member;
    }
    const auto entry = std::find_if(document.algebra_systems.begin(), document.algebra_systems.end(),
                                    [&](const SystemRef& r) { return r.system_id == next.system_id; });
    if (entry != document.algebra_systems.end())
      *entry = next.reference();
    else
      document.algebra_systems.push_back(next.reference());
    prepared.connected.systems.push_back(std::move(next));
  }

  json::Value view = json::Value::object();
  view["itemId"] = prepared.selected_item_id ? json::Value(*prepared.selected_item_id) : json::Value(nullptr);
  view["scopeId"] = scope.scope_id;
  view["systemId"] = nullptr;
  prepared.connected.selection = std::move(view);
  prepared.connected.scopes.push_back(std::move(scope));
}

}  // namespace lumaro::foundation::connected
