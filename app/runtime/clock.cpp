/*
 * Supplies the process's real time through the Clock interface, using one stateless object that is
 * built on first use and shared by every caller.
 */
#include "app/runtime/clock.hpp"

namespace lumaro::service {
namespace {

class SystemClock final : public Clock {
 public:
  Monotonic monotonic() const override { return std::chrono::steady_clock::now(); }
  Wall wall() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

std::shared_ptr<const Clock> system_clock() {
  static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace lumaro::service
