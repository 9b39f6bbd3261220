// The logic engine's work budget.
//
// One Budget bounds one computation of the logic engine (a proof check, an
// evaluation, a truth table, a countermodel search) and is passed down by
// mutable reference; callers charge it once per unit of their work. A charge
// counts one visit and then fails with "canceled" when the shared cancel flag is
// raised or the probe answers yes, and with "limit_exceeded" once more than
// `visit_limit` (1,000,000) charges were made or the deadline, two seconds after
// construction, has passed. The clock is read on the 1st, 129th, 257th ...
// charge only, so a failing deadline is noticed within 128 charges.
//
// This is not the algebra Budget: it counts node visits, not work units, and
// its exhaustion code is "limit_exceeded", never "computation_limit".
//
// Every field is open to the caller: a probe may be installed after
// construction and `visits` read afterwards. `visits` only grows (a failing
// charge still counts) and the flag is never lowered here, so once a limit is
// passed every later charge fails. A successful charge allocates nothing; only
// a failure builds its texts. The budget belongs to one thread; the flag is the
// one shared piece, read with a plain atomic load.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/logic/error.hpp"
#include "core/support/clock.hpp"

namespace lumaro::logic {

class Budget {
 public:
  using Flag = std::shared_ptr<std::atomic<bool>>;

  static constexpr std::uint64_t kVisitLimit = 1'000'000;
  static constexpr std::chrono::seconds kDeadline{2};
  // Charges that read the clock: those whose count modulo this is 1.
  static constexpr std::uint64_t kClockEvery = 128;

  // A budget that shares the caller's cancel flag; the deadline is two seconds
  // after this call on `clock`.
  static Budget new_(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock = core::coarse_clock());
  // The same with a flag of its own, down, that nobody else holds.
  static Budget default_(std::shared_ptr<const core::MonotonicClock> clock = core::coarse_clock());

  Budget(Budget&&) noexcept = default;
  Budget& operator=(Budget&&) noexcept = default;
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;
  ~Budget() = default;

  // Counts one visit and says whether the computation may go on.
  Status charge();

  // Asked by every charge while the flag is down; empty unless installed.
  std::function<bool()> probe;
  std::uint64_t visits = 0;
  std::uint64_t visit_limit = kVisitLimit;
  Flag cancel;
  core::MonotonicClock::Monotonic deadline;

 private:
  Budget(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock);

  std::shared_ptr<const core::MonotonicClock> clock_;
};

}  // namespace lumaro::logic
