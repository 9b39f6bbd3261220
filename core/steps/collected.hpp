// Cancelling and collecting: the product of two terms as one tidy term, like
// terms gathered into one, the collecting chain, and how one member arises
// from another by cancelling opposite terms. Shared by the expansion,
// factorisation and both-members chains.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/steps/chain.hpp"

namespace lumaro::steps {

// a·b as one term: by monomials in the letter when both read as monomials,
// else by polynomials when the product has at most one monomial.
std::optional<Expr> mul_terms(const Expr& a, const Expr& b, std::string_view letter);

// One part per group of two or more like terms of e, in the order of each
// group's first term; each part's `took` holds the gathered terms in order.
// Terms that hold a sum are never grouped.
std::vector<Part> groups(const Expr& e, std::string_view letter);

// The one-link chain "collected"/"like-terms" when the from member has like
// terms and equals the to member as a polynomial.
std::optional<Chain> collected(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter);

// The parts by which `to` arises from `from` by cancelling pairs of opposite
// terms (empty when nothing was cancelled); none when it does not.
std::optional<std::vector<Part>> cancelled(const Expr& from, const Expr& to);

}  // namespace lumaro::steps
