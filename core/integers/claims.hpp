// Deciding a learner's concrete claim about the integers of a Numbers item.
//
// A claim is a JSON object with a "kind" and the keys of that kind: a
// division with its quotient and remainder, a divisibility or a congruence
// stated true or false, a gcd, an lcm, a Bézout identity, a modular inverse
// (or that there is none), a factor product, a prime factorisation, or the
// whole solution set of a linear congruence. Operand keys ("a", "b", "m",
// "n") name inputs of the item; value keys hold decimal text, so a learner's
// "05" is the engine's "5".
//
// The answer is a verdict, never a bare failure, whenever the claim itself is
// well formed: "established" or "refuted" with the evidence the engine
// computed (the whole Euclid, inverse or congruence result where one was
// needed), or "unavailable" with the reason when the engine cannot decide it
// (an input without an exact integer, a size or budget limit, a division by
// zero, a modulus it cannot use, a factor whose primality stays open). Only a
// malformed claim, an operand that names no input, or a cancelled budget
// fails the operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers::claims {

inline constexpr std::size_t kMaxClaimBytes = 32'768;
inline constexpr std::size_t kMaxFactors = 256;
inline constexpr std::int64_t kMaxFactorExponent = 256;

// The verdict on arguments["claim"], a "claim" result with the outcome
// "established", "refuted" or "unavailable".
core::Result<json::Value> check(const json::Value& cells, const json::Value& arguments, algebra::Budget& budget);

}  // namespace lumaro::integers::claims
