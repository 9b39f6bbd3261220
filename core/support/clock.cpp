#include "core/support/clock.hpp"

#include <time.h>

namespace lumaro::core {
namespace {

class Steady final : public MonotonicClock {
 public:
  Monotonic monotonic() const override { return std::chrono::steady_clock::now(); }
};

// CLOCK_MONOTONIC_COARSE shares CLOCK_MONOTONIC's origin, which is the one
// std::chrono::steady_clock reads on Linux, so its time points compare with
// the steady clock's.
class Coarse final : public MonotonicClock {
 public:
  Monotonic monotonic() const override {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return std::chrono::steady_clock::now();
    return Monotonic(std::chrono::duration_cast<Monotonic::duration>(std::chrono::seconds(now.tv_sec) +
                                                                     std::chrono::nanoseconds(now.tv_nsec)));
  }
};

}  // namespace

const std::shared_ptr<const MonotonicClock>& steady_clock() {
  static const std::shared_ptr<const MonotonicClock> clock = std::make_shared<const Steady>();
  return clock;
}

}  // namespace lumaro::core

namespace lumaro::core {

const std::shared_ptr<const MonotonicClock>& coarse_clock() {
  static const std::shared_ptr<const MonotonicClock> clock = std::make_shared<const Coarse>();
  return clock;
}

}  // namespace lumaro::core
