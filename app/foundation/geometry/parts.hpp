// The functions-and-geometry share of an edit: what it reads and what it makes.
//
// Construction versions pass through the edit layer untouched; until this topic
// gives them their own record they travel as their JSON values.
#pragma once

#include <optional>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::geometry {

using Construction = json::Value;

struct GeometrySnapshot {
  std::vector<Construction> constructions;  // every version loaded, in load order
};

struct GeometryPrepared {
  std::vector<Construction> constructions;  // new versions, in writing order
  std::optional<json::Value> selection;     // written into the geometry view state
};

}  // namespace lumaro::foundation::geometry
