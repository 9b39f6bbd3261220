// The number domain of a computation, shared by the quadratic workbench and
// the solvers that echo it.
#pragma once

#include "core/json/json.hpp"

namespace lumaro::quadratic {

enum class Domain { real, complex };

// "real" or "complex".
json::Value json_value(Domain domain);

}  // namespace lumaro::quadratic
