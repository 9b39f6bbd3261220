// Exact evaluation of function expressions.
//
// The value of an expression under values given for its symbols, kept exact: a
// closed tree of rationals, pi, e and the operations and elementary calls that
// exact arithmetic could not fold (1/2, (5/6) * pi, 2 * sqrt 2, log 2).
// Measured quantities, unbound symbols and calls of other declared functions
// are refused. Each definedness condition (a divisor, a zeroth power, the
// argument of a root, logarithm or inverse sine, the base of a real power, the
// case of a piecewise function, the domain of a composition or restriction) is
// decided by exact comparison where it arises: one shown false fails with
// "undefined_expression", one that cannot be decided with
// "condition_unavailable" or "membership_unavailable", never assumed.
//
// Every evaluated node costs one budget unit and one level of depth; a bound
// value is evaluated again wherever its symbol stands, so the depth limit of 64
// also stops a symbol bound to an expression that holds it. Exact evaluation
// and exact domain membership call each other.
#pragma once

#include <cstddef>

#include "core/budget/budget.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {

core::Result<Expr> evaluate(const Expr& expression, const Bindings& bindings, algebra::Budget& budget);

namespace evaluate_detail {
core::Result<Expr> go(const Expr& expression, const Bindings& bindings, algebra::Budget& budget, std::size_t depth);
}

}  // namespace lumaro::functions::expression
