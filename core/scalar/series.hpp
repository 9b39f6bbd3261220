// Sums and products written with an ellipsis: 1 + 2 + … + 10, 1^2 + … + 5^2,
// 2 + 4 + … + 2·5.
//
// The terms before an ellipsis show a pattern: blocks of one, two or three
// terms whose shapes agree (the same tree with only its rational leaves
// changed) and whose numbers step evenly; the ellipsis stands for the blocks
// that lead from there to the first terms written after it. When no block
// pattern fits, plain values with an even step are tried. At most 10,000 terms
// result, and at most 10,000 are made for one ellipsis by one rule.
//
// Given the reader's budget, the expansion asks it at every ellipsis and every
// 64 terms made whether to go on: a raised cancel flag ends the reading with
// "canceled" (a passed deadline with "computation_limit"). Nothing is charged.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra {
class Budget;
}

namespace lumaro::scalar {

// A term of a sum (negated: subtracted) or a product (never negated); an
// absent expression is an ellipsis.
using WrittenTerm = std::pair<bool, std::optional<Expr>>;
using Term = std::pair<bool, Expr>;

core::Result<std::vector<Term>> series(std::vector<WrittenTerm> terms, algebra::Budget* budget = nullptr);

// The structure of a tree with every rational written "#"; its numbers are
// appended to `numbers` in visiting order.
std::string shape(const Expr& expr, std::vector<Rational>& numbers);
// The template rebuilt with numbers[position...] in place of its rationals.
Expr with_numbers(const Expr& model, const std::vector<Rational>& numbers, std::size_t& position);

}  // namespace lumaro::scalar
