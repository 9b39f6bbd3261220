// Places and node rules: every spot of a line where a learner's slip can
// happen, and the wrong rewrites the slip finder knows there.
//
// The walk visits the expression in pre-order: the node itself, then each
// child's whole subtree left to right, through negations, terms, factors,
// numerators and the bases of integer powers; never into a denominator, a call
// or an opaque kind. At each place the walk's own seven rules run, then the
// rule books (rule_books.hpp), then the division and trigonometry rules. Each
// hit found inside comes back rebuilt into the whole expression the walk
// started from (a sum returned for a term is spliced into the outer sum), with
// its named values still describing the inner place. Pure; never fails; no
// limit beyond the size of the expression, and duplicates are kept.
#pragma once

#include <string_view>
#include <vector>

#include "core/notation/notation.hpp"
#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// Appends the hits of every place of `e`, rebuilt into `e`.
void places(const scalar::Expr& e, std::string_view letter, const notation::Notation& notation,
            std::vector<Local>& out);
// The hits at one place, in rule order: exponents-multiplied, add-first and
// fractions-across for each adjacent pair, minus-square, minus-first-term,
// square-of-sum, square-of-difference, then the rule books, division and
// trigonometry.
std::vector<Local> here(const scalar::Expr& place, std::string_view letter, const notation::Notation& notation);

}  // namespace lumaro::slips
