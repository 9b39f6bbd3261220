// The engine's limits on a function expression, checked before any other work.
//
// A tree passes when it has at most `node_cap` nodes reached through children,
// no node more than 64 levels below the root (the root is level 0), integer
// exponents within -1,024..1,024, measured quantities with a finite value and a
// positive finite precision, elementary calls only to the ten known names, and
// piecewise functions of at most 16 cases. The first fault met is reported; the
// walk is iterative and takes the last child first, so which fault that is, and
// where the node count runs out, is fixed by that order.
//
// Domains are not looked into (their own validation checks their expressions),
// nor are symbol identifiers, FunctionCall names, bindings, case arguments or
// rational values.
//
// The callers' caps: 128 for typed notation, a domain's excluded point, the
// expressions of a plane construction; 1,024 for a declared function's body; 1
// for a measurement written by itself.
#pragma once

#include <cstddef>

#include "core/failures/math_error.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {

// The deepest level below the root that a node may stand at.
inline constexpr std::size_t kMaxDepth = 64;
// Integer exponents lie within -kMaxExponent..kMaxExponent.
inline constexpr std::int32_t kMaxExponent = 1024;
inline constexpr std::size_t kMaxCases = 16;

core::Result<void> validate(const Expr& expression, std::size_t node_cap);

// Whether `name` is one of the ten elementary functions, byte for byte.
bool is_elementary(std::string_view name);

}  // namespace lumaro::functions::expression
