// The counting-investigation share of an edit.
//
// Counting contexts pass through the edit layer untouched; until this topic
// gives them their own record they travel as their JSON values.
#pragma once

#include <optional>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::counting {

using CountingContext = json::Value;

struct CountingSnapshot {
  std::optional<json::Value> guide_case;  // the captured guide case a command applies
  std::vector<CountingContext> contexts;
};

}  // namespace lumaro::foundation::counting
