// The exact order of two closed real expressions.
//
// `compare` is the one ordering question the function engine asks: is a less
// than, equal to or greater than b? It never guesses. Cheap exact rules come
// first (structural equality, sign rules against zero, the monotone elementary
// functions, rational multiples of pi); only then is each side given one
// rational enclosure, an interval with exact ends that holds its value, and
// the two intervals are set side by side. Disjoint intervals decide; touching
// or overlapping ones leave the answer undecided, and there is no refinement:
// pi and e are known to 50 decimals and square roots are taken on a 10^-40
// grid, once. Undecided is an answer for the caller to turn into its own
// refusal, never a failure.
//
// Enclosure ends are GMP fractions of any size, but no numerator or
// denominator may pass 4,096 bits, and enclosures nest at most 64 levels; both
// limits fail with "computation_limit". Every compare and every enclosed node
// costs one budget unit.
#pragma once

#include <cstddef>
#include <optional>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {

enum class Order { less, equal, greater, undecided };

// less and greater swap; equal and undecided stay.
Order reversed(Order order);

core::Result<Order> compare(const Expr& a, const Expr& b, algebra::Budget& budget);

// A closed interval [lower, upper] of exact fractions holding a value.
struct Enclosure {
  mpq_class lower;
  mpq_class upper;
};

namespace compare_detail {
// The enclosure of `expression` at `depth`, or nothing for a form that has none
// (symbols, calls other than sqrt, quotients by an interval through zero...).
core::Result<std::optional<Enclosure>> enclosure(const Expr& expression, algebra::Budget& budget, std::size_t depth);
}  // namespace compare_detail

}  // namespace lumaro::functions::expression
