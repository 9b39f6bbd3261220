// Exact comparison of the free JSON values that document records keep whole.
//
// nlohmann's own == says 1 == 1.0; kept values must compare as they would be
// written, so records compare them with json::equal.
#pragma once

#include <optional>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation {

bool same_values(const std::vector<json::Value>& a, const std::vector<json::Value>& b);
bool same_value(const std::optional<json::Value>& a, const std::optional<json::Value>& b);

}  // namespace lumaro::foundation
