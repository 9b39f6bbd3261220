// The connected-algebra share of an edit: the groups and equation systems it
// reads and the new versions it makes.
//
// Group and system versions pass through the edit layer untouched; until this
// topic gives them their own records they travel as their JSON values.
#pragma once

#include <optional>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::connected {

using Scope = json::Value;
using System = json::Value;

struct ConnectedSnapshot {
  std::vector<Scope> scopes;
  std::vector<System> systems;
};

struct ConnectedPrepared {
  std::vector<Scope> scopes;
  std::vector<System> systems;
  std::optional<json::Value> selection;  // written into the algebra view state
};

}  // namespace lumaro::foundation::connected
