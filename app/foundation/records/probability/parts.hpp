// The probability-investigation share of a snapshot and of an edit.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/records/probability/context.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::probability {

struct ProbabilitySnapshot {
  std::optional<json::Value> guide_case;  // the captured guide case a command applies
  std::vector<json::Value> runs;          // saved trial runs, as stored
  std::vector<ProbabilityContext> contexts;
};

}  // namespace lumaro::foundation::probability
