// Checking a learner's closed formula for the terms of a sequence ("term", a
// formula in the sequence's index) or for its prefix sums ("prefixSum", a
// formula P(m) for the sum of the first m terms).
//
// A finite window ("finiteRange") is decided by exact evaluation of every
// index in it. On the whole declared domain ("declaredDomain") a general
// proof is tried first; without one, a domain of at most 4,096 indices is
// enumerated whole, and a larger or unbounded one gets a spot check of its
// first 64 indices, which can refute the candidate but never establish it.
//
// Refused requests, cancellation and an exhausted budget are errors; every
// other difficulty met while checking (an undefined term, a visit limit, the
// exact-integer bound) ends the check "unavailable" with what was checked, so
// the learner sees it. An undefined candidate where the sequence is defined
// is a refutation.
#pragma once

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences::checking {

inline constexpr std::uint64_t kMaxCheckedIndices = 4'096;
inline constexpr std::uint64_t kSpotCheck = 64;

// `arguments`: {"claim", "candidate", "scope", "range": {"fromIndex" or
// "fromCount", "count"}}. Answers the "formulaCheck" record.
core::Result<json::Value> check_formula(const Specification& specification, const Values& values,
                                        const json::Value& arguments, algebra::Budget& budget);

}  // namespace lumaro::sequences::checking
