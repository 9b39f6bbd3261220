// The functions-and-geometry share of an edit: the construction versions it
// reads and the new versions it makes.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/records/geometry/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::geometry {

struct GeometrySnapshot {
  std::vector<Construction> constructions;  // every version loaded, in load order
};

// Inside one change a construction gets at most one new version: staging it
// again replaces the version already staged, in its place.
struct GeometryPrepared {
  std::vector<Construction> constructions;  // new versions, in writing order
  // The edit's result value, also written into the geometry view state.
  std::optional<json::Value> selection;

  void stage(Construction version) {
    for (Construction& staged : constructions) {
      if (staged.construction_id == version.construction_id) {
        staged = std::move(version);
        return;
      }
    }
    constructions.push_back(std::move(version));
  }
};

}  // namespace lumaro::foundation::geometry
