// Exact counts of resolved constructions, always under a ceiling.
//
// A primitive (draw or multiset arrangement) is counted by its closed form, and
// so are the completions of a prefix of its outcomes; products multiply their
// parts' counts, tagged unions add them, constrained nodes are counted by
// scanning their base. Every value is clamped to the caller's ceiling while it
// is computed, so nothing grows much beyond it, and every step of integer
// arithmetic is charged to the caller's Budget.
//
// `count` writes the count record: the status of the count, its value and the
// rule and children it rests on, or why there is no exact count.
#pragma once

#include <optional>
#include <span>

#include "core/budget/budget.hpp"
#include "core/counting/inputs.hpp"
#include "core/counting/resolve.hpp"

namespace lumaro::counting {

// 2^256: a count that reaches it is too large to report.
const BigUint& counting_ceiling();

// Whether the prefix can begin an outcome of the primitive. Charges nothing.
bool valid_prefix(const Primitive& p, std::span<const Index> prefix);
// The number of outcomes that begin with the prefix, clamped to the ceiling.
core::Result<BigUint> primitive_count(const Primitive& p, std::span<const Index> prefix, const BigUint& ceiling,
                                      algebra::Budget& budget);
// C(n, k) clamped to the ceiling; stops as soon as it reaches it.
core::Result<BigUint> choose(std::uint64_t n, std::uint64_t k, const BigUint& ceiling, algebra::Budget& budget);
// The same counts under a ceiling that fits in a machine word, so every value
// fits in one too: no big integer is made, and the charges are those of
// primitive_count and choose, step for step.
core::Result<std::uint64_t> primitive_count_word(const Primitive& p, std::span<const Index> prefix,
                                                 std::uint64_t ceiling, algebra::Budget& budget);
core::Result<std::uint64_t> choose_word(std::uint64_t n, std::uint64_t k, std::uint64_t ceiling,
                                        algebra::Budget& budget);
// choose under a ceiling of 2^64 or more, kept in a machine word while the
// value fits: the word, or none with the value (clamped) left in `spill`.
core::Result<std::optional<std::uint64_t>> choose_fitting(std::uint64_t n, std::uint64_t k, const BigUint& ceiling,
                                                          algebra::Budget& budget, BigUint& spill);
// The ceiling as a machine word, when it fits in one.
std::optional<std::uint64_t> word_ceiling(const BigUint& ceiling);
core::Result<BigUint> mul(BigUint a, const BigUint& b, const BigUint& ceiling, algebra::Budget& budget);
BigUint clamp(BigUint value, const BigUint& ceiling);
// The rule name of a primitive's closed form.
std::string_view rule(const Primitive& p);

// The number of outcomes of any node, clamped to the ceiling.
core::Result<BigUint> exact_count(const Resolved& node, const BigUint& ceiling, algebra::Budget& budget);
// The count record of a node.
core::Result<json::Value> count(const Resolved& node, algebra::Budget& budget);
// The count record of a failure.
json::Value diagnostic(MathError error);

}  // namespace lumaro::counting
