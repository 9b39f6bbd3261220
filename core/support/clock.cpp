#include "core/support/clock.hpp"

namespace lumaro::core {
namespace {

class Steady final : public MonotonicClock {
 public:
  Monotonic monotonic() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const std::shared_ptr<const MonotonicClock>& steady_clock() {
  static const std::shared_ptr<const MonotonicClock> clock = std::make_shared<const Steady>();
  return clock;
}

}  // namespace lumaro::core
