// Factorisation chains: a member the learner factorised, explained by the
// first of six methods that fits, tried in a fixed order: a common factor,
// grouping in pairs, a common bracket, a difference of squares, the square of
// a sum or difference, and the two-numbers search for a quadratic.
#pragma once

#include <optional>
#include <string_view>

#include "core/steps/chain.hpp"

namespace lumaro::steps {

// "factorised", rule "common-factor", "difference-of-squares", "square-of-sum",
// "square-of-difference" or "two-numbers"; none when the members differ as
// polynomials or no method fits.
std::optional<Chain> factorised(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter);

}  // namespace lumaro::steps
