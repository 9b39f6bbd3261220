/*
 * Resolves the group version a request names, merges the request's settings into a context and
 * checks the outcome against the group's members. A caller lets context_givens edit a context
 * whose symbols are already filled in, and then passes that context to validate_context. The order
 * matters: given values are matched against the context's symbols, while assumptions are stored as
 * bare references until validation looks them up. The functions keep no state between calls; their
 * edits go to the context passed in.
 */
#include "app/foundation/connected/review/rules.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/versions.hpp"
#include "core/interpret/statement.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::foundation::connected::review {
namespace {

bool is_relation_operator(std::string_view op) {
  return op == "eq" || op == "ne" || op == "lt" || op == "le" || op == "gt" || op == "ge";
}

// The entries gather in a local list that takes the place of the context's list only after the
// last one passes, so a failure here leaves the earlier values as they were. Success replaces and
// does not merge: an empty array clears the given values.
app::Status apply_givens(Context& context, const json::Value& given) {
  if (!given.is_array()) return invalid_request("Supply a list of exact given values.");
  if (given.size() > kMaxGivenValues) return invalid_request("Use at most sixteen given values.");
  std::vector<json::Value> written;
  std::set<std::string, std::less<>> seen;
  for (const json::Value& entry : given) {
    const std::string_view named = LUMARO_TRY(foundation::value(entry, "symbolId"));
    const auto symbol = std::find_if(context.symbols.begin(), context.symbols.end(), [&](const scalar::Symbol& s) {
      return s.id == named || s.name == named;
    });
    if (symbol == context.symbols.end()) return invalid_request("Choose a symbol in the shared group.");
    // Repeats are tracked by the symbol's id, not by the text that named it, so one symbol named
    // once by id and once by name is refused as a duplicate.
    if (symbol->role != "scalar" || seen.contains(symbol->id)) return invalid_request("Supply each scalar value once.");
    seen.insert(symbol->id);
    json::Result<Rational> number = json::from_value<Rational>(member_or_null(entry, "value"));
    if (!number) return invalid_data();
    json::Value value = number->json_value();
    if (context.version == 2u) value = json::Value{{"kind", "rational"}, {"value", std::move(value)}};
    const json::Value* sources = entry.is_object() && entry.contains("sources") ? &entry["sources"] : nullptr;
    json::Value record = json::Value::object();
    record["symbolId"] = symbol->id;
    record["value"] = std::move(value);
    record["sources"] = sources != nullptr ? *sources : json::Value::array();
    written.push_back(std::move(record));
  }
  context.given_values = std::move(written);
  return {};
}

}  // namespace

app::Result<const Scope*> active_scope(const Snapshot& snapshot, const json::Value& payload) {
  const Scope* scope = LUMARO_TRY(scope_for(snapshot, payload));
  // With no current document nothing counts as listed, so the request ends as "stale_scope" even
  // when the scope itself was found.
  const bool listed = snapshot.document && std::find(snapshot.document->algebra_scopes.begin(),
                                                     snapshot.document->algebra_scopes.end(),
                                                     scope->reference()) != snapshot.document->algebra_scopes.end();
  if (!listed) return refusal("stale_scope", "The group changed. Review its current version.");
  return scope;
}

app::Status context_givens(Context& context, const json::Value& payload) {
  if (!payload.is_object()) return {};
  if (const auto domain = payload.find("domain"); domain != payload.end()) {
    json::Result<Domain> read = json::from_value<Domain>(*domain);
    if (!read) return invalid_data();
    context.domain = *read;
  }
  if (const auto given = payload.find("givenValues"); given != payload.end())
    LUMARO_CHECK(apply_givens(context, *given));
  if (const auto assumptions = payload.find("assumptions"); assumptions != payload.end()) {
    json::Result<std::vector<ItemRef>> read = json::from_value<std::vector<ItemRef>>(*assumptions);
    if (!read) return invalid_data();
    context.assumptions = std::move(*read);
    if (context.assumptions.size() > kMaxAssumptions) return invalid_request("Use at most sixteen assumptions.");
  }
  return {};
}

app::Status validate_context(const Snapshot& snapshot, const Scope& scope, const Context& context) {
  // Each assumption is looked up through the scope's members, so the snapshot passed in must
  // already hold item versions that are new in this edit.
  for (const ItemRef& assumption : context.assumptions) {
    const Item* item = LUMARO_TRY(member(snapshot, scope, assumption));
    const algebra::Meaning read = LUMARO_TRY(meaning(*item));
    if (!std::holds_alternative<algebra::Meaning::Relation>(read))
      return invalid_request("Choose a relation in this group as an assumption.");
  }
  // Only the complex domain needs the scan over all members. There a line with operator "lt" is
  // refused, lines with "eq" or "ne" pass, and members that are not relations are skipped.
  if (context.domain != Domain::Complex) return {};
  for (const ItemRef& reference : scope.members) {
    const Item* item = LUMARO_TRY(member(snapshot, scope, reference));
    const algebra::Meaning read = LUMARO_TRY(meaning(*item));
    if (const auto* relation = std::get_if<algebra::Meaning::Relation>(&read);
        relation != nullptr && relation->operator_ != "eq" && relation->operator_ != "ne")
      return invalid_request("Order relations require the real domain.");
  }
  return {};
}

app::Status validate_authored_meaning(const algebra::Meaning& meaning) {
  // Only the success of this second parse counts; its result is not compared with the original
  // meaning. The "review" arguments serve this check alone, as the parsed copy is dropped.
  core::Result<algebra::Meaning> again = algebra::parse(meaning.latex(), "review", "review", false);
  if (!again) return std::unexpected(model::math_error(again.error()));
  if (const auto* relation = std::get_if<algebra::Meaning::Relation>(&meaning);
      relation != nullptr && !is_relation_operator(relation->operator_))
    return invalid_request("Choose a scalar relation.");
  return {};
}

}  // namespace lumaro::foundation::connected::review
