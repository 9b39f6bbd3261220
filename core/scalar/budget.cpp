/*
 * Counts work against a fixed limit and builds the scalar failures.
 */
#include "core/scalar/budget.hpp"

namespace lumaro::scalar {

core::Result<void> Budget::charge(std::uint64_t units) {
  if (cancel_ && cancel_->load(std::memory_order_relaxed))
    return std::unexpected(err("canceled", "The calculation was canceled."));
  // Testing units first keeps the subtraction from wrapping: at 16,000 charged, 384 more fit and
  // 385 fail.
  if (units > kLimit || charged_ > kLimit - units) return std::unexpected(MathError::computation_limit());
  charged_ += units;
  return {};
}

MathError err(std::string_view code, std::string_view message) { return MathError{code, std::string(message)}; }

}  // namespace lumaro::scalar
