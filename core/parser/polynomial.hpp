// Exact polynomials in x and the parameter c, and the workbench's work counter.
//
// A Polynomial maps (power of x, power of c) to a non-zero Rational
// coefficient, in ascending key order (power of x first); the empty map is the
// zero polynomial. Sums and products are expanded at once, so every limit is
// met while the text is read: at most 256 terms per polynomial and 16,384
// units of symbolic expansion per work counter.
//
// The work counter is a plain unsigned 64-bit count owned by the caller and
// borrowed by every step that expands. A charge that would overflow it or take
// it past 16,384 fails with "computation_limit" and leaves it as it was;
// charges made before a failure stay made. There is no cancel flag and no
// deadline: the unit count alone bounds the work.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::parser {

using Power = unsigned __int128;

inline constexpr std::uint64_t kWorkLimit = 16'384;
inline constexpr std::size_t kMaxTerms = 256;

// Adds `units` to the counter, or fails with MathError::computation_limit and
// leaves it unchanged.
core::Result<void> charge(std::uint64_t& work, std::uint64_t units);

struct Key {
  Power x = 0;
  Power c = 0;
  friend auto operator<=>(const Key&, const Key&) = default;
};

struct Polynomial {
  std::map<Key, Rational> terms;

  // Zero is the empty polynomial, any other value the single term (0, 0).
  static Polynomial constant(const Rational& value);
  // The single term x^x_power c^c_power with coefficient 1.
  static Polynomial monomial(Power x_power, Power c_power);

  // Every coefficient negated; charges one unit per term.
  static core::Result<Polynomial> neg(Polynomial p, std::uint64_t& work);
  // Adds `b` into `a` term by term; charges one unit per term of `b`. A
  // coefficient that cancels removes its key; a 257th term fails.
  static core::Result<void> add_into(Polynomial& a, const Polynomial& b, std::uint64_t& work);
  // The expanded product; charges 2·n·m units for n and m terms.
  static core::Result<Polynomial> mul(const Polynomial& a, const Polynomial& b, std::uint64_t& work);

  // The coefficients of x⁰, x¹ and x² at the value c of the parameter (a term
  // with power of c 1 counts coefficient·c, any other power its coefficient);
  // charges two units per term. Terms above x² are outside the contract.
  static core::Result<std::array<Rational, 3>> coefficients(const Polynomial& p, const Rational& c,
                                                            std::uint64_t& work);

  bool is_zero() const { return terms.empty(); }
  friend bool operator==(const Polynomial&, const Polynomial&) = default;
};

}  // namespace lumaro::parser
