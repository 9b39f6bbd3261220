// The later-course rule book: common factors, factor signs, powers of sums and
// dropped remainders at one place of a line, and the whole-line slips of the
// quadratic formula, quadratic inequalities, absolute values, excluded values
// of rational equations and linear systems.
//
// Every rule is pure and never fails: a shape that does not fit, exact
// arithmetic beyond 256 bits, a refused polynomial reading or a budget run out
// gives no hit for that case. The one rule that works on polynomials (a power
// of a sum) makes its budgets fresh from the clock it is given.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/algebra/polynomial.hpp"
#include "core/support/clock.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::course {

// Three exact coefficients: (constant, x, x²) for a quadratic; (x, y,
// constant) for a linear form in two letters.
using Triple = std::array<Rational, 3>;

// --- shared helpers ---

// e read as p·x + q·y + r addend by addend; none for any other addend.
std::optional<Triple> linear(const scalar::Expr& e, std::string_view x, std::string_view y);
// u − v element by element.
std::optional<Triple> minus(const Triple& u, const Triple& v);
// The sum of the expressions without those whose value is exactly 0.
scalar::Expr sum_of(std::vector<scalar::Expr> list);
// a·x² + b·x + c with zero terms left out.
scalar::Expr trinomial(const Rational& a, const Rational& b, const Rational& c, std::string_view x);
// The two distinct rational roots of a·x² + b·x + c from its triple (c, b, a):
// ((−b − √d)/2a, (−b + √d)/2a); none for a double, irrational or missing root.
std::optional<std::pair<Rational, Rational>> two_roots(const Triple& cba);
// The solution set bounded by r1 < r2 in the unknown `key`, as a joined line
// and its text: between the roots ("1<x<3", joined by "and") or outside them
// ("x<1 ∨ x>3", joined by "or"); with ≤ and ≥ when closed.
std::pair<scalar::ScalarItem, std::string> between(bool inside, bool closed, const Rational& r1, const Rational& r2,
                                                   std::string_view key);

// --- node rules ---

// The magnitude of a whole rational, when it fits 64 bits.
std::optional<std::uint64_t> whole_size(const Rational& r);
// A polynomial written as a sum of terms, highest power of the letter first.
scalar::Expr written_poly(const algebra::polynomial::Poly& poly, std::string_view letter);

// The book's node step: "common-factor-left" and "negative-factor-signs" at a
// sum; "cube-by-its-ends" and "power-by-its-ends" at the 3rd to 12th power of
// a sum of two addends; "remainder-dropped" at a quadratic over a linear
// divisor.
void here(const scalar::Expr& place, std::string_view letter, std::vector<Local>& out,
          const std::shared_ptr<const core::MonotonicClock>& clock = core::steady_clock());

// --- form finders ---

// x² + b·x + c = 0 solved by the formula: "formula-minus-b" and
// "discriminant-sign", with the right formula as their text.
std::vector<Found> equation(const scalar::Expr& left, const scalar::Expr& right, std::string_view key);
// A quadratic inequality with two rational roots: "inside-for-outside" and two
// "one-end-lost".
std::vector<Found> inequality(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                              std::string_view key);
// |m·x + c| against a positive number: two "absolute-one-case" for "eq", two
// "absolute-one-side" for an inequality.
std::vector<Found> absolute(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                            std::string_view key);
// A quadratic over a linear denominator equal to 0, the denominator's zero
// being a root of the numerator: "excluded-kept".
std::vector<Found> excluded(const scalar::Expr& left, const scalar::Expr& right, std::string_view key);
// Two linear equations in two letters: "substitution-sign" both ways, then
// "members-not-alike" for adding and subtracting them.
std::vector<Found> system(const std::vector<scalar::Related>& relations);
// Appends the "substitution-sign" hits of putting the source's isolated letter
// into the target.
void substitution_sign(const scalar::Related& source, const scalar::Related& target, std::string_view key1,
                       std::string_view key2, std::vector<Found>& hits);

}  // namespace lumaro::slips::course
