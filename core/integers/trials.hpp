// Trial division's account with the budget. Each trial is charged three
// integer operations and spends one of the budget's search steps, charged
// before the trial as one trial at a time would be. Asking the budget at every
// trial cost as much as the division itself, so the trials are charged in
// runs: a run holds only trials that the operation and step counts let
// through, the budget is asked once after it (cancellation, the probe, the
// deadline), and the counters end exactly where trial-by-trial charging leaves
// them. Where the counts leave no room, a trial is charged on its own, so that
// the budget answers at the very trial where it would have.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/budget/budget.hpp"

namespace lumaro::integers {

// The integer operations one trial is charged.
inline constexpr std::uint64_t kTrialOperations = 3;
// The most trials between two askings of the budget: a few microseconds.
inline constexpr std::uint64_t kTrialRun = 256;

// How many trials may run before the budget must be asked: none when the next
// trial's charge could fail on the operation bound or its step is not there.
inline std::uint64_t trials_in_hand(const algebra::Budget& budget) {
  if (budget.steps >= algebra::Budget::kStepLimit || budget.integer_visits >= algebra::Budget::kVisitLimit) return 0;
  const std::uint64_t steps = algebra::Budget::kStepLimit - budget.steps;
  const std::uint64_t operations = (algebra::Budget::kVisitLimit - budget.integer_visits) / kTrialOperations;
  return std::min({kTrialRun, steps, operations});
}

}  // namespace lumaro::integers
