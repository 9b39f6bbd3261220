// Expansion chains: a member whose brackets the learner opened, explained
// addend by addend from the left: each addend that opens a bracket becomes its
// terms through one to three moves (minus-one, distribute, each-term,
// products, square, share), then like terms are collected when the written
// member still needs it, and the last move shows the written line.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/steps/chain.hpp"

namespace lumaro::steps {

// "expanded", rule "distribute", "minus-bracket", "square-sum" or
// "square-difference"; none when no addend opens a bracket or the members are
// not the same polynomial.
std::optional<Chain> expanded(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter);

// The factor multiplied into each term of the sum, in term order: one part per
// term (from "factor·term" to the product) and the products themselves.
std::optional<std::pair<std::vector<Part>, std::vector<Expr>>> spread(const Expr& factor, const Expr& sum,
                                                                      std::string_view letter);

}  // namespace lumaro::steps
