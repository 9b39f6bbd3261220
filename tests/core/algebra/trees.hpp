// Expression trees written by hand for the algebra tests, without the parser.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/algebra/polynomial.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra::trees {

using scalar::Expr;

// Taking digits as text lets a test write numbers wider than a long.
inline Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}
// A minus sign travels in the numerator's text: q(-1, 2) passes "-1" and "2".
inline Rational q(long n, long d = 1) { return q(std::to_string(n), std::to_string(d)); }
inline Expr num(long n, long d = 1) { return Expr::Rational{q(n, d)}; }
inline Expr var(std::string id) { return Expr::Symbol{std::move(id)}; }
inline Expr x() { return var("s:x"); }
inline Expr y() { return var("s:y"); }
inline Expr neg(Expr e) { return Expr::Negate{std::move(e)}; }
// Makes one flat sum with the terms in the order written, since the fold pushes them from left to
// right. Nothing is simplified: add(x(), neg(x())) keeps both terms.
template <class... E>
Expr add(E... terms) {
  std::vector<Expr> list;
  (list.push_back(std::move(terms)), ...);
  return Expr::Add{std::move(list)};
}
template <class... E>
Expr mul(E... factors) {
  std::vector<Expr> list;
  (list.push_back(std::move(factors)), ...);
  return Expr::Multiply{std::move(list)};
}
inline Expr div(Expr a, Expr b) { return Expr::Divide{std::move(a), std::move(b)}; }
inline Expr pow(Expr base, int exponent) { return Expr::IntegerPower{std::move(base), exponent}; }
inline Expr sqrt(Expr e) { return Expr::Root{std::move(e)}; }

// The polynomial in one variable with the given coefficients, constant first
// (zero coefficients leave no term).
inline polynomial::Poly px(std::vector<long> cs, std::string var = "s:x") {
  polynomial::Poly p;
  // The index is the exponent: {-2, 0, 1} gives x² - 2, with two terms.
  for (std::size_t k = 0; k < cs.size(); ++k) {
    if (cs[k] == 0) continue;
    polynomial::Monomial m;
    // The constant's monomial stays empty rather than holding the variable to the power 0. Each k
    // gives a different monomial, so emplace never meets a duplicate.
    if (k > 0) m.emplace_back(var, static_cast<std::uint16_t>(k));
    p.terms.emplace(std::move(m), q(cs[k]));
  }
  return p;
}

}  // namespace lumaro::algebra::trees

