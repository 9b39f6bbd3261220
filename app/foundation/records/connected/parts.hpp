// The connected-algebra share of an edit: the group and system versions it
// reads and the new versions it makes.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/records/connected/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected {

struct ConnectedSnapshot {
  std::vector<Scope> scopes;    // every version loaded, current or not
  std::vector<System> systems;
};

// Held in memory only; an empty part changes nothing.
struct ConnectedPrepared {
  std::vector<Scope> scopes;    // new group versions, in writing order
  std::vector<System> systems;  // new system versions, in writing order
  // {"itemId", "scopeId", "systemId"}: written into the algebra view state.
  std::optional<json::Value> selection;
};

}  // namespace lumaro::foundation::connected
