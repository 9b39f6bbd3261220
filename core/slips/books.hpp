// The basic-algebra rule book: the slips of brackets, like terms, binomials,
// fractions, negative numbers, powers and decimal points that a learner makes
// at one place of a line (`here`), and the six slips of solving an equation
// (`equation`).
//
// Every rule is pure and never fails: a shape that does not fit, or exact
// arithmetic that cannot be formed (beyond 256 bits, a division by zero),
// simply gives no hit for that case. Node hits are appended to the caller's
// list in rule order and end with the named value "place"; whether a hit
// carries parts is each rule's own choice. The order of hits matters: the slip
// finder keeps the first few of one kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::books {

// The whole-line hit record is the slip finder's own.
using slips::Found;

// A node hit: parts ([wrong], [right]) when keep_parts is set, else absent;
// ("place", place spelled) appended to the values.
Local local(Slip slip, scalar::Expr wrong, scalar::Expr right, bool keep_parts, Named values,
            const scalar::Expr& place);

// a·b as one term c·x^d when both read as monomials in the letter and the
// coefficient product can be formed; otherwise slips::times.
scalar::Expr mul(const scalar::Expr& a, const scalar::Expr& b, std::string_view letter);
// Like terms gathered by degree, highest first, zero coefficients left out (no
// term left gives 0); the plain sum of the addends when one is no monomial.
scalar::Expr collected(std::vector<scalar::Expr> addends, std::string_view letter);
// "a·b" for a message, b bracketed when it is a negation or a negative number.
std::string product_written(const scalar::Expr& a, const scalar::Expr& b);
// a − b can be formed and is below 0.
bool less(const Rational& a, const Rational& b);
// A rational literal below 0, or the negation of one above 0.
std::optional<Rational> negative_number(const scalar::Expr& e);
// v is 0, 1 or -1.
bool unit_or_zero(const Rational& v);
// v^n by repeated exact multiplication from 1 (1 for n ≤ 0); none beyond 256
// bits.
std::optional<Rational> pow(const Rational& v, std::int32_t n);
// The least k in 0…6 with r·10^k whole; none for more places or a
// non-terminating decimal.
std::optional<int> decimal_places(const Rational& r);
// r written with k decimals in the row's decimal mark ("0,06"); none when r·10^k
// is not a whole number at least 0.
std::optional<std::string> decimal(const Rational& r, int k, const notation::Notation& row);

// The book's node step at one place, by the kind of the place: brackets
// ("term-not-multiplied"), fractions ("one-term-divided", "term-cancelled"),
// sums ("minus-a-negative", "difference-reversed", "unlike-terms"), products
// and quotients of two negative numbers ("minus-times-minus"), powers
// ("part-not-raised", "power-of-negative"), coefficients pulled into a power
// ("coefficient-in-power"), binomial products ("product-of-ends",
// "minus-times-minus") and products of decimals ("decimal-point").
void here(const scalar::Expr& place, std::string_view letter, const notation::Notation& row,
          std::vector<Local>& out);

// The rule groups the node step runs; each assumes the shape its stage tested.
void bracket(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out);
void unlike_terms(const scalar::Expr::Add& sum, std::string_view letter, std::vector<Local>& out);
void binomials(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out);
void fraction(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out);
void negatives(const scalar::Expr& place, std::vector<Local>& out);
void negative_numbers(const scalar::Expr& place, std::vector<Local>& out);
void powers(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out);
void coefficient_in_power(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out);
void decimal_point(const scalar::Expr& place, const notation::Notation& row, std::vector<Local>& out);

// The slips of solving the equation `line` (flattened; left = right) for the
// unknown `key`: "term-not-multiplied" (clearing fractions),
// "coefficient-sign", "quotient-reversed", "term-inside-fraction",
// "divided-by-unknown" and "product-not-zero", in this order. Empty for an
// empty key.
std::vector<Found> equation(const scalar::ScalarItem& line, const scalar::Expr& left, const scalar::Expr& right,
                            std::string_view key);

// Operations of the book's whole-line rules.
namespace whole {

// ((−b − s)/2, (−b + s)/2): the roots of x² + b·x + c from the exact square
// root s of its discriminant; none when a step cannot be formed.
std::optional<std::pair<Rational, Rational>> root_pair(const Rational& b, const Rational& s);
// e − r: a copy of e for r = 0, else the sum [e, −r].
scalar::Expr root_factor(const scalar::Expr& e, const Rational& r);

}  // namespace whole

}  // namespace lumaro::slips::books
