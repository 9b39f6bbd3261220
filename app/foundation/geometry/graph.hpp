// The dependency graph of the current document across algebra groups,
// constructions and functions, checked for cycles.
//
// Nodes are item ids: a group member line depends on the providers of its free
// symbols; a construction object on the objects it is built from, on the
// function it draws and on the providers of the group symbols in its
// expressions; a function item on the providers of its body's symbols and
// called functions, and on the objects it measures. Only the versions the
// document lists are gathered. A cycle is refused as "definition_cycle"
// "Dependency cycle: a → b → a." with every object it names given by its
// label (the authored text or the object's label), so the learner reads the
// lines they wrote; the rest of the message is left as it is. A cycle inside one construction is found by the geometry
// engine first and keeps its own message.
//
// Result: {"edges": {id: [ids depended on, in the order found]}, "labels":
// {id: label}}. One budget unit per visit; nothing else bounds the graph.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry {

app::Result<json::Value> check_graph(const Snapshot& snapshot, algebra::Budget& budget);

namespace check {

using Graph = std::map<std::string, std::vector<std::string>, std::less<>>;

// Adds the name of every function call inside the expression, the expression
// itself first and then its children.
void calls(const Expr& expression, std::set<std::string>& into);

// The depth-first step from `node`: one budget unit, then its edges unless
// it is done; a node met again on the path is a cycle.
app::Status visit(const std::string& node, const Graph& graph, std::vector<std::string>& path,
                  std::unordered_set<std::string>& done, algebra::Budget& budget);

}  // namespace check

}  // namespace lumaro::foundation::geometry
