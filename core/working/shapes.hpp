// Expression shapes that book mode builds and reads: flat sums and products,
// numbers and monomials from exact rationals, scaling by a rational with the
// coefficient folded in, exact readers (value, denominators, monomial form,
// polynomial form) and the canonical form used to compare two terms.
//
// These are the slip finder's own builders, reproduced shape for shape: lines
// are compared by their plain text, so every term a move writes must come out
// exactly as the slip finder would write it (a coefficient first in its
// product, a negative number as a negation of its magnitude, a fraction as a
// quotient of two whole numbers). Nothing here fails loudly: a value that
// cannot be formed is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/algebra/polynomial.hpp"
#include "core/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::working::shapes {

using scalar::Expr;
using Poly = algebra::polynomial::Poly;

// Splices addends (factors) that are themselves sums (products) one level
// deep; none gives 0 (1), one is returned alone.
Expr sum(std::vector<Expr> list);
Expr product(std::vector<Expr> list);
// The addends of a sum, or the expression alone.
std::vector<Expr> terms(const Expr& e);

// Whether the expression mentions the symbol `letter` (a full id, "s:x").
bool has(const Expr& e, std::string_view letter);
// The exact value of an expression without symbols.
std::optional<Rational> number(const Expr& e);
// 5; 3/4 as a quotient of 3 by 4; a negative number as the negation of its magnitude.
Expr num(const Rational& r);
// c·letter^k, written the way the slip finder writes it.
Expr term(const Rational& c, std::int32_t k, std::string_view letter);
// (coefficient, degree) of an expression read as c·letter^k.
std::optional<std::pair<Rational, std::int32_t>> monomial(const Expr& e, std::string_view letter);
// r·e as one term, the factor folded into a numeric coefficient where it can be.
Expr scale(const Rational& r, const Expr& e, std::string_view letter);
// Removes one outer negation, or adds one.
Expr negate(Expr e);

// Sums and products spliced flat, recursively.
Expr flat(const Expr& e);
// flat, with minus signs moved in front of whole products and quotients and
// double negations cancelled.
Expr canon(const Expr& e);

// The least common multiple of the magnitudes of nonzero whole numbers; 1 for
// none; none for a zero or a fraction, or past the rational bound.
std::optional<Rational> lcm(const std::vector<Rational>& values);
// Appends the magnitudes of the numeric denominators found in e.
void denominators(const Expr& e, std::vector<Rational>& out);

// The polynomial an expression equals, read under a fresh default work
// budget; none without a polynomial form, with surds, a variable or zero
// denominator, or when the budget runs out.
std::optional<Poly> poly(const Expr& e);

// The distinct nonzero whole numbers other than q that deleting one 0 digit
// (each in turn, left to right) and then every 0 digit of q gives.
std::vector<mpz_class> without_a_zero(const mpz_class& q);

}  // namespace lumaro::working::shapes
