// Numerical evaluation of function expressions in doubles.
//
// Used wherever an exact answer is not wanted or not possible: plots, the
// numerical root search, approximate domain membership, the ordering and
// locating steps of the exact analysis. Undefined points (a zero divisor, a
// power without a value, an input outside a composed or restricted domain, a
// non-finite result) come back as failures, never as NaN or an infinity.
//
// Work is bounded by a visit counter that the caller owns and usually shares
// across one whole plot or search: every visited node adds one, and so do the
// nodes that domain tests evaluate with the same counter. Past 1,048,576
// visits, or below 64 levels of nesting, evaluation stops with
// "computation_limit". The counter is never rolled back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/failures/math_error.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::expression::numerical {

// Values of symbols (and of piecewise case arguments) by exact name.
using Inputs = std::map<std::string, double, std::less<>>;

inline constexpr std::uint64_t kVisitBudget = 1'048'576;
inline constexpr std::size_t kMaxDepth = 64;

// The value of `expression` at depth 0.
core::Result<double> evaluate(const Expr& expression, const Inputs& inputs, std::uint64_t& visits);

// One step of the walk, for a node standing `depth` levels below the root.
core::Result<double> go(const Expr& expression, const Inputs& inputs, std::uint64_t& visits, std::size_t depth);

// x^n by squaring, lowest bit first; a negative n gives 1 / x^|n|. No check
// for a zero base: callers decide what 0^n means for them.
double integer_power(double x, std::int32_t n);

// The inputs of a call that has none.
const Inputs& no_inputs();

}  // namespace lumaro::functions::expression::numerical
