// The scalar work counter, and the shorthand for the scalar language's failures.
//
// One Budget serves one computation: it starts at zero, is passed by reference
// to every step that charges it, and only grows. It is separate from the
// algebra kernel's engine-wide budget: no cancel flag, no deadline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/math_error.hpp"

namespace lumaro::scalar {

class Budget {
 public:
  static constexpr std::uint64_t kLimit = 16'384;

  // Adds `units`. A total above kLimit (or one that overflows) fails with
  // "computation_limit" and leaves the count as it was.
  core::Result<void> charge(std::uint64_t units);

  std::uint64_t charged() const { return charged_; }

 private:
  std::uint64_t charged_ = 0;
};

// A failure of the scalar language. `code` must name static text.
MathError err(std::string_view code, std::string_view message);

}  // namespace lumaro::scalar
