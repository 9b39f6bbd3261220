// A budget on a clock that never moves: it never reaches its deadline, so
// only the counted limits (steps, sizes) stop a calculation. Tests of what a
// calculation answers use it, so that a busy machine cannot turn an answer
// into a time limit.
#pragma once

#include <memory>

#include "core/budget/budget.hpp"
#include "core/support/clock.hpp"

namespace lumaro::testing {

struct StillClock final : core::MonotonicClock {
  Monotonic monotonic() const override { return Monotonic{}; }
};

inline algebra::Budget counted_budget() { return algebra::Budget::default_(std::make_shared<StillClock>()); }

}  // namespace lumaro::testing
