// Failure propagation shared by the engine and the application.
//
// Every fallible operation answers std::expected<T, E>. LUMARO_TRY unwraps a
// success or returns the failure from the enclosing function, converted to the
// enclosing function's error type when a conversion exists.
#pragma once

#include <expected>
#include <utility>

namespace lumaro {

// Returns the failure of an expected as an unexpected, so that it converts into
// the caller's result type (std::unexpected<E> -> std::expected<U, F> when E -> F).
template <class E>
auto failure_of(E&& error) {
  return std::unexpected(std::forward<E>(error));
}

}  // namespace lumaro

// Evaluates `expr` (a std::expected); on failure returns its error from the
// enclosing function, otherwise yields the value (moved out).
#define LUMARO_TRY(expr)                                          \
  ({                                                              \
    auto&& lumaro_try_result_ = (expr);                           \
    if (!lumaro_try_result_) [[unlikely]]                         \
      return ::lumaro::failure_of(std::move(lumaro_try_result_).error()); \
    std::move(lumaro_try_result_).value();                        \
  })

// For expected<void, E>: returns the failure, yields nothing.
#define LUMARO_CHECK(expr)                                        \
  do {                                                            \
    auto&& lumaro_check_result_ = (expr);                         \
    if (!lumaro_check_result_) [[unlikely]]                       \
      return ::lumaro::failure_of(std::move(lumaro_check_result_).error()); \
  } while (0)
