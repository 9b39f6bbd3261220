// Both-members chains: the same operation done to both members of an equation
// or inequality (terms added or subtracted, both members multiplied or
// divided by a number, fractions cleared, or each member rewritten on its
// own), recognised exactly and explained move by move.
//
// The step is one on both members exactly when the next line's left member
// minus its right member is k times the previous line's, for a number k other
// than zero, with the relation kept for k > 0 and turned for k < 0. Every
// intermediate line the chain shows is a true rewriting of the one before.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/steps/chain.hpp"

namespace lumaro::steps {

// way "members", rule "each-member", "moved" or "both-members"; none when the
// step is no operation on both members that these moves explain.
std::optional<Chain> both_members(const ScalarItem& previous, const ScalarItem& next, std::string_view letter);

// A polynomial written as a member: in the letter alone, terms from the highest
// degree down; otherwise monomial by monomial in the polynomial's order.
std::optional<Expr> member_of(const Poly& p, std::string_view letter);

// The terms of member_of(difference) when there are at most three.
std::optional<std::vector<Expr>> added(const Poly& difference, std::string_view letter);

}  // namespace lumaro::steps
