// Computing a whole construction: every object's figure, or why it has none.
//
// `evaluate` validates the construction, then resolves each object in list
// order into an ObjectResult whose status says what came out: "defined" for a
// figure, "degenerate" for a circle of radius zero, "coincident" and "absent"
// for an intersection that is everywhere or nowhere, and, for a failure,
// "missingInput" (a symbol without value), "invalid" (a negative radius),
// "undefined" (a figure the inputs do not define) or "unavailable" (anything
// else). An object built on a failed one carries that failure's code and
// message. Only cancellation and the engine's limits ("canceled",
// "computation_limit", "expression_limit") end the whole evaluation, with no
// results.
//
// `resolve` resolves one identity: the objects its constructor names first,
// depth first, then its own rule. A memo keeps each object's own outcome,
// figure or failure, so each rule runs at most once per evaluation; a failure
// that came from a dependency is not kept under the dependent object. Every
// call charges one unit, memo hits and unknown identities included.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/object.hpp"
#include "core/geometry/rules.hpp"

namespace lumaro::geometry {

// The outcome of each object's own rule in one evaluation, by identity.
using Memo = std::map<std::string, core::Result<Figure>, std::less<>>;

inline constexpr std::size_t kMaxResolveDepth = 64;

core::Result<std::vector<ObjectResult>> evaluate(std::span<const Object> construction,
                                                 const functions::expression::Bindings& values,
                                                 const Functions& functions, algebra::Budget& budget);

// `depth` is 0 for an object asked for directly; deeper than 64 is refused,
// which only a construction that skipped validation can reach.
core::Result<Figure> resolve(std::string_view id, std::span<const Object> construction,
                             const functions::expression::Bindings& values, const Functions& functions, Memo& memo,
                             algebra::Budget& budget, std::size_t depth);

// The status word for a figure, and for a failure code.
ObjectStatus status_of(const Figure& figure);
ObjectStatus status_of(std::string_view code);

}  // namespace lumaro::geometry
