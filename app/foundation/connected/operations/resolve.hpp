// Resolving the inputs of a connected-algebra operation through its group:
// the requested lines (one member, or the equations of one system of the
// group version), the assumptions of the group's context and the operation's
// one expression argument ("conclusion" or "term"), each with its shared
// symbols replaced by what the group says they stand for, and the record of
// what the resolution read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "core/algebra/meaning.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::connected::operations {

struct Resolved {
  std::vector<algebra::Meaning> meanings;     // in request order
  std::vector<algebra::Meaning> assumptions;  // in the context's order
  std::vector<scalar::Expr> call_arguments;   // every function argument met, in order
  // {"assumptions", "closure", "conditions", "contextVersionId", "domain",
  //  "requested", "scope", "symbolBindings", "usedGivens"}
  json::Value inputs;
  std::map<std::string, scalar::Expr> expression_arguments;  // at most one
};

// The expression argument an operation resolves: "conclusion", "term" or none.
std::string_view expression_argument(const json::Value& operation_id);

// The payload names the group ("scope" or "system"), the requested "item" or
// "system", the "operation" {"id", ...} and its "arguments".
app::Result<Resolved> resolve(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

// The system of `scope` the payload's "system" names, or null when the payload
// names none; a system that is not this group version's is refused.
app::Result<const System*> requested_system(const Snapshot& snapshot, const Scope& scope, const json::Value& payload);

// The inputs record alone, resolved under a budget of its own.
app::Result<json::Value> resolve_inputs(const Snapshot& snapshot, const json::Value& payload);

}  // namespace lumaro::foundation::connected::operations
