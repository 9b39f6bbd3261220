// The one entry of the integer topic: a named operation on a Numbers item.
//
// `calculate` counts the call against the caller's budget (one integer visit
// and a zero-work charge, whatever the operation), reads the operands the
// operation names from the item's input cells and the JSON arguments, and
// answers the operation's result object or its first failure. Division,
// residues, divisibility, modular arithmetic and the listing of multiples are
// computed here; the other operations belong to their own files and their
// results pass through unchanged. A name with no operation behind it is
// refused like any unknown name.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

// `cells` maps input identifiers to their cells; the budget is the caller's.
core::Result<json::Value> calculate(const json::Value& cells, std::string_view operation, const json::Value& arguments,
                                    algebra::Budget& budget);

}  // namespace lumaro::integers
