// Lines with absolute-value bars around a letter, compared case by case.
//
// A bar has no polynomial form, but between two consecutive zeros of the bars'
// contents every content keeps its sign, so inside such a case each bar is its
// content or the content's negation and the line is an ordinary one. The
// comparison gathers every point where either line's truth can change (the
// bars' zeros, and the cut points of each case's unbarred line that fall
// inside the case), then weighs both lines directly, bars and all, at the
// sixteen trial integers, at a sample inside each case and at each cut, and
// names the first value where they differ.
//
// Bars are weighed only over sums, products, quotients and integer powers of
// the one letter; every node weighed charges one unit of work. At most 32
// points are gathered.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::algebra::lines::bars {

// Whether the expression holds a bar whose content mentions a letter.
bool barred_expr(const scalar::Expr& expr);
// Appends the contents of the expression's bars around letters; false when a
// bar around a letter sits inside another.
bool contents(const scalar::Expr& expr, std::vector<scalar::Expr>& into);
// The rational zeros of the line's bar contents in ascending order; none when
// a content is not a polynomial of degree at most two with rational roots.
core::Result<std::optional<std::vector<Rational>>> bar_cuts(const scalar::ScalarItem& item, std::string_view letter,
                                                             Budget& budget);
// Puts `value` in its place in the ascending list, dropping a repeat.
core::Result<void> insert(std::vector<Rational>& cuts, const Rational& value);
// A rational strictly between the bounds (an absent bound is unbounded).
core::Result<Rational> inside(const std::optional<Rational>& lower, const std::optional<Rational>& upper,
                              Budget& budget);
// The value of the expression at letter = value; none where it has none.
core::Result<std::optional<Rational>> evaluate(const scalar::Expr& expr, std::string_view letter,
                                               const Rational& value, Budget& budget);
// Whether a relation line, bars and all, holds at letter = value.
core::Result<bool> holds_at(const scalar::ScalarItem& item, std::string_view letter, const Rational& value,
                            Budget& budget);
// The line with each bar around a letter replaced by its content or the
// content's negation, as the content's sign is at the sample.
core::Result<scalar::ScalarItem> unbarred(const scalar::ScalarItem& item, std::string_view letter,
                                          const Rational& sample, Budget& budget);
// Two lines in one letter, at least one with bars.
core::Result<Compared> compare(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                               const notation::Notation& row, Budget& budget);

}  // namespace lumaro::algebra::lines::bars
