// Helpers of the integer engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::integers::testing {

inline mpz_class power_of_two(unsigned long bits) {
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), 2, bits);
  return n;
}

inline mpz_class fibonacci(unsigned long index) {
  mpz_class n;
  mpz_fib_ui(n.get_mpz_t(), index);
  return n;
}

// Base 10 is given outright, so a leading zero is a plain digit and does not select octal.
inline mpz_class big(const char* decimal) { return mpz_class(decimal, 10); }

// A result that holds a value ends this helper at once, before error() is read, but the calling
// test goes on.
template <class T>
void expect_failure(const core::Result<T>& result, std::string_view code, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << "expected " << code;
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

// The flag is true before the budget exists, so no second thread or timing is needed.
inline algebra::Budget canceled_budget() {
  auto flag = std::make_shared<std::atomic<bool>>(true);
  return algebra::Budget::new_(flag);
}

}  // namespace lumaro::integers::testing
