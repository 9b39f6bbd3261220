// Helpers of the sequence engine's tests: short builders for expressions and
// specifications, and failure expectations.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/sequences/expr.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences::testing {

inline Expr c(long v) { return Expr::integer(v); }
// The quotient is kept exact. It is unwrapped without a check, so q must not be zero.
inline Expr frac(long p, long q) { return Expr::constant(Rational::from_integer(p).div(Rational::from_integer(q)).value()); }
inline Expr idx(std::string id = "n") { return Expr::index_named(std::move(id)); }
inline Expr par(std::string id) { return Expr::parameter(std::move(id)); }
inline Expr prev(std::uint64_t k) { return Expr::previous(k); }
// These operators let tests write rules such as prev(1) + prev(2). Operands are taken by value and
// moved into the new node.
inline Expr operator+(Expr a, Expr b) { return plus(std::move(a), std::move(b)); }
inline Expr operator*(Expr a, Expr b) { return times(std::move(a), std::move(b)); }
inline Expr operator/(Expr a, Expr b) { return Expr::divide(std::move(a), std::move(b)); }
inline Expr operator-(Expr a) { return Expr::negate(std::move(a)); }
// A difference has no node kind of its own here: a - b is built as a + (-b), which matters when
// nodes are counted or shapes compared.
inline Expr operator-(Expr a, Expr b) { return plus(std::move(a), Expr::negate(std::move(b))); }
inline Expr pw(Expr base, Expr exponent) { return Expr::power(std::move(base), std::move(exponent)); }
inline Expr pw(Expr base, long exponent) { return Expr::power(std::move(base), c(exponent)); }

inline Rational q(long p, long d = 1) { return Rational::from_integer(p).div(Rational::from_integer(d)).value(); }

// Without a last index the sequence is left open-ended. The kind keeps its default, which
// validation accepts.
inline Specification explicit_spec(Expr body, std::int64_t first = 0, std::optional<std::int64_t> last = std::nullopt) {
  Specification s;
  s.name = "a";
  s.index = "n";
  s.first = first;
  s.last = last;
  s.definition = definition::Explicit{std::move(body)};
  return s;
}

// The seeds occupy the indices from first onwards, so the body applies from first + seeds.size().
inline Specification recurrence_spec(std::vector<Expr> seeds, Expr body, std::int64_t first = 0,
                                     std::optional<std::int64_t> last = std::nullopt) {
  Specification s;
  s.name = "a";
  s.index = "n";
  s.first = first;
  s.last = last;
  s.definition = definition::Recurrence{std::move(seeds), std::move(body)};
  return s;
}

inline Specification terms_spec(std::vector<Expr> values, std::int64_t first = 0) {
  Specification s;
  s.name = "a";
  s.index = "n";
  s.first = first;
  // The size has to be read before the values are moved away below. The cast keeps the arithmetic
  // signed, so an empty list from 0 ends at -1.
  s.last = first + static_cast<std::int64_t>(values.size()) - 1;
  s.definition = definition::Terms{std::move(values)};
  return s;
}

template <class T>
void expect_failure(const core::Result<T>& result, std::string_view code, std::string_view message) {
  // The assertion leaves this helper before error() is read from a successful result. It returns
  // only from the helper, so the calling test goes on.
  ASSERT_FALSE(result.has_value()) << "expected " << code << ": " << message;
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, message);
}

// The shared flag is already true when the budget is made, so work given this budget finds it
// canceled from the start.
inline algebra::Budget canceled_budget() {
  return algebra::Budget::new_(std::make_shared<std::atomic<bool>>(true));
}

}  // namespace lumaro::sequences::testing
