// Term operations of the book moves: the sign of a term, opening brackets,
// multiplying two brackets out, collecting like terms, clearing denominators
// and putting a value in for x.
//
// A term is one addend of a member; a member is its terms in written order.
// The unknown is the symbol "s:x": an x-term mentions it, a number term does
// not. Every operation builds new trees and leaves its arguments alone; one
// that cannot rewrite its term answers none, which means only that the rewrite
// does not apply. The exact shapes built here (which node stands where) are
// part of the contract, because lines are compared by their plain text.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/algebra/polynomial.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::working::book {

using scalar::Expr;
using Member = std::vector<Expr>;
using Poly = algebra::polynomial::Poly;

inline constexpr std::string_view kX = "s:x";

// Whether the term shows a minus first: the walk through first factors of
// products and numerators of quotients ends at a negative number or a negation.
bool leads_with_minus(const Expr& term);
// The term with its sign changed: its leading minus taken away, or a new
// negation around it.
Expr flip(const Expr& term);
// The term with its leading minus taken away (a number always changes sign).
Expr unsigned_of(const Expr& term);
// The term with a leading minus shown as one outer negation.
Expr signed_of(const Expr& term);
// The opposite of a term as the classifier and the hints compare it: the term
// without its leading minus, or the term wrapped in a negation.
Expr opposite(const Expr& term);

bool has_bracket(const Expr& term);
// The terms of a bracket opened: a negated sum, or a sum times numbers.
std::optional<Member> expanded(const Expr& term);
// The member with its brackets opened, and whether anything changed; none when
// a bracket cannot be opened.
std::optional<std::pair<Member, bool>> expand_side(const Member& member);
// A product of exactly two brackets (and factors free of x) multiplied out.
std::optional<Expr> product_formed(const Expr& term);
// Like terms collected, highest degree first; none when a term is not a
// monomial in x.
std::optional<Member> collected(const Member& member);
// A polynomial in x written as one expression, highest power first.
Expr poly_expr(const Poly& p);
Member or_zero(Member member);
Member without_zero(Member member);
// The term times L, written without its denominator.
std::optional<Expr> cleared(const Expr& term, const Rational& l);
// The expression with the value put in place of x (nothing evaluated).
Expr put(const Expr& e, const Expr& value);
std::optional<Poly> sub(const Poly& p, const Poly& q);
std::optional<Poly> scaled(const Poly& p, const Rational& k);
std::optional<Rational> single_number(const Member& member);
Member of_x(const Member& member);
Member numbers(const Member& member);

}  // namespace lumaro::working::book
