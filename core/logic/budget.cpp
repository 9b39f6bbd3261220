/*
 * Meters a computation and stops it: construction fixes a deadline on the given clock, and each
 * `charge` counts a visit, then checks the cancel flag, the probe, the visit limit and the
 * deadline, in that order.
 */
#include "core/logic/budget.hpp"

#include <limits>
#include <string>
#include <utility>

namespace lumaro::logic {
namespace {

[[gnu::cold]] std::unexpected<LogicError> canceled() { return fail("canceled", "The computation was canceled."); }

}  // namespace

Budget::Budget(Flag cancel_flag, std::shared_ptr<const core::MonotonicClock> clock)
    : cancel(std::move(cancel_flag)), clock_(std::move(clock)) {
  deadline = clock_->monotonic() + kDeadline;
}

Budget Budget::new_(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock) {
  return Budget(std::move(cancel), std::move(clock));
}

Budget Budget::default_(std::shared_ptr<const core::MonotonicClock> clock) {
  return Budget(std::make_shared<std::atomic<bool>>(false), std::move(clock));
}

Status Budget::charge() {
  // Stays at the maximum, as wrapping to 0 would reopen a spent budget.
  if (visits != std::numeric_limits<std::uint64_t>::max()) ++visits;
  if (cancel->load(std::memory_order_acquire)) [[unlikely]]
    return canceled();
  if (probe && probe()) [[unlikely]]
    return canceled();
  if (visits > visit_limit) [[unlikely]]
    return fail("limit_exceeded", "The node-visit budget was reached.");
  // With `kClockEvery` above 1, the clock is read on the first visit and then once every
  // `kClockEvery` visits.
  if (visits % kClockEvery == 1 && clock_->monotonic() >= deadline) [[unlikely]]
    return fail("limit_exceeded", "The two-second computation deadline was reached.");
  return {};
}

}  // namespace lumaro::logic
