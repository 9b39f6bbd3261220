// The service's view of time: a monotonic clock for durations and deadlines and
// the wall clock for dates. Both come from one injected object so that tests
// move time by hand instead of sleeping. Its monotonic half is the engine's
// clock, so the same object gives computations their deadlines.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/support/clock.hpp"

namespace lumaro::service {

class Clock : public core::MonotonicClock {
 public:
  using Wall = std::chrono::system_clock::time_point;

  virtual Wall wall() const = 0;
};

// The process's own clocks.
std::shared_ptr<const Clock> system_clock();

// A clock that stands still until told to move; for tests and for tools that
// replay recorded work. Safe to read and move from any thread.
class ManualClock final : public Clock {
 public:
  ManualClock() = default;
  Monotonic monotonic() const override { return Monotonic(std::chrono::nanoseconds(monotonic_ns_.load())); }
  Wall wall() const override { return Wall(std::chrono::duration_cast<Wall::duration>(std::chrono::nanoseconds(wall_ns_.load()))); }

  void advance(std::chrono::nanoseconds by) {
    monotonic_ns_ += by.count();
    wall_ns_ += by.count();
  }
  void set_wall(Wall at) { wall_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count(); }

 private:
  std::atomic<std::int64_t> monotonic_ns_{1'000'000'000};
  std::atomic<std::int64_t> wall_ns_{1'700'000'000'000'000'000};
};

}  // namespace lumaro::service
