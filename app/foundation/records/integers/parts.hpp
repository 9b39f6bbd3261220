// The integer-investigation share of an edit: the new context versions, in
// the order the edit made them.
#pragma once

#include <vector>

#include "app/foundation/records/integers/records.hpp"

namespace lumaro::foundation::integers {

struct IntegerPrepared {
  std::vector<IntegerContext> contexts;
};

}  // namespace lumaro::foundation::integers
