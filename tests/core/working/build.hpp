// Small builders of expression trees for the book-mode tests.
#pragma once

#include <string>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::working::test {

using scalar::Expr;

// Both parts go to make as decimal text, so Q(-3, 4) hands over "-3" and "4". The result is
// unwrapped unchecked, so callers must pass a pair that make accepts.
inline Rational Q(long long n, long long d = 1) {
  return Rational::make(std::to_string(n), std::to_string(d)).value();
}
inline Expr R(long long n, long long d = 1) { return Expr::Rational{Q(n, d)}; }
inline Expr X() { return Expr::Symbol{"s:x"}; }
inline Expr Neg(Expr e) { return Expr::Negate{std::move(e)}; }
// Factors stay in the given order and grouping, with nothing simplified, because tests compare
// whole trees.
inline Expr Mul(std::vector<Expr> f) { return Expr::Multiply{std::move(f)}; }
inline Expr Add(std::vector<Expr> t) { return Expr::Add{std::move(t)}; }
inline Expr Div(Expr a, Expr b) { return Expr::Divide{std::move(a), std::move(b)}; }
inline Expr Pow(Expr b, int k) { return Expr::IntegerPower{std::move(b), k}; }
inline std::string spelled(const Expr& e) { return slips::spell(e, 0); }

}  // namespace lumaro::working::test
