// General proofs that a closed formula gives every term, or every prefix sum,
// of a sequence: a polynomial identity for an explicit rule, induction over a
// recurrence (the initial terms as base cases, the step as a polynomial
// identity), a prefix-sum formula through the difference of consecutive sums,
// and, when that route fails, comparison with the closed form of a geometric
// progression. A success is a proof record that the formula check carries as
// its certificate; no proof enumerates terms.
#pragma once

#include <string_view>

#include "core/json/json.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/poly.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences::checking {

// `candidate` is a polynomial in x_0 = the index n alone.
core::Result<json::Value> establish_term(const Specification& specification, const Values& parameters,
                                         const Poly& candidate, Work& work);

// `claim` "term" for a term formula in the index; anything else (the formula
// check passes "prefixSum") for a formula in the count m of the sum of the
// first m terms. When both routes fail, the geometric route's failure is the
// one returned.
core::Result<json::Value> prove(const Specification& specification, const Values& parameters, const Expr& candidate,
                                std::string_view claim, Work& work);

}  // namespace lumaro::sequences::checking
