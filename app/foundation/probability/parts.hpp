// The probability-investigation share of an edit.
//
// Probability contexts pass through the edit layer untouched; until this topic
// gives them their own record they travel as their JSON values.
#pragma once

#include <optional>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::probability {

using ProbabilityContext = json::Value;

struct ProbabilitySnapshot {
  std::optional<json::Value> guide_case;  // the captured guide case a command applies
  std::vector<json::Value> runs;          // saved trial runs, as stored
  std::vector<ProbabilityContext> contexts;
};

}  // namespace lumaro::foundation::probability
