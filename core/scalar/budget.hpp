// The scalar work counter, and the shorthand for the scalar language's failures.
//
// One Budget serves one computation: it starts at zero, is passed by reference
// to every step that charges it, and only grows. It is separate from the
// algebra kernel's engine-wide budget: no deadline, and a cancel flag only when
// the caller hands one in (a run that the page can stop), tested first by every
// charge so that a raised flag ends the run at its next charge.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"

namespace lumaro::scalar {

class Budget {
 public:
  static constexpr std::uint64_t kLimit = 16'384;
  using Flag = std::shared_ptr<const std::atomic<bool>>;

  Budget() = default;
  // A counter that fails every charge with "canceled" once `cancel` is raised.
  explicit Budget(Flag cancel) : cancel_(std::move(cancel)) {}

  // Adds `units`. A raised cancel flag fails with "canceled"; a total above
  // kLimit (or one that overflows) fails with "computation_limit". Either
  // failure leaves the count as it was. Zero units is a checkpoint.
  core::Result<void> charge(std::uint64_t units);

  std::uint64_t charged() const { return charged_; }
  // The flag this counter answers to, or null; shared with budgets of other
  // kinds that the same run creates.
  const Flag& cancel() const { return cancel_; }

 private:
  std::uint64_t charged_ = 0;
  Flag cancel_;
};

// A failure of the scalar language. `code` must name static text.
MathError err(std::string_view code, std::string_view message);

}  // namespace lumaro::scalar
