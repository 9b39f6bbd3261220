// The engine's view of time: a monotonic clock, injected wherever a deadline is
// kept so that tests move time by hand instead of sleeping. The application's
// service clock is one of these; computations that are given no clock read the
// process's steady clock.
#pragma once

#include <chrono>
#include <memory>

namespace lumaro::core {

class MonotonicClock {
 public:
  using Monotonic = std::chrono::steady_clock::time_point;

  virtual ~MonotonicClock() = default;
  virtual Monotonic monotonic() const = 0;
};

// The process's steady clock, shared by every caller.
const std::shared_ptr<const MonotonicClock>& steady_clock();

// The same clock read at the kernel's tick (a few milliseconds) instead of to
// the nanosecond, for the budget's deadline: a charge asks it inside every
// costly loop, and the fine clock's reading was up to half of the time of
// tight loops such as trial division. A two-second deadline does not need
// more than the tick.
const std::shared_ptr<const MonotonicClock>& coarse_clock();

}  // namespace lumaro::core
