/*
 * Holds the out-of-line half of the work budget: creation, the full charge, and the slow routes
 * taken when the inline tests in the header refuse. Nodes, data visits and integer visits are each
 * counted against their own bound first and then pass through charge(0), which tests cancellation,
 * work, nodes and, when due, the clock. A counter that has passed its bound stays there, so the
 * same kind of charge is refused again.
 */
#include "core/budget/budget.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace lumaro::algebra {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Comparing with kMax - b avoids computing a sum that overflows; one that wrapped to a small
// number would slip back under the limits.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

[[gnu::cold]] MathError canceled() { return error("canceled", "The calculation was canceled."); }
[[gnu::cold]] MathError limit() {
  return error("computation_limit", "The exact calculation reached its work or time limit.");
}

}  // namespace

MathError error(std::string_view code, std::string_view message) { return MathError{code, std::string(message)}; }

Budget::Budget(Flag cancel_flag, std::shared_ptr<const core::MonotonicClock> clock)
    : cancel(std::move(cancel_flag)), clock_(std::move(clock)) {
  // The parameter clock has been moved from by now, so the reading must come from clock_.
  read_ = clock_->monotonic();
  deadline = read_ + kDeadline;
}

Budget Budget::new_(Flag cancel, std::shared_ptr<const core::MonotonicClock> clock) {
  return Budget(std::move(cancel), std::move(clock));
}

Budget Budget::default_(std::shared_ptr<const core::MonotonicClock> clock) {
  return Budget(std::make_shared<std::atomic<bool>>(false), std::move(clock));
}

core::Result<void> Budget::charge(std::uint64_t units) {
  if (cancel->load(std::memory_order_acquire)) [[unlikely]]
    return std::unexpected(canceled());
  if (probe && probe()) [[unlikely]]
    return std::unexpected(canceled());
  work = saturating_add(work, units);
  if (work > kWorkLimit || nodes > kNodeLimit) [[unlikely]]
    return std::unexpected(limit());
  // until_read_ is at least 1 on entry, since the inline paths run only above 1; entering at 0
  // would wrap and put off the next reading for billions of charges.
  if (--until_read_ == 0) {
    const core::MonotonicClock::Monotonic now = clock_->monotonic();
    if (now > deadline) [[unlikely]] {
      until_read_ = 1;  // every later charge looks again, and fails again
      return std::unexpected(limit());
    }
    stride_ = now == read_ ? std::min(2 * stride_, kClockStride) : 1;
    read_ = now;
    until_read_ = stride_;
  }
  return {};
}

core::Result<void> Budget::node() {
  ++nodes;
  if (nodes > kNodeLimit) [[unlikely]]
    return std::unexpected(error("computation_limit", "Definition expansion exceeds 1,024 nodes."));
  return charge(0);
}

core::Result<void> Budget::data_visit_charged(std::uint64_t count) {
  data_visits = saturating_add(data_visits, count);
  if (data_visits > kVisitLimit) [[unlikely]]
    return std::unexpected(error("computation_limit", "Data calculation reached one million operations."));
  return charge(0);
}

core::Result<void> Budget::data_visit_each(std::uint64_t calls, std::uint64_t per_call) {
  while (calls > 0) {
    // With until_read_ at 64 and 100 calls, this run makes 63, data_visit makes the one that reads
    // the clock, and 36 remain for the stride set there.
    std::uint64_t made = data_visits_inline(calls, per_call);
    if (made == 0) {
      if (auto charged = data_visit(per_call); !charged) [[unlikely]]
        return charged;
      made = 1;
    }
    calls -= made;
  }
  return {};
}

core::Result<void> Budget::integer_visit_charged(std::uint64_t count) {
  integer_visits = saturating_add(integer_visits, count);
  if (integer_visits > kVisitLimit) [[unlikely]]
    return std::unexpected(error("computation_limit", "Integer calculation reached one million operations."));
  return charge(0);
}

}  // namespace lumaro::algebra
