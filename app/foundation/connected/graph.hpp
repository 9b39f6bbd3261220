// The dependency graph of one group version: which member line uses a symbol
// that another member defines, which uses are unresolved, and the table of the
// group's shared symbols with their roles.
//
// It refuses a group whose lines cannot be read together: a symbol used both
// as a scalar and as a function, a symbol defined twice, a given value for a
// defined or functional symbol, more than 1,600 dependencies, or definitions
// that depend on one another in a circle (named by the symbols they define).
//
// Result: {"edges": [{"itemId", "providerItemId"}...] by itemId then provider,
// "missing": [{"item", "symbolId"[, "providerItemId"]}...] in the order found,
// "symbols": [{"id", "name", "role"}...] by id}.
#pragma once

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::foundation::connected {

inline constexpr std::size_t kMaxGraphEdges = 1'600;

app::Result<json::Value> graph(const Snapshot& snapshot, const Scope& scope);

}  // namespace lumaro::foundation::connected
