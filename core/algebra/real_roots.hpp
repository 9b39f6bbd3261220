// Real roots of one polynomial in one variable with rational coefficients.
//
// A polynomial here is a list of coefficients, constant term first, with no
// trailing zeros: the last entry is the leading coefficient and the zero
// polynomial is the empty list. Everything is exact: Sturm sequences count the
// distinct real roots, the rational root test finds an exact root, and
// bisection on the Sturm sequence approaches the smallest real root to within
// one millionth. Only three_decimals, which writes such an approximation,
// goes through floating point.
//
// Every Rational handed out (coefficients, roots, quotients) is held to the
// 256-bit bound. What is never handed out (the members of a Sturm or Euclid
// chain inside count, gcd, square_free and near_root, the remainders of
// quotient, the values rational_root tests for zero) works on integers of
// any size, its work charged to the budget, so a polynomial of degree 12 with
// small coefficients gets its count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/algebra/polynomial.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::algebra::real_roots {

using Coefficients = std::vector<Rational>;

core::Result<Coefficients> of(const polynomial::Poly& p, std::string_view var);
core::Result<Rational> value_at(const Coefficients& p, const Rational& x, Budget& budget);
core::Result<Coefficients> derivative(const Coefficients& p, Budget& budget);
core::Result<std::pair<Coefficients, Coefficients>> divide(const Coefficients& dividend, const Coefficients& divisor,
                                                           Budget& budget);
core::Result<Coefficients> quotient(const Coefficients& dividend, const Coefficients& divisor, Budget& budget);
core::Result<Coefficients> monic(const Coefficients& p);
core::Result<Coefficients> gcd(const Coefficients& a, const Coefficients& b, Budget& budget);
core::Result<Coefficients> square_free(const Coefficients& p, Budget& budget);
core::Result<Coefficients> without(const Coefficients& p, const Coefficients& q, Budget& budget);
core::Result<std::vector<Coefficients>> sturm(const Coefficients& p, Budget& budget);
core::Result<std::uint32_t> changes_at(const std::vector<Coefficients>& sequence, const Rational& x, Budget& budget);
core::Result<std::uint32_t> count(const Coefficients& p, Budget& budget);
std::optional<std::vector<mpz_class>> divisors(const mpz_class& n);
core::Result<std::optional<Rational>> rational_root(const Coefficients& p, Budget& budget);
core::Result<std::optional<Rational>> near_root(const Coefficients& p, Budget& budget);
std::string three_decimals(const Rational& x);

}  // namespace lumaro::algebra::real_roots
