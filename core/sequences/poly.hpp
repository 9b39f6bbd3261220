// Index polynomials: the small exact polynomials on which the general formula
// checks are built.
//
// Ten fixed variables: 0 is the index of a claim (n, or the count m of a
// prefix sum), 1 to 8 stand for earlier terms of a recurrence, and 9 for the
// geometric factor q^m. A polynomial is one ordered map from exponent vectors
// (ten bytes, compared lexicographically, variable 0 first) to nonzero
// rational coefficients; zero is the empty map. That order is the order of
// every walk, so results, visit counts and the first error met are
// reproducible.
//
// The type is deliberately narrow: total degree at most six, at most 256
// monomials after every merge and 256 products before a multiplication
// starts, and one Work visit per merged or multiplied monomial, so that an
// oversized formula ends in a clean refusal instead of a long computation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/sequences/evaluation.hpp"

namespace lumaro::sequences::checking {

inline constexpr std::size_t kVariables = 10;
inline constexpr std::size_t kMaxMonomials = 256;
inline constexpr unsigned kMaxDegree = 6;
inline constexpr int kGeometricVariable = 9;

using Exponents = std::array<std::uint8_t, kVariables>;

class Poly {
 public:
  Poly() = default;

  static Poly var(int i);
  static Poly constant(Rational c);
  // Zero for the empty polynomial, the coefficient of a lone constant
  // monomial, otherwise nothing.
  std::optional<Rational> as_constant() const;

  static core::Result<Poly> add(Poly left, const Poly& right, Work& work);
  static core::Result<Poly> sub(Poly left, const Poly& right, Work& work);
  static Poly neg(Poly p);
  static core::Result<Poly> mul(const Poly& left, const Poly& right, Work& work);
  static core::Result<Poly> pow(const Poly& p, std::int64_t k, Work& work);
  // p with x_0 + k put for x_0.
  static core::Result<Poly> shift(const Poly& p, std::int64_t k, Work& work);
  // The value at x_0 = n; refused while another variable remains.
  static core::Result<Rational> at(const Poly& p, std::int64_t n, Work& work);

  // "1+-1\,n^{1}+3\,n^{2}": monomials in ascending order joined by "+".
  std::string latex(std::string_view index) const;

  bool empty() const { return terms_.empty(); }
  std::size_t size() const { return terms_.size(); }
  const std::map<Exponents, Rational>& terms() const { return terms_; }
  // The coefficient of one monomial, zero when absent.
  Rational coefficient(const Exponents& e) const;

  friend bool operator==(const Poly&, const Poly&) = default;

 private:
  std::map<Exponents, Rational> terms_;
};

// x_from ... x_to in increasing order.
std::vector<Poly> variables(int from, int to);
// p shifted by -k for k from `top` down to `bottom`; the first failure ends it.
core::Result<std::vector<Poly>> shifted_back(const Poly& p, std::int64_t top, std::int64_t bottom, Work& work);

}  // namespace lumaro::sequences::checking
