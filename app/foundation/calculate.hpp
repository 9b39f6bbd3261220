// Calculating one scalar item of the document in the context version it names.
//
// The context's given values become exact rationals, its target symbol and
// evaluation argument steer the engine, and the engine's budgeted scalar
// computation gives the result. Everything one call does (assumption checks
// and the calculation) charges the caller's one work counter; the counter
// keeps what was charged also when the call fails. Nothing else is changed.
//
// `calculate_with_budget` refuses a context that states assumptions: only
// `calculate_with_assumptions` can check them (against the items of the same
// symbol scope) before it calculates without them.
#pragma once

#include <span>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/compute/result.hpp"

namespace lumaro::foundation {

// The context's given values as the engine takes them; a later entry for the
// same symbol wins. An entry without a text "symbolId": "invalid_request"
// "Missing symbolId."; a value that is not a rational: "invalid_data".
app::Result<scalar::GivenValues> given_values(const Context& context);

app::Result<scalar::ScalarResult> calculate_with_budget(const Item& item, const Context& context,
                                                        scalar::Budget& budget);

// `scalar` calculated as the meaning of `item`, exactly as calculate_with_budget
// calculates a copy of the item that holds it, without writing it into the
// copy and reading it back.
app::Result<scalar::ScalarResult> calculate_scalar_with_budget(const Item& item, const scalar::ScalarItem& scalar,
                                                               const Context& context, scalar::Budget& budget);

// `items` are the snapshot's item versions, among which each assumption is
// looked up by its exact version and the calculated item's scope.
app::Result<scalar::ScalarResult> calculate_with_assumptions(const Item& item, const Context& context,
                                                             std::span<const Item> items, scalar::Budget& budget);

}  // namespace lumaro::foundation
