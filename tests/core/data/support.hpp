// Helpers of the data engine's tests: JSON from text, and failures compared by
// code and message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::testing {

inline json::Value J(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// The failure of `result`, or a marker record when it succeeded.
template <class T>
MathError failure(const core::Result<T>& result) {
  if (result) return MathError{"succeeded", ""};
  return result.error();
}

inline MathError error(std::string_view code, std::string message) { return MathError{code, std::move(message)}; }

}  // namespace lumaro::data::testing
