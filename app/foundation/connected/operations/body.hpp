// The mathematics of the sixteen connected operations, once the requested line
// or system has been resolved through its group.
//
// Every resolved statement is brought into polynomial form; the definedness
// conditions of the arguments of every function application met during
// resolution are required of each form, so a condition that a function body
// hides (f(x) := x² applied to 1/a) still holds. The context's assumptions
// either constrain the computation (a constant one must be true, a nonconstant
// "≠" becomes a nonzero condition) or are handed to the solvers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/connected/operations/resolve.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::connected::operations {

// The result object of operation `id` (a catalogue id), or the failure.
app::Result<json::Value> body(std::string_view id, const json::Value& arguments, const Snapshot& snapshot,
                              const json::Value& payload, const Context& context, const Resolved& resolved,
                              algebra::Budget& budget);

// The target symbol id the arguments' "targetSymbolId" names for `meaning`:
// a function definition's own argument (by id or name), else a scalar symbol of
// the context (by id or name).
app::Result<std::string> target(const algebra::Meaning& meaning, const std::vector<scalar::Symbol>& symbols,
                                 const json::Value& arguments);

// Constant assumptions must hold; a nonconstant "ne" becomes a nonzero
// condition of every form; anything else cannot be used here.
app::Status formal_assumptions(std::vector<algebra::polynomial::Form>& forms,
                               const std::vector<algebra::solve::Assumption>& assumptions, algebra::Budget& budget);

// A copy of a result without its presentation and working members, so that
// two results that differ only in how they are shown compare equal.
json::Value semantic_result(const json::Value& result);

}  // namespace lumaro::foundation::connected::operations
