// The functions-and-geometry share of an edit: the construction versions it
// reads and the new versions it makes.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/geometry/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::geometry {

struct GeometrySnapshot {
  std::vector<Construction> constructions;  // every version loaded, in load order
};

struct GeometryPrepared {
  std::vector<Construction> constructions;  // new versions, in writing order
  // The edit's result value, also written into the geometry view state.
  std::optional<json::Value> selection;
};

}  // namespace lumaro::foundation::geometry
