#include "app/foundation/geometry/values.hpp"

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/evaluate.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using functions::expression::evaluate;

// A given value: a function expression (it has "kind") or an exact rational.
app::Result<Expr> given_expression(const json::Value& value) {
  if (value.is_object() && value.contains("kind")) {
    json::Result<Expr> read = json::from_value<Expr>(value);
    if (!read) return invalid_data();
    return std::move(*read);
  }
  json::Result<Rational> read = json::from_value<Rational>(value);
  if (!read) return invalid_data();
  return Expr(Expr::Rational{std::move(*read)});
}

}  // namespace

app::Result<ScopeRef> function_scope(const Item& item) {
  if (!item.meaning) return invalid_request("Interpret the function.");
  json::Result<ScopeRef> read = json::from_value<ScopeRef>(connected::member_or_null(payload_of(item), "scopeRef"));
  if (!read) return invalid_data();
  return std::move(*read);
}

app::Result<GroupValues> scope_values(const Snapshot& snapshot, const ScopeRef& scope_ref, algebra::Budget& budget) {
  const json::Value request{{"scope", json::to_value(scope_ref)}};
  const connected::Scope* scope = LUMARO_TRY(connected::scope_for(snapshot, request));
  const Context* context = nullptr;
  for (const Context& candidate : snapshot.contexts) {
    if (candidate.id == scope->context_version_id && candidate.scope_id == scope->scope_id) {
      context = &candidate;
      break;
    }
  }
  if (context == nullptr) return invalid_request("The group context is unavailable.");

  GroupValues values;
  for (const json::Value& given : context->given_values) {
    Expr expression = LUMARO_TRY(given_expression(connected::member_or_null(given, "value")));
    const std::string_view symbol = LUMARO_TRY(value(given, "symbolId"));
    if (!expression.has_approximation()) {
      core::Result<Expr> exact = evaluate(expression, {}, budget);
      if (!exact) return std::unexpected(model::math_error(std::move(exact.error())));
      expression = std::move(*exact);
    }
    values.insert_or_assign(std::string(symbol), std::move(expression));
  }

  if (scope->members.empty()) return values;
  bool added = true;
  for (std::size_t pass = 0; added && pass < scope->members.size(); ++pass) {
    added = false;
    for (const ItemRef& reference : scope->members) {
      const Item* member = LUMARO_TRY(connected::member(snapshot, *scope, reference));
      app::Result<algebra::Meaning> meaning = connected::meaning(*member);
      if (!meaning) continue;
      const auto* definition = std::get_if<algebra::Meaning::ScalarDefinition>(&*meaning);
      if (definition == nullptr || values.contains(definition->symbol)) continue;
      const Expr converted = LUMARO_TRY(from_scalar(definition->value));
      Expr substituted = converted.substitute(values);
      if (substituted.has_approximation() && substituted.symbols().empty()) {
        values.emplace(definition->symbol, std::move(substituted));
        added = true;
        continue;
      }
      core::Result<Expr> exact = evaluate(converted, values, budget);
      if (!exact) continue;  // it may settle in a later pass
      values.emplace(definition->symbol, std::move(*exact));
      added = true;
    }
  }
  return values;
}

app::Result<GroupValues> values(const Snapshot& snapshot, const Construction& construction, algebra::Budget& budget) {
  GroupValues out = LUMARO_TRY(scope_values(snapshot, construction.scope_ref, budget));
  for (const Parameter& parameter : construction.parameters) {
    const auto found = construction.current_values.find(parameter.id);
    if (found == construction.current_values.end() || !found->second) continue;
    out.insert_or_assign(parameter.id, *found->second);
  }
  return out;
}

}  // namespace lumaro::foundation::geometry
