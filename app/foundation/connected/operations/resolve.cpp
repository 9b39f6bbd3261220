/*
 * Turns a request into resolved meanings plus a record of what they depended on. One Resolver
 * serves the whole of resolve(): the requested lines go through it first, then the context's
 * assumptions, then the typed expression if the operation takes one. Its lists of used items, used
 * givens, conditions and call arguments grow along the way, so the inputs record is built after
 * the last expansion. The first error ends the work and no partial record is returned.
 */
#include "app/foundation/connected/operations/resolve.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/forms.hpp"
#include "app/foundation/connected/operations/resolver.hpp"
#include "app/foundation/typed.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/interpret/statement.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using model::AppError;

// The requested item references: a system's equations or the one "item".
app::Result<std::vector<ItemRef>> requested(const Snapshot& snapshot, const Scope& scope, const json::Value& payload) {
  // The equations keep the system's own order, which becomes the order of the resolved meanings.
  // Membership is not checked here; Resolver::item() refuses a line outside the group when it
  // reads it.
  if (const System* system = LUMARO_TRY(requested_system(snapshot, scope, payload))) return system->equations;
  json::Result<ItemRef> item = json::from_value<ItemRef>(member_or_null(payload, "item"));
  if (!item) return invalid_data();
  return std::vector<ItemRef>{std::move(*item)};
}

}  // namespace

app::Result<const System*> requested_system(const Snapshot& snapshot, const Scope& scope, const json::Value& payload) {
  const json::Value* system = present(payload, "system");
  // Null is a valid answer meaning that no system was named, and callers then turn to "item". A
  // system that is named but malformed or not found is an error.
  if (system == nullptr) return nullptr;
  json::Result<SystemRef> reference = json::from_value<SystemRef>(*system);
  if (!reference) return invalid_data();
  for (const System& candidate : snapshot.connected.systems) {
    // All three must agree, so the same system saved under another version of the group does not
    // match.
    if (candidate.system_id == reference->system_id && candidate.id == reference->version_id &&
        candidate.scope == scope.reference())
      return &candidate;
  }
  return invalid_request("Select a system from this group version.");
}

// The views returned are of string literals and stay valid after the id is gone. An id ending in
// "both_sides" takes a "term"; an id that is not a string takes none.
std::string_view expression_argument(const json::Value& operation_id) {
  if (!operation_id.is_string()) return {};
  const std::string& id = operation_id.get_ref<const std::string&>();
  if (id == "check_identity" || id == "compare") return "conclusion";
  if (id.size() >= 10 && id.ends_with("both_sides")) return "term";
  return {};
}

app::Result<Resolved> resolve(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  const Scope* scope = LUMARO_TRY(scope_for(snapshot, payload));
  const Context* context = LUMARO_TRY(context_for_scope(snapshot, *scope));
  const std::vector<ItemRef> items = LUMARO_TRY(requested(snapshot, *scope, payload));

  Resolver resolver(snapshot, *scope, *context, budget);
  Resolved resolved;
  resolved.meanings = LUMARO_TRY(member_meanings(items, resolver));
  resolved.assumptions = LUMARO_TRY(member_meanings(context->assumptions, resolver));

  const std::string_view name = expression_argument(member_or_null(member_or_null(payload, "operation"), "id"));
  const json::Value& text = member_or_null(member_or_null(payload, "arguments"), name);
  // An argument that is missing or not text is passed over without an error here, and
  // expression_arguments then stays empty.
  if (!name.empty() && text.is_string()) {
    // Typed in the notebook's notation, as the group's lines are.
    core::Result<algebra::Meaning> parsed = algebra::parse(
        typed_reading(text.get_ref<const std::string&>(), notation::Notation::of(snapshot.notation)), scope->scope_id,
        "operation", false);
    if (!parsed) return std::unexpected(model::math_error(parsed.error()));
    const auto* expression = std::get_if<algebra::Meaning::Expression>(&*parsed);
    if (expression == nullptr) return invalid_request("Supply an expression for the operation.");
    scalar::Expr argument = expression->value;
    // When the first requested line defines a function, its parameter has an id of its own, while
    // the typed text is read in the group's scope. With scope "g" and a parameter named x, a typed
    // "g:x" is mapped to the parameter's id, so both mean the same x.
    if (!resolved.meanings.empty()) {
      if (const auto* function = std::get_if<algebra::Meaning::FunctionDefinition>(&resolved.meanings.front())) {
        const std::string shared = scope->scope_id + ":" + std::string(algebra::name(function->argument));
        argument = algebra::remap(argument, {{shared, function->argument}});
      }
    }
    // A system may list no equations, and items.front() needs one: conditions found in the typed
    // expression are recorded under the first requested item, with paths starting from an empty
    // one.
    if (items.empty()) return invalid_request("Choose an operation input.");
    resolved.expression_arguments.emplace(std::string(name), LUMARO_TRY(resolver.expr(argument, items.front(), {})));
  }

  json::Value inputs = json::Value::object();
  inputs["scope"] = json::to_value(scope->reference());
  inputs["contextVersionId"] = context->id;
  if (const json::Value* system = present(payload, "system"))
    inputs["requested"] = *system;
  else
    inputs["requested"] = json::to_value(items);
  inputs["closure"] = json::to_value(resolver.used_items);
  json::Value bindings = json::Value::array();
  // Holds views into resolver.used_items, which must not change while this set is in use.
  std::unordered_set<std::string_view> read;
  for (const ItemRef& used : resolver.used_items) read.insert(used.item_id);
  // A binding is reported only if its provider line was read, so bindings that played no part stay
  // out of the record.
  for (const Binding& binding : scope->bindings)
    if (read.contains(binding.provider_item_id)) bindings.push_back(json::to_value(binding));
  inputs["symbolBindings"] = std::move(bindings);
  json::Value givens = json::Value::array();
  for (const json::Value& given : context->given_values) {
    const json::Value& id = member_or_null(given, "symbolId");
    const std::string symbol = id.is_string() ? id.get<std::string>() : std::string();
    // given() notes a symbol when an expansion asks for its value, so givens the request never met
    // are left out.
    if (resolver.used_givens.contains(symbol)) givens.push_back(given);
  }
  inputs["usedGivens"] = std::move(givens);
  inputs["assumptions"] = json::to_value(context->assumptions);
  inputs["domain"] = json::to_value(context->domain);
  inputs["conditions"] = json::Value(resolver.conditions);

  // Taken after the typed expression is expanded, since its calls add arguments too.
  resolved.call_arguments = std::move(resolver.arguments);
  resolved.inputs = std::move(inputs);
  return resolved;
}

app::Result<json::Value> resolve_inputs(const Snapshot& snapshot, const json::Value& payload) {
  algebra::Budget budget = algebra::Budget::default_();
  Resolved resolved = LUMARO_TRY(resolve(snapshot, payload, budget));
  // A member of a local is not moved implicitly; without std::move the record would be copied.
  return std::move(resolved.inputs);
}

}  // namespace lumaro::foundation::connected::operations
