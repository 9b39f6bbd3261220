// The integer-investigation share of an edit.
//
// Integer contexts pass through the edit layer untouched; until this topic gives
// them their own record they travel as their JSON values.
#pragma once

#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::integers {

using IntegerContext = json::Value;

struct IntegerPrepared {
  std::vector<IntegerContext> contexts;  // new versions
};

}  // namespace lumaro::foundation::integers
