// Exact multivariate polynomials with rational coefficients.
//
// A Poly is an ordered map from monomial to non-zero coefficient (the zero
// polynomial is empty). A monomial is a list of (variable name, exponent >= 1)
// pairs with distinct names in ascending byte order; the constant term's
// monomial is empty. Monomials compare pair by pair (name bytes, then
// exponent), a proper prefix first: so the constant term comes first, x before
// x^2 before x*y, and x^2 before y. That order fixes the order of terms
// everywhere (written expressions, the first monomial, the greatest one).
//
// Variable names are symbol ids, opaque ids of trigonometric calls, and surd
// variables "surd:<p>" standing for the positive square root of the integer p:
// every product reduces the square of a surd variable to p. A "surd:" name
// whose rest is no decimal integer is an ordinary variable.
//
// Every insertion of a term (put) charges one unit and enforces the limits: at
// most 256 terms, 8 distinct variable names, total degree 12 per monomial. So
// no operation grows without bound, and every costly loop charges the caller's
// budget. A failed operation leaves no result.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra::polynomial {

using Monomial = std::vector<std::pair<std::string, std::uint16_t>>;
using ExponentMap = std::map<std::string, std::uint16_t>;

struct Poly {
  std::map<Monomial, Rational> terms;

  static constexpr std::size_t kMaxTerms = 256;
  static constexpr std::size_t kMaxVariables = 8;
  static constexpr unsigned kMaxDegree = 12;

  static Poly one();
  static Poly symbol(std::string name);
  // The one-term polynomial of a number (empty for zero).
  static Poly constant(const Rational& value);

  // Adds `coefficient` to the term of `monomial` and checks the limits; the
  // failing entry stays (callers abandon the polynomial).
  static core::Result<void> put(Poly& poly, const Monomial& monomial, const Rational& coefficient, Budget& budget);

  static core::Result<Poly> add(const Poly& a, const Poly& b, Budget& budget);
  static Poly neg(const Poly& a);
  static core::Result<Poly> sub(const Poly& a, const Poly& b, Budget& budget);
  static core::Result<Poly> mul(const Poly& a, const Poly& b, Budget& budget);
  static core::Result<Poly> scale(const Poly& a, const Rational& factor, Budget& budget);
  static core::Result<Poly> power(const Poly& a, std::uint32_t exponent, Budget& budget);

  static std::uint16_t degree(const Poly& a, std::string_view var);
  // c0 ... cd in `var`; "needs_context" when another variable is present.
  static core::Result<std::vector<Rational>> coefficients(const Poly& a, std::string_view var);
  static std::pair<std::uint16_t, Rational> leading(const Poly& a, std::string_view var);
  static core::Result<std::pair<Poly, Poly>> div_rem(const Poly& dividend, const Poly& divisor, std::string_view var,
                                                     Budget& budget);
  static core::Result<Poly> gcd(const Poly& a, const Poly& b, std::string_view var, Budget& budget);
  static core::Result<Rational> eval(const Poly& a, std::string_view var, const Rational& value, Budget& budget);

  static scalar::Expr expr(const Poly& a);
  static std::optional<Rational> scalar(const Poly& a);
  static bool has_root(const Poly& a);
  static ExponentMap common_monomial(const Poly& a);
  static Poly divide_monomial(const Poly& a, const ExponentMap& by);
  static Poly coefficient_polynomial(const Poly& a, std::string_view var, std::uint16_t power);

  bool is_zero() const { return terms.empty(); }
  friend bool operator==(const Poly&, const Poly&) = default;
};

// The prime of a surd variable's name, when the name is one.
std::optional<Rational> surd_prime(std::string_view name);
bool is_surd(std::string_view name);

}  // namespace lumaro::algebra::polynomial
