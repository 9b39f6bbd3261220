// The small exact algebra every slip rule shares: flat sums and products,
// numbers and monomials built from exact rationals, multiplication by a
// rational with numbers folded, and readers of addends, letters, exact values,
// numeric denominators and bracketed sums.
//
// Comparison of lines is structural, so the shapes built here are contract:
// - a number is a rational node holding a non-negative whole number, a quotient
//   of two such nodes in lowest terms, or a negation around one of those; a
//   rational node built here never holds a negative value or a fraction;
// - a sum or product built here has no sum directly among its terms (no product
//   among its factors) and never fewer than two members;
// - term, scale and times put a numeric coefficient first in its product and
//   never write a coefficient of 1 or -1 as a factor.
//
// Every function is pure and never fails: where a result cannot be formed
// (exact arithmetic beyond 256 bits, a division by zero) it answers none or
// falls back to the unreduced form, as each entry says. A letter is always a
// full symbol id ("s:x"); an empty letter means the line has no unknown.
// Only rational, symbol, negate, add, multiply, divide, integer power and call
// are looked into; every other kind is an opaque leaf here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::slips {

using scalar::Expr;
using scalar::ScalarItem;

// coefficient·letter^degree; the degree is never negative.
struct Monomial {
  Rational coefficient;
  std::int32_t degree = 0;
  bool operator==(const Monomial&) const = default;
};
// Coefficients indexed by degree: constant, letter, letter squared.
using Quadratic = std::array<Rational, 3>;

// The list with the terms of any sum among it spliced in (one level); none left
// gives 0, one gives itself. Nothing is sorted or folded.
Expr sum(std::vector<Expr> terms);
// The same for products; an empty product is 1.
Expr product(std::vector<Expr> factors);
// The addends of a sum, or the expression alone (copies).
std::vector<Expr> terms(const Expr& e);

// n/1.
Rational rat(std::int64_t n);
// 5 -> 5; 3/4 -> 3 ÷ 4; -3/4 -> -(3 ÷ 4).
Expr num(const Rational& r);
// c·letter^k: the number alone for k = 0 or no letter; 3/2·x is (3x)/2, -x² is
// -(x²), a zero coefficient gives 0·x.
Expr term(const Rational& c, std::int32_t k, std::string_view letter);
// e read as coefficient·letter^degree; none for a sum, another letter, a call,
// an opaque kind, a negative exponent or a quotient by a non-number.
std::optional<Monomial> monomial(const Expr& e, std::string_view letter);
// The coefficients of a sum of monomials of degree at most two (like terms
// collected); none when an addend is no such monomial.
std::optional<Quadratic> quadratic(const Expr& e, std::string_view letter);
// left = right.
ScalarItem relation(Expr left, Expr right);

// r·e with r folded into a numeric coefficient where the shape of e allows; a
// sum is not distributed but bracketed: scale(2, x+1) is 2·(x+1).
Expr scale(const Rational& r, const Expr& e, std::string_view letter);
// r times each addend of a member of an equation: scale_member(2, x+1) is 2x+2.
Expr scale_member(const Rational& r, const Expr& member, std::string_view letter);
// a·b with numbers folded.
Expr times(const Expr& a, const Expr& b, std::string_view letter);
// A negation loses its wrapper (one level); anything else gets one.
Expr negate(Expr e);

// A negation, or a rational node below zero.
bool negative(const Expr& e);
// The exact value of an expression that mentions no symbol at all.
std::optional<Rational> number(const Expr& e);
// number(e) is 0 (so 2-2 counts).
bool zero(const Expr& e);
bool is_integer(const Rational& r);
// The least common multiple of the absolute values of non-zero whole numbers;
// none for a fraction, a zero or a result beyond 256 bits. [] gives 1.
std::optional<Rational> lcm(const std::vector<Rational>& values);
// Appends the absolute values of e's numeric denominators in the order met,
// not looking inside denominators, calls or opaque kinds.
void denominators(const Expr& e, std::vector<Rational>& out);
// The symbol ids e mentions.
std::set<std::string> symbols(const Expr& e);
// Whether e mentions the letter; no for an empty letter.
bool has(const Expr& e, std::string_view letter);
// Whether a sum or a call is reached through negations, factors, both sides of
// quotients and bases of powers (the terms of a sum are not reached: the sum
// answers first; a root of a sum answers no).
bool has_sum(const Expr& e);
// The text after the last ':' of an id, or the whole id.
std::string_view letter(std::string_view id);
// Past leading negations: a product with a sum among its factors, or a power of
// a sum.
bool one_product(const Expr& e);
// The number of sums that stand bracketed anywhere in e: as a negated value, a
// factor, a numerator or a power's base. -(a+b) counts 1, (a+b)/(c+d) 1, a+b 0.
std::size_t bracketed(const Expr& e);

}  // namespace lumaro::slips
