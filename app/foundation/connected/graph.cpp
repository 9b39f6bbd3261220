/*
 * Builds the dependency graph of a group: which line takes symbols from which other line, what
 * role each symbol plays, and which definitions are missing. One pass over the members fills the
 * tables of roles, definitions and providers; the checks of given values, edge count and circles
 * then run on the finished tables, and the JSON is written last. Conflicts, circles and an
 * oversized graph are refusals, while an unbound function or unresolved binding is only listed
 * under "missing".
 */
#include "app/foundation/connected/graph.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/versions.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected {
namespace {

using model::AppError;

// The symbol a definition defines; none for an expression or a relation.
std::optional<std::string> defined_symbol(const algebra::Meaning& meaning) {
  if (const auto* function = std::get_if<algebra::Meaning::FunctionDefinition>(&meaning)) return function->function;
  if (const auto* scalar = std::get_if<algebra::Meaning::ScalarDefinition>(&meaning)) return scalar->symbol;
  return std::nullopt;
}

std::string display(std::string_view id) { return std::string(algebra::name(id)); }

// A depth-first walk for circles over the dependency table. The path is held
// explicitly so that a long chain of definitions cannot exhaust the stack.
std::optional<std::vector<std::string>> circle(const std::map<std::string, std::vector<std::string>>& dependencies) {
  static const std::vector<std::string> kNone;
  std::set<std::string> finished;
  for (const auto& [start, _] : dependencies) {
    if (finished.contains(start)) continue;
    std::vector<std::string> path{start};
    // next runs parallel to path: next[i] is the index of the provider of path[i] to visit next,
    // so both are pushed and popped together.
    std::vector<std::size_t> next{0};
    while (!path.empty()) {
      const auto found = dependencies.find(path.back());
      const std::vector<std::string>& list = found == dependencies.end() ? kNone : found->second;
      // All providers of this item are done without meeting a circle. An item with no entry in the
      // table, such as a provider outside the group, gets the empty list and finishes at once.
      if (next.back() == list.size()) {
        finished.insert(path.back());
        path.pop_back();
        next.pop_back();
        continue;
      }
      const std::string& provider = list[next.back()++];
      if (finished.contains(provider)) continue;
      // A provider still on the path closes a circle. With a needing b and b needing a, the walk
      // from a holds [a, b] when it meets a again, and that path is returned without repeating a.
      if (std::find(path.begin(), path.end(), provider) != path.end()) return path;
      path.push_back(provider);
      next.push_back(0);
    }
  }
  return std::nullopt;
}

}  // namespace

