// Whether a proof input is well formed before any rule is looked at.
//
// The signature must be valid, the premises (at most 16) and the goal valid
// formulas over it with no parameter in scope, and the proof tree within its
// limits (16 blocks below the root, eight nesting levels, 100 lines), every
// block and line with an id of its own, every block shaped for its kind and
// every local object fresh: a display name that is an identifier and no
// symbol's or earlier parameter's name, an id that is non-empty and no
// symbol's or earlier parameter's id. The tree is walked depth first in
// document order and the first failure is the answer.
//
// Line formulas, block assumptions, citations, subproofs, rules and the goal
// step are left to the proof check. Pure; charges no budget, its limits bound
// the work.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "core/logic/error.hpp"
#include "core/logic/kernel/proof.hpp"

namespace lumaro::logic::kernel {

inline constexpr std::size_t kMaxPremises = 16;
inline constexpr std::size_t kMaxBlocks = 16;
inline constexpr std::size_t kMaxDepth = 8;
inline constexpr std::size_t kMaxLines = 100;

Status validate_proof_structure(const ProofInput& input);

}  // namespace lumaro::logic::kernel
