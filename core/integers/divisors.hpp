// The positive divisors of an integer, in ascending order, a window of rows at
// a time, built from its prime factorisation.
//
// The whole collection is made only when the factorisation is complete and
// holds at most 4,096 divisors; otherwise the answer says why it has no rows.
// Zero, divided by every nonzero integer, is an infinite collection whose rows
// are the positive integers of the window.
#pragma once

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

inline constexpr std::uint64_t kMaxDivisors = 4096;

// The "divisors" result of n, with the window the arguments name.
core::Result<json::Value> divisors(const mpz_class& n, const json::Value& arguments, algebra::Budget& budget);

}  // namespace lumaro::integers