app::Result<json::Value> graph(const Snapshot& snapshot, const Scope& scope) {
  std::map<std::string, std::string> roles;
  std::map<std::string, std::string> definitions;
  std::map<std::string, std::vector<std::string>> dependencies;
  json::Value missing = json::Value::array();

  for (const ItemRef& reference : scope.members) {
    const Item* item = LUMARO_TRY(member(snapshot, scope, reference));
    const algebra::Meaning statement = LUMARO_TRY(meaning(*item));
    const std::map<std::string, std::string> own_roles = statement.roles();
    for (const auto& [symbol, role] : own_roles) {
      // A bound argument belongs to its own line, so x as an argument in one line and a scalar in
      // another is no conflict.
      if (role == "boundArgument") continue;
      // emplace keeps the first role seen, so a later line that uses the symbol in another role
      // shows up as a difference.
      const auto [entry, added] = roles.emplace(symbol, role);
      if (role == "conflict" || (!added && entry->second != role))
        return refusal("symbol_role_conflict", display(symbol) + " is used as both a scalar and a function.");
    }
    if (const std::optional<std::string> defined = defined_symbol(statement)) {
      if (!definitions.emplace(*defined, item->item_id).second)
        return refusal("duplicate_definition", "Choose one definition for " + display(*defined) + ".");
    }

    std::vector<std::string> providers;
    for (const std::string& symbol : statement.free_symbols()) {
      const auto binding = std::find_if(scope.bindings.begin(), scope.bindings.end(),
                                        [&](const Binding& b) { return b.symbol_id == symbol; });
      // A free symbol without a binding is reported missing only in a function role; an unbound
      // scalar is passed over and adds no edge.
      if (binding == scope.bindings.end()) {
        const auto role = own_roles.find(symbol);
        if (role != own_roles.end() && role->second == "function")
          missing.push_back(json::Value{{"item", json::to_value(reference)}, {"symbolId", symbol}});
        continue;
      }
      // Resolved means the provider is a member, can be looked up and read, and defines this very
      // symbol; f bound to a line defining g is not. A failed lookup here leads to a "missing"
      // entry, not to an error.
      bool resolved = false;
      const auto provider = std::find_if(scope.members.begin(), scope.members.end(),
                                         [&](const ItemRef& m) { return m.item_id == binding->provider_item_id; });
      if (provider != scope.members.end()) {
        if (app::Result<const Item*> found = member(snapshot, scope, *provider)) {
          if (app::Result<algebra::Meaning> defining = meaning(**found))
            resolved = defined_symbol(*defining) == std::optional<std::string>(symbol);
        }
      }
      if (!resolved)
        missing.push_back(json::Value{{"item", json::to_value(reference)},
                                      {"symbolId", symbol},
                                      {"providerItemId", binding->provider_item_id}});
      // The edge is kept even for an unresolved binding, so it counts towards the limit and can
      // take part in a circle.
      providers.push_back(binding->provider_item_id);
    }
    // Sorting brings repeats together for unique: a line taking f and g from i1 and h from i2 goes
    // from [i1, i1, i2] to [i1, i2], two edges rather than three.
    std::sort(providers.begin(), providers.end());
    providers.erase(std::unique(providers.begin(), providers.end()), providers.end());
    dependencies[item->item_id] = std::move(providers);
  }

  const Context* context = LUMARO_TRY(context_for_scope(snapshot, scope));
  for (const json::Value& given : context->given_values) {
    const std::string_view symbol = LUMARO_TRY(value(given, "symbolId"));
    // This needs the roles of all members, hence its place after the loop. A given is accepted for
    // a symbol with no recorded role, or for a scalar that no line defines.
    const auto role = roles.find(std::string(symbol));
    if (definitions.contains(std::string(symbol)) || (role != roles.end() && role->second != "scalar"))
      return refusal("conflicting_binding", "A symbol cannot have both a given value and a definition or function role.");
  }

  std::size_t edges = 0;
  for (const auto& [_, list] : dependencies) edges += list.size();
  if (edges > kMaxGraphEdges) return refusal("graph_limit", "The dependency graph exceeds 1,600 edges.");

  if (const std::optional<std::vector<std::string>> path = circle(dependencies)) {
    // Learners know their definitions by the symbols they define, not by
    // item identities.
    std::map<std::string, std::string> labels;
    // Labels serve only the message, so a member that cannot be read is skipped rather than hiding
    // the circle behind another error.
    for (const ItemRef& reference : scope.members) {
      app::Result<const Item*> item = member(snapshot, scope, reference);
      if (!item) continue;
      app::Result<algebra::Meaning> statement = meaning(**item);
      if (!statement) continue;
      if (const std::optional<std::string> defined = defined_symbol(*statement))
        labels.emplace((*item)->item_id, display(*defined));
    }
    std::string message = "Circular definitions: ";
    for (std::size_t i = 0; i < path->size(); ++i) {
      // An item that defines nothing has no label and appears by its item id.
      const auto label = labels.find((*path)[i]);
      message += (i ? " \u2192 " : "") + (label != labels.end() ? label->second : (*path)[i]);
    }
    message += ".";
    return refusal("definition_cycle", std::move(message));
  }

  json::Value result = json::Value::object();
  // The tables are ordered maps and the provider lists are sorted, so edges come out by item id
  // and then provider, and symbols by id, whatever the order of the members.
  json::Value& edge_list = result["edges"] = json::Value::array();
  for (const auto& [item_id, list] : dependencies) {
    for (const std::string& provider : list)
      edge_list.push_back(json::Value{{"itemId", item_id}, {"providerItemId", provider}});
  }
  result["missing"] = std::move(missing);
  json::Value& symbols = result["symbols"] = json::Value::array();
  for (const auto& [symbol, role] : roles)
    symbols.push_back(json::Value{{"id", symbol}, {"name", display(symbol)}, {"role", role}});
  return result;
}

}  // namespace lumaro::foundation::connected
