// The counting-investigation share of a snapshot and of an edit.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/records/counting/context.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::counting {

struct CountingSnapshot {
  std::optional<json::Value> guide_case;  // the captured guide case a command applies
  std::vector<CountingContext> contexts;
};

}  // namespace lumaro::foundation::counting
