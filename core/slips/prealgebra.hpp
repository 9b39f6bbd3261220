// The pre-algebra rule book: the arithmetic slips of the years before algebra
// at one place of a line (powers, square roots, fractions, decimals,
// percentages, mdc and mmc), the slips of solving a linear inequality, and the
// book's helpers for inequality signs.
//
// Every rule is pure and never fails: a shape that does not fit, a failed
// exact operation or a refused common value ends that rule without a hit.
// Whole-number work is bounded by the small whole numbers (1 to 1,000,000) and
// decimal writings by six places, so it stays within 64 bits.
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
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips::prealgebra {

// The relation operator an inequality sign writes: "<" gives "lt", ">" "gt",
// "≤" "le", "≥" "ge"; any other text, "=" included, gives none.
std::optional<std::string> operator_of(std::string_view sign);
// The sign of an inequality operator id ("lt" gives "<"); none for any other
// id, "eq" and ids of another length included.
std::optional<std::string> inequality_sign(std::string_view op);
// The inequality turned around: "lt" and "gt", "le" and "ge" swap; any other id
// gives "le".
std::string turned(std::string_view op);

// Replaces the text of the last hit's "place"; nothing when there is none.
void placed(std::vector<Local>& out, std::string text);

// A whole number from 1 to 1,000,000.
std::optional<std::uint64_t> small_whole(const Rational& r);
// The quotient of two whole-number literals, kept as a quotient (6/1 too).
scalar::Expr over(std::uint64_t n, std::uint64_t d);
// a, or a·√b when b is not 1 (1·√13 keeps its 1).
scalar::Expr times_root(std::uint64_t a, std::uint64_t b);
// r written as a decimal with at most six places in the row's decimal mark
// ("2,5", "-0,125"); none when it has no such writing.
std::optional<std::string> decimal(const Rational& r, const notation::Notation& row);

// The book's node step: "exponents-divided", "simplified-one-part",
// "divisor-not-inverted" and "division-as-product" at a quotient;
// "exponents-added", "zero-power-zero" and "negative-power-negative" at a
// power; "root-of-sum" or "square-not-rooted" at a square root;
// "denominator-kept" and "percent-as-whole" at a product of two factors;
// "lcm-as-product" and "lcm-gcd-swapped" at mdc or mmc.
void here(const scalar::Expr& place, const notation::Notation& row, std::vector<Local>& out);
// The root-of-sum rule alone, for a square root of a sum.
void roots(const scalar::Expr& place, std::vector<Local>& out);
// The percent-as-whole rule alone, for a product of two factors.
void percent_as_whole(const scalar::Expr& place, const notation::Notation& row, std::vector<Local>& out);

// a·x + b read from the addends of e, each a monomial of degree 0 or 1 in the
// letter.
std::optional<std::pair<Rational, Rational>> linear(const scalar::Expr& e, std::string_view letter);
// The slips of solving the linear inequality left op right in the letter:
// "sign-became-equals", then "sign-not-turned" when the letter's coefficient is
// negative. Empty for another operator, an empty letter, a member that is not
// linear or a coefficient that cancels.
std::vector<Found> inequality(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                              std::string_view letter);

}  // namespace lumaro::slips::prealgebra
