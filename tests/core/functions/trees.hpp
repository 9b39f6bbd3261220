// Small builders for function expression tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/expression.hpp"

namespace lumaro::functions::testing {

using expression::Expr;
using expression::Piece;
using domain::Interval;
using domain::PeriodicExclusion;
using domain::RealDomain;

// The result is unwrapped without a check, so callers must pass text that make accepts; q("1",
// "10") is one tenth.
inline Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}
inline Expr num(std::string_view numerator, std::string_view denominator = "1") {
  return Expr::Rational{q(numerator, denominator)};
}
inline Expr sym(std::string_view id) { return Expr::symbol(id); }
inline Expr pi() { return Expr::Pi{}; }
// Neither argument is checked here: approx(q("1"), q("0")) builds a tree with zero precision,
// which the validator tests need in order to see it refused.
inline Expr approx(Rational value, Rational precision) { return Expr::Approximate{std::move(value), std::move(precision)}; }
inline Expr add(Expr a, Expr b) { return Expr::Add{std::move(a), std::move(b)}; }
inline Expr mul(Expr a, Expr b) { return Expr::Multiply{std::move(a), std::move(b)}; }
inline Expr div(Expr a, Expr b) { return Expr::Divide{std::move(a), std::move(b)}; }
inline Expr neg(Expr a) { return Expr::Negate{std::move(a)}; }
// The exponent goes in as given, so a tree with exponent 5000 can be built.
inline Expr ipow(Expr a, std::int32_t n) { return Expr::IntegerPower{std::move(a), n}; }
// The name is copied into the node without a lookup, so even an unknown or empty name gives a
// tree.
inline Expr elementary(std::string_view name, Expr a) { return Expr::ElementaryCall{std::string(name), std::move(a)}; }

// [lower, upper] with the given closedness; nullopt ends reach infinity.
inline RealDomain between(std::optional<Expr> lower, std::optional<Expr> upper, bool lower_closed = true,
                          bool upper_closed = true) {
  return RealDomain::interval(std::move(lower), std::move(upper), lower_closed, upper_closed);
}

// An empty vector is accepted and gives a piecewise node without cases.
inline Expr piecewise(std::vector<Piece> cases) { return Expr::Piecewise{std::move(cases)}; }

}  // namespace lumaro::functions::testing
