// Exact evaluation of function expressions.
//
// The value of an expression under values given for its symbols, kept exact: a
// closed tree of rationals, pi, e and the operations and calls that exact
// arithmetic could not fold (1/2, (5/6) * pi, 2 * sqrt 2). Measured quantities,
// unbound symbols and calls of other declared functions are refused; each
// definedness condition is decided where it arises, and one that cannot be
// decided is refused as unavailable rather than assumed.
//
// Every evaluated node costs one budget unit and one level of depth; a bound
// value is evaluated again wherever its symbol stands, so the depth limit of 64
// also stops a symbol bound to an expression that holds it.
//
// Elementary calls are kept as calls of their evaluated argument, and domain
// membership (piecewise cases, compositions, restrictions) is not yet decided
// exactly, so those conditions are reported unresolved.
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
