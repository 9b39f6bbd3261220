// What a learner sees of a counting space beyond its count: a draw explored
// prefix by prefix as a tree, the ordered outcomes of a draw grouped by the
// selection they arrange, and the verdict on a learner's claim about a node.
//
// Every view is stateless: pages are asked for by an offset that the previous
// answer returned, each list is bounded in rows and in bytes of compact JSON,
// and all work is charged to the caller's Budget.
#pragma once

#include "core/budget/budget.hpp"
#include "core/counting/resolve.hpp"

namespace lumaro::counting::views {

// "check_counting_claim": the verdict on the request's "claim" about a node of
// the construction whose root is `root`.
core::Result<json::Value> claim(const Resolved& root, const json::Value& request, algebra::Budget& budget);
// "counting_tree": the children of a prefix of a primitive, with completions.
core::Result<json::Value> tree(const Resolved& node, const json::Value& request, algebra::Budget& budget);
// "counting_order_groups": the selections of a draw with their multiplicities.
core::Result<json::Value> groups(const Resolved& node, const json::Value& request, algebra::Budget& budget);
// The multiset arrangement of one selection (ascending member indices) of a draw.
Primitive arrangement(const Primitive& draw, std::span<const Index> selection);

}  // namespace lumaro::counting::views
