// The small readers and the hit writer that the slip rule sources all use.
// Internal to the slip finder: included by its sources, never by its headers.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// The node as kind T, or null.
template <class T>
const T* as(const scalar::Expr& e) {
  return std::get_if<T>(&e);
}

// Exact arithmetic that could not be formed (beyond 256 bits, a division by
// zero) as none: a rule that meets it simply has no hit.
inline std::optional<Rational> checked(core::Result<Rational> r) {
  if (!r) return std::nullopt;
  return std::move(*r);
}

// v when it fits 32 bits.
inline std::optional<std::int32_t> narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// Appends a hit with parts ([wrong], [right]) and ("place", place spelled) last.
void push(Slip slip, scalar::Expr wrong, scalar::Expr right, Named values, const scalar::Expr& place,
          std::vector<Local>& out);

}  // namespace lumaro::slips
