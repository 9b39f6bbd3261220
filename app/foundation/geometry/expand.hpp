// Calls of functions that a function's shared algebra group defines (a line
// such as f(x) = x² + 1, bound in the group as the provider of f), replaced by
// that definition's body at the call's argument, recursively.
//
// A call of f at a becomes 0·a′ + b′, where a′ is the expanded argument and b′
// the expanded body at a′: the product with zero keeps the argument's own
// conditions in the result even when the body does not use it. Only the given
// group is searched. Every expression node reached counts one
// definition-expansion node of the budget, so the budget's 1,024-node limit
// stops runaway expansion; a name met again on the call path is a cycle
// ("Function cycle: f → g.").
#pragma once

#include <string>
#include <vector>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry {

// The names of the functions being expanded, outermost first.
using CallPath = std::vector<std::string>;

// `path` is as it was given when this returns.
app::Result<Expr> expand(const Expr& expression, const Snapshot& snapshot, const connected::Scope& scope,
                         CallPath& path, algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry
