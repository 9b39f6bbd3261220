// Small builders of expression trees for the scalar tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scalar/expr.hpp"

namespace lumaro::scalar::build {

// Takes the digits as text, so a value too large for a long can be written too; num("1", "2") is
// one half. The value() call unwraps what Rational::make answers, so a pair it refuses yields no
// tree.
inline Expr num(std::string_view numerator, std::string_view denominator = "1") {
  return Expr::Rational{Rational::make(numerator, denominator).value()};
}
inline Expr num(long n) { return num(std::to_string(n)); }
// The name gets its "s:" prefix here, so pass it bare: var("x") makes the symbol "s:x".
inline Expr var(std::string_view letter) { return Expr::Symbol{"s:" + std::string(letter)}; }
inline Expr neg(Expr e) { return Expr::Negate{std::move(e)}; }
// The terms are handed on in the order given, with no folding or flattening here.
inline Expr add(std::vector<Expr> terms) { return Expr::Add{std::move(terms)}; }
inline Expr mul(std::vector<Expr> factors) { return Expr::Multiply{std::move(factors)}; }
inline Expr div(Expr a, Expr b) { return Expr::Divide{std::move(a), std::move(b)}; }
// The exponent is a plain int, not a subtree.
inline Expr ipow(Expr b, int e) { return Expr::IntegerPower{std::move(b), e}; }
inline Expr root(Expr e) { return Expr::Root{std::move(e)}; }
inline Expr trig(std::string f, Expr angle) { return Expr::Trig{std::move(f), std::move(angle)}; }
inline Expr real(std::string f, Expr arg) { return Expr::Real{std::move(f), std::move(arg)}; }

}  // namespace lumaro::scalar::build
