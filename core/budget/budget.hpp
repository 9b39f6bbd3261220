// The engine-wide work budget: the algebra kernel's, charged by every engine
// built on it (functions, geometry, integers, sequences, counting,
// probability, data).
//
// Two engines keep a counter of their own on purpose. The logic engine's
// (core/logic/budget.hpp) counts node visits up to a million and fails with
// "limit_exceeded", under the same two-second deadline and the same shape of
// new_/default_. The scalar language's (core/scalar/budget.hpp) counts work
// units up to the same 16,384 and fails with the same "computation_limit", but
// has no deadline and no node count, and a cancel flag only when its caller
// hands one in. All three answer to a shared cancel flag.
//
// One Budget bounds one exact computation: it is passed down by mutable
// reference and charged inside every costly loop. A charge fails with
// "canceled" once the shared cancel flag is raised or the probe answers yes,
// and with "computation_limit" once `work` passes 16,384 units, `nodes` passes
// 1,024 or the deadline (two seconds after creation, on the injected monotonic
// clock) has passed. Cancellation is tested first, so a cancelled charge adds
// nothing.
//
// The counters are public and only grow. Some topic engines raise and bound
// `expression_visits`, `candidates`, `term_evaluations` and `steps` themselves;
// charge() tests `work` and `nodes` only. `steps` is shared by every step-wise
// search run under one budget (trial division): a search that finds it at
// kStepLimit stops with a partial answer instead of failing. A budget is moved between threads but never
// shared or copied; the cancel flag is the one shared piece.
//
// The success path of every charge allocates nothing: one atomic load, the
// probe when there is one, a saturating addition, two comparisons and, at
// most, one reading of the clock. The clock is read no more often than it can
// tell the deadline anything new: after a reading that found the clock where
// the last one left it (charges come faster than the clock's tick), the next
// reading waits for twice as many charges, up to kClockStride; a reading that
// finds the clock moved reads again at the next charge. A clock read to the
// nanosecond is therefore read at every charge, and the budget's coarse clock
// about once or a few times a tick. Messages are built only when a charge
// fails.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/support/clock.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::algebra {

class Budget {
 public:
  using Flag = std::shared_ptr<std::atomic<bool>>;

  static constexpr std::uint64_t kWorkLimit = 16'384;
  static constexpr std::uint64_t kNodeLimit = 1'024;
  static constexpr std::uint64_t kVisitLimit = 1'000'000;
  static constexpr std::uint64_t kStepLimit = 100'000;
  static constexpr std::chrono::seconds kDeadline{2};
  // The most charges between two readings of a clock that has not moved.
  static constexpr std::uint32_t kClockStride = 64;

  // A budget cancelled through the caller's flag (one share moves in). The
  // deadline is two seconds after this call on `clock`.
  static Budget new_(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock = core::coarse_clock());
  // A budget with a flag of its own that nobody else holds.
  static Budget default_(std::shared_ptr<const core::MonotonicClock> clock = core::coarse_clock());

  Budget(Budget&&) noexcept = default;
  Budget& operator=(Budget&&) noexcept = default;
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;
  ~Budget() = default;

  // Adds `units` to `work` and tests cancellation, then the bounds and the
  // deadline. Zero units is a checkpoint.
  core::Result<void> charge(std::uint64_t units);
  // Counts one definition-expansion node.
  core::Result<void> node();
  // Count data and integer operations, each bounded at one million.
  [[gnu::always_inline]] core::Result<void> data_visit(std::uint64_t count) {
    if (data_visit_inline(count)) [[likely]]
      return {};
    return data_visit_charged(count);
  }
  // The common case of data_visit alone (the data operations charge every
  // row): within every bound, not cancelled, no probe and no reading of the
  // clock due. True when the charge was made, with the effect of
  // data_visit; false when nothing was charged and data_visit must be asked.
  // A loop that tests this first builds no result value per row.
  [[gnu::always_inline]] bool data_visit_inline(std::uint64_t count) {
    if (data_visits <= kVisitLimit && count <= kVisitLimit - data_visits && until_read_ > 1 && !probe &&
        work <= kWorkLimit && nodes <= kNodeLimit && !cancel->load(std::memory_order_acquire)) [[likely]] {
      data_visits += count;
      --until_read_;
      return true;
    }
    return false;
  }
  // Up to `calls` consecutive data_visit(per_call) made at once where every
  // one of them would take the inline path: the same visits counted and the
  // same charges until the next clock reading as that many calls, so a loop
  // that charges a run of rows this way meets every refusal, probe and clock
  // reading at the row where one charge per row would. Returns how many were
  // made; 0 when the next call must go through data_visit.
  [[gnu::always_inline]] std::uint64_t data_visits_inline(std::uint64_t calls, std::uint64_t per_call) {
    if (data_visits > kVisitLimit || until_read_ <= 1 || probe || work > kWorkLimit || nodes > kNodeLimit ||
        cancel->load(std::memory_order_acquire)) [[unlikely]]
      return 0;
    std::uint64_t made = std::min<std::uint64_t>(calls, until_read_ - 1);
    if (per_call != 0) made = std::min(made, (kVisitLimit - data_visits) / per_call);
    data_visits += made * per_call;
    until_read_ -= static_cast<std::uint32_t>(made);
    return made;
  }
  // `calls` charges of data_visit(per_call) one after another, made a run at
  // a time through data_visits_inline: the first refusal is the one the
  // calls would meet, after the same charges, probes and clock readings.
  core::Result<void> data_visit_each(std::uint64_t calls, std::uint64_t per_call);
  // The same for integer operations. The common case (within every bound,
  // not cancelled, no probe, no reading of the clock due) is made inline:
  // the integer engines charge every step, often a million times a
  // calculation.
  [[gnu::always_inline]] core::Result<void> integer_visit(std::uint64_t count) {
    if (integer_visits <= kVisitLimit && count <= kVisitLimit - integer_visits && until_read_ > 1 && !probe &&
        work <= kWorkLimit && nodes <= kNodeLimit && !cancel->load(std::memory_order_acquire)) [[likely]] {
      integer_visits += count;
      --until_read_;
      return {};
    }
    return integer_visit_charged(count);
  }

  // Asked by every charge while the flag is down; empty unless installed.
  std::function<bool()> probe;
  std::uint64_t work = 0;
  std::uint64_t expression_visits = 0;
  std::uint64_t data_visits = 0;
  std::uint64_t integer_visits = 0;
  std::uint64_t candidates = 0;
  std::uint64_t term_evaluations = 0;
  std::uint64_t steps = 0;
  std::uint64_t nodes = 0;
  Flag cancel;
  core::MonotonicClock::Monotonic deadline;

 private:
  Budget(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock);
  core::Result<void> data_visit_charged(std::uint64_t count);
  core::Result<void> integer_visit_charged(std::uint64_t count);

  std::shared_ptr<const core::MonotonicClock> clock_;
  // The clock's last reading, and the charges until the next one and between
  // the last two.
  core::MonotonicClock::Monotonic read_;
  std::uint32_t until_read_ = 1;
  std::uint32_t stride_ = 1;
};

// The failure shorthand of the kernel: `code` must name static text.
MathError error(std::string_view code, std::string_view message);

}  // namespace lumaro::algebra
