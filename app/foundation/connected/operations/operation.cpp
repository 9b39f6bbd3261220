/*
 * Checks a request against the group, its context and the catalogue, lets resolve() replace the
 * shared symbols and body() compute, and packs the answer into one JSON envelope. Errors met
 * before the envelope is built are returned as errors of the call, whereas a failure of resolve()
 * or body() is written into the envelope by failed(). The envelope starts with a provisional
 * inputs record and the outcome "unavailable", so a failed resolution still shows what was asked.
 * Once resolution succeeds, its own record replaces the provisional one.
 */
#include "app/foundation/connected/operations/operation.hpp"

#include <utility>

#include "app/foundation/connected/definitions.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/body.hpp"
#include "app/foundation/connected/operations/resolve.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

std::unexpected<model::AppError> unavailable() {
  return refusal("operation_unavailable", "Choose an operation from the connected algebra profile.");
}

// An entry whose id is absent or not a string is passed over and can never match.
bool catalogued(const std::string& id) {
  const json::Value catalogue = definitions();
  for (const json::Value& entry : catalogue["operations"]) {
    const json::Value& own = member_or_null(entry, "id");
    if (own.is_string() && own.get_ref<const std::string&>() == id) return true;
  }
  return false;
}

// What the request asks to work on, written back: a SystemRef, or [ItemRef].
app::Result<json::Value> selected(const Snapshot& snapshot, const Scope& scope, const json::Value& payload) {
  // A named system takes precedence: "item" is then not looked at.
  if (const System* system = LUMARO_TRY(requested_system(snapshot, scope, payload))) return json::to_value(system->reference());
  json::Result<ItemRef> item = json::from_value<ItemRef>(member_or_null(payload, "item"));
  if (!item) return invalid_data();
  // Called for its check alone; the member found is dropped. A refusal here fails the call instead
  // of becoming a diagnostic.
  LUMARO_TRY(member(snapshot, scope, *item));
  json::Value list = json::Value::array();
  list.push_back(json::to_value(*item));
  return list;
}

// Before resolution: everything the group and its context hold.
json::Value provisional(const Scope& scope, const Context& context, json::Value requested) {
  json::Value inputs = json::Value::object();
  inputs["assumptions"] = json::to_value(context.assumptions);
  inputs["closure"] = json::to_value(scope.members);
  inputs["conditions"] = json::Value::array();
  inputs["contextVersionId"] = context.id;
  inputs["domain"] = json::to_value(context.domain);
  inputs["requested"] = std::move(requested);
  // resolve() writes no such key, so its presence marks a record whose closure is the whole group
  // and not just the lines read.
  inputs["resolutionStatus"] = "incomplete";
  inputs["scope"] = json::to_value(scope.reference());
  inputs["symbolBindings"] = json::to_value(scope.bindings);
  inputs["usedGivens"] = json::Value(context.given_values);
  return inputs;
}

// Leaves "result" alone, so it stays null beside the diagnostic.
void failed(json::Value& envelope, const model::AppError& error) {
  envelope["outcome"] = std::string(error_outcome(error.code));
  envelope["diagnostic"] = json::to_value(error);
}

}  // namespace

// Codes not listed, "definition_cycle" among them, end as "unavailable".
std::string_view error_outcome(std::string_view code) {
  if (code == "needs_context") return "needsContext";
  if (code == "syntax_limit" || code == "rational_limit" || code == "computation_limit") return "limitExceeded";
  if (code == "canceled") return "canceled";
  return "unavailable";
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  const Scope* scope = LUMARO_TRY(scope_for(snapshot, payload));
  const Context* context = LUMARO_TRY(context_for_scope(snapshot, *scope));
  const json::Value& asked = member_or_null(payload, "operation");
  const std::string id(LUMARO_TRY(value(asked, "id")));
  const json::Value& version = member_or_null(asked, "version");
  // The type is tested as well as the value: a missing version reads as null and 1.0 as a
  // floating-point number, and both are refused.
  if (!version.is_number_integer() || version != 1) return unavailable();
  if (!catalogued(id)) return unavailable();
  json::Value inputs = provisional(*scope, *context, LUMARO_TRY(selected(snapshot, *scope, payload)));

  app::Result<Resolved> resolved = resolve(snapshot, payload, budget);

  const json::Value& arguments = member_or_null(payload, "arguments");
  json::Value envelope = json::Value::object();
  envelope["arguments"] = arguments;
  envelope["checker"] = json::Value{{"id", "connected-exact"}, {"version", 1}};
  envelope["contextVersionId"] = context->id;
  envelope["diagnostic"] = nullptr;
  envelope["inputs"] = std::move(inputs);
  envelope["operation"] = asked;
  envelope["outcome"] = "unavailable";
  envelope["profile"] = json::Value{{"id", "connected-algebra-v1"}, {"version", 1}};
  envelope["result"] = nullptr;
  envelope["scope"] = json::to_value(scope->reference());
  if (!resolved) {
    failed(envelope, resolved.error());
    return envelope;
  }

  // Copied, not moved, because body() still receives the whole of *resolved.
  envelope["inputs"] = resolved->inputs;
  app::Result<json::Value> result = body(id, arguments, snapshot, payload, *context, *resolved, budget);
  if (result) {
    // This refers into *result, so the outcome must be decided before the move below. A result of
    // {"equal": false} gives "refuted"; one with "equal" true, absent or not a boolean gives
    // "established".
    const json::Value& equal = member_or_null(*result, "equal");
    envelope["outcome"] = equal.is_boolean() && !equal.get<bool>() ? "refuted" : "established";
    envelope["result"] = std::move(*result);
  } else {
    failed(envelope, result.error());
  }
  // Measured last, when the result and its inputs are both in place.
  if (!json::fits(envelope, kMaxEnvelopeBytes))
    return refusal("result_limit", "The result exceeds 256 KiB.");
  return envelope;
}

}  // namespace lumaro::foundation::connected::operations
