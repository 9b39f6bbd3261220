// The check every construction passes before anything is computed from it.
//
// `validate` accepts a construction of at most 64 objects whose identities are
// 1 to 128 bytes and pairwise different (byte for byte), whose labels are 1 to
// 80 characters (Unicode code points, not trimmed), whose constructor
// expressions each pass the function expressions' limits with a cap of 128
// nodes, and in which no object is built from itself, directly or through
// others. The first fault in that order ends it; it never looks at what kind
// of object a reference names, and a reference to no object passes.
//
// The budget is charged one unit per object in the list pass and one per step
// of the cycle search (2n + e for n objects whose references name e existing
// objects); a list of more than 64 objects is refused before any charge.
#pragma once

#include <cstddef>
#include <span>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/object.hpp"

namespace lumaro::geometry {

inline constexpr std::size_t kMaxObjects = 64;
inline constexpr std::size_t kMaxIdBytes = 128;
inline constexpr std::size_t kMaxLabelCharacters = 80;
inline constexpr std::size_t kMaxExpressionNodes = 128;

core::Result<void> validate(std::span<const Object> construction, algebra::Budget& budget);

}  // namespace lumaro::geometry
