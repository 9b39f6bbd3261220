// The three sequence calculations the front end asks for: one term, a window
// of rows (term, difference from the previous term, prefix sum), and the sum
// of consecutive terms.
//
// Only a refused specification, an unknown operation or bad arguments fail
// the call. Every evaluation failure (domain, missing value, division by zero,
// limits, cancellation) becomes the cell where the number would stand, and
// the calculation goes on with the next cell. One calculation has one memo,
// so a term needed by a row, a difference and a prefix sum is evaluated once.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences {

inline constexpr std::uint64_t kMaxWindowRows = 256;

// "sequence_term" {"index"}, "sequence_terms" {"fromIndex", "count"},
// "sequence_sum" {"from", "count"}.
core::Result<json::Value> calculate(const Specification& specification, const Values& parameters,
                                    std::string_view operation, const json::Value& arguments,
                                    algebra::Budget& budget);

}  // namespace lumaro::sequences
