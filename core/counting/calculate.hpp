// The one entry that runs a counting operation by name: "counting_count",
// "counting_outcomes", "counting_tree", "counting_order_groups" or
// "check_counting_claim", on the node of a specification that the arguments
// name by "nodeId" (the root otherwise), with the parameter values given as
// value cells. Nothing outlives the call but what it charged to the Budget.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/counting/records.hpp"

namespace lumaro::counting {

// The operation's JSON result, or the count record of a failed resolution.
core::Result<json::Value> calculate(const Specification& spec, const json::Value& values, std::string_view operation,
                                    const json::Value& arguments, algebra::Budget& budget);

}  // namespace lumaro::counting
