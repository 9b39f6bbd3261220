// Calculations for the slip search's tests and benchmark: the ones the
// operation runner hands it (the edit pipeline's calculate_with_budget and the
// concluded-line check's same_meaning).
#pragma once

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/find_slip.hpp"

namespace lumaro::foundation::operations::testing {

inline app::Result<scalar::ScalarResult> calculate(const Item& item, const Context& context, scalar::Budget& budget) {
  return calculate_with_budget(item, context, budget);
}

inline Calculations calculations() { return Calculations{calculate_with_budget, same_meaning}; }

}  // namespace lumaro::foundation::operations::testing
