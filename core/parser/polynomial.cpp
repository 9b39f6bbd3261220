/*
 * Does exact arithmetic on sparse polynomials, with the cost of an operation charged before its
 * terms are touched. Sums and products both pass through add_term, where like terms merge, so the
 * rules on zero coefficients and on the number of terms are kept in one place. constant and
 * monomial build at most one term and charge nothing. neg and mul return a new value, while
 * add_into works in place and, if it fails midway, leaves the terms added so far in its target.
 */
#include "core/parser/polynomial.hpp"

#include <limits>
#include <utility>

#include "core/support/result.hpp"

namespace lumaro::parser {

core::Result<void> charge(std::uint64_t& work, std::uint64_t units) {
  // The first test keeps the subtraction from wrapping below zero, and no sum is formed before it
  // is known to fit. With 16,000 units used, 384 more are accepted and 385 are refused.
  if (units > kWorkLimit || work > kWorkLimit - units) return std::unexpected(MathError::computation_limit());
  work += units;
  return {};
}

Polynomial Polynomial::constant(const Rational& value) {
  Polynomial p;
  if (value != Rational::zero()) p.terms.emplace(Key{0, 0}, value);
  return p;
}

Polynomial Polynomial::monomial(Power x_power, Power c_power) {
  Polynomial p;
  p.terms.emplace(Key{x_power, c_power}, Rational::one());
  return p;
}

core::Result<Polynomial> Polynomial::neg(Polynomial p, std::uint64_t& work) {
  LUMARO_CHECK(charge(work, p.terms.size()));
  for (auto& [key, coefficient] : p.terms) coefficient = coefficient.neg();
  return p;
}

namespace {

// Adds one term into `into`, keeping the no-zero and 256-term rules. A
// coefficient given as a temporary is moved into a new term.
template <class Coefficient>
core::Result<void> add_term(Polynomial& into, const Key& key, Coefficient&& coefficient) {
  auto found = into.terms.lower_bound(key);
  if (found == into.terms.end() || found->first != key) {
    if (coefficient == Rational::zero()) return {};
    // Only a new key meets the limit. A full polynomial can still take a term whose key it already
    // has.
    if (into.terms.size() >= kMaxTerms) return std::unexpected(MathError::computation_limit());
    into.terms.emplace_hint(found, key, std::forward<Coefficient>(coefficient));
    return {};
  }
  auto sum = LUMARO_TRY(found->second.add(coefficient));
  // Erasing a cancelled term is what lets is_zero test for an empty map and lets equality compare
  // the maps directly.
  if (sum == Rational::zero())
    into.terms.erase(found);
  else
    found->second = std::move(sum);
  return {};
}

MathError degree_overflow() {
  return MathError{"invalid_expression", "Symbolic degree exceeds the syntax-node bound."};
}

}  // namespace

core::Result<void> Polynomial::add_into(Polynomial& a, const Polynomial& b, std::uint64_t& work) {
  LUMARO_CHECK(charge(work, b.terms.size()));
  for (const auto& [key, coefficient] : b.terms) LUMARO_CHECK(add_term(a, key, coefficient));
  return {};
}

core::Result<Polynomial> Polynomial::mul(const Polynomial& a, const Polynomial& b, std::uint64_t& work) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t n = a.terms.size();
  const std::uint64_t m = b.terms.size();
  if (n != 0 && m > max / n) return std::unexpected(MathError::computation_limit());
  // Beyond this bound 2 * n * m would wrap to a small number and the charge would let it through.
  // The test above does the same for n * m and skips n = 0, which would divide by zero.
  if (n * m > max / 2) return std::unexpected(MathError::computation_limit());
  LUMARO_CHECK(charge(work, 2 * n * m));
  constexpr Power power_max = ~Power{0};
  Polynomial out;
  for (const auto& [left_key, left] : a.terms) {
    for (const auto& [right_key, right] : b.terms) {
      if (left_key.x > power_max - right_key.x || left_key.c > power_max - right_key.c)
        return std::unexpected(degree_overflow());
      const Key key{left_key.x + right_key.x, left_key.c + right_key.c};
      // The term limit applies to the product as it grows, so a product can fail even if later
      // terms would have cancelled some.
      LUMARO_CHECK(add_term(out, key, LUMARO_TRY(left.mul(right))));
    }
  }
  return out;
}

core::Result<std::array<Rational, 3>> Polynomial::coefficients(const Polynomial& p, const Rational& c,
                                                               std::uint64_t& work) {
  LUMARO_CHECK(charge(work, 2 * static_cast<std::uint64_t>(p.terms.size())));
  std::array<Rational, 3> out;
  for (const auto& [key, coefficient] : p.terms) {
    // Skipping higher powers keeps the index below inside the three slots.
    if (key.x > 2) continue;
    auto& slot = out[static_cast<std::size_t>(key.x)];
    // For 3x + 2cx at c = 5 the slot of x collects 3 and then 10, which gives 13.
    if (key.c == 1)
      slot = LUMARO_TRY(slot.add(LUMARO_TRY(coefficient.mul(c))));
    else
      slot = LUMARO_TRY(slot.add(coefficient));
  }
  return out;
}

}  // namespace lumaro::parser
