/*
 * Builds one map from item id to the ids it depends on, then searches it depth first for a cycle.
 * Three gathering passes fill the graph and a matching map of labels, groups first, then
 * constructions, then functions; a later pass replaces the entry an earlier one wrote for the same
 * id. The search works on ids, and its error is reworded with the labels on the way out. Geometry
 * validation and the search draw on the same budget, and the first error ends the check.
 */
#include "app/foundation/geometry/graph.hpp"

#include <algorithm>
#include <string_view>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/values.hpp"
#include "core/geometry/validate.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace check {
namespace {

using Labels = std::map<std::string, std::string, std::less<>>;

// The line that provides `symbol` in the group: its first binding's provider.
const std::string* provider(const connected::Scope& scope, std::string_view symbol) {
  // The first match wins, so when two bindings share a symbol the later one adds no edge. The
  // returned pointer refers into the scope's bindings and lasts only as long as they do.
  for (const connected::Binding& binding : scope.bindings) {
    if (binding.symbol_id == symbol) return &binding.provider_item_id;
  }
  return nullptr;
}

void add_providers(const connected::Scope& scope, const std::set<std::string>& symbols,
                   std::vector<std::string>& edges) {
  // A symbol without a provider adds no edge and is no error. Two symbols with the same provider
  // add its id twice; the search then finds it done the second time.
  for (const std::string& symbol : symbols) {
    if (const std::string* found = provider(scope, symbol)) edges.push_back(*found);
  }
}

app::Result<const connected::Scope*> group(const Snapshot& snapshot, const ScopeRef& reference) {
  return connected::scope_for(snapshot, json::Value{{"scope", json::to_value(reference)}});
}

app::Status gather_groups(const Snapshot& snapshot, const Document& document, Graph& graph, Labels& labels) {
  for (const ScopeRef& reference : document.algebra_scopes) {
    const connected::Scope* scope = LUMARO_TRY(group(snapshot, reference));
    for (const ItemRef& member_ref : scope->members) {
      const Item* item = LUMARO_TRY(connected::member(snapshot, *scope, member_ref));
      const algebra::Meaning meaning = LUMARO_TRY(connected::meaning(*item));
      std::vector<std::string> edges;
      add_providers(*scope, meaning.free_symbols(), edges);
      // Stored even when there are no edges, so the line still appears in the result, with an
      // empty list.
      graph.insert_or_assign(item->item_id, std::move(edges));
      labels.insert_or_assign(item->item_id, item->authored_text);
    }
  }
  return {};
}

bool listed(const Document& document, const Construction& construction) {
  return std::any_of(document.constructions.begin(), document.constructions.end(), [&](const ConstructionRef& ref) {
    return ref.construction_id == construction.construction_id && ref.version_id == construction.id;
  });
}

app::Status gather_constructions(const Snapshot& snapshot, const Document& document, Graph& graph, Labels& labels,
                                 algebra::Budget& budget) {
  using lumaro::geometry::Constructor;
  for (const Construction& construction : snapshot.geometry.constructions) {
    if (!listed(document, construction)) continue;
    const std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(snapshot, construction));
    // Validation comes before the edges are gathered, so an error here returns directly and does
    // not pass through in_labels.
    if (core::Result<void> valid = lumaro::geometry::validate(objects, budget); !valid)
      return std::unexpected(model::math_error(std::move(valid.error())));
    for (const lumaro::geometry::Object& object : objects) {
      const connected::Scope* scope = LUMARO_TRY(group(snapshot, construction.scope_ref));
      std::vector<std::string> edges;
      for (std::string_view dependency : object.constructor.dependencies()) edges.emplace_back(dependency);
      // The function's id goes in as an edge without a provider lookup. This edge lets the search
      // see a loop through a measurement: a function f that measures a point P standing on f gives
      // f → P → f.
      if (const auto* on = std::get_if<Constructor::PointOnFunction>(&object.constructor))
        edges.push_back(on->function);
      else if (const auto* curve = std::get_if<Constructor::FunctionCurve>(&object.constructor))
        edges.push_back(curve->function);
      for (const Expr* expression : object.constructor.expressions()) add_providers(*scope, expression->symbols(), edges);
      graph.insert_or_assign(object.id, std::move(edges));
      labels.insert_or_assign(object.id, object.label);
    }
  }
  return {};
}

app::Status gather_functions(const Snapshot& snapshot, const Document& document, Graph& graph, Labels& labels) {
  for (const Item& item : snapshot.items) {
    if (std::find(document.items.begin(), document.items.end(), item.reference()) == document.items.end()) continue;
    if (!is_function(item)) continue;
    const ScopeRef reference = LUMARO_TRY(function_scope(item));
    const connected::Scope* scope = LUMARO_TRY(group(snapshot, reference));
    const functions::FunctionSpec spec = LUMARO_TRY(specification(item));
    // Symbols and called names share one set, so a name used both ways gives a single edge.
    std::set<std::string> names = spec.body.symbols();
    calls(spec.body, names);
    std::vector<std::string> edges;
    add_providers(*scope, names, edges);
    const std::optional<Measurement> measured = LUMARO_TRY(measurement(item));
    if (measured) {
      edges.push_back(measured->object_ref.item_id);
      if (measured->second_object_ref) edges.push_back(measured->second_object_ref->item_id);
    }
    graph.insert_or_assign(item.item_id, std::move(edges));
    labels.insert_or_assign(item.item_id, item.authored_text);
  }
  return {};
}

constexpr std::string_view kCycle = "Dependency cycle: ";
constexpr std::string_view kArrow = " \u2192 ";

// The cycle's message with each object it names given by its label. Only the
// names between the arrows are replaced, each as a whole: an id is often a
// short text ("e", "P1") that also occurs inside the message's words and in
// other labels. A message that names no objects (the budget's) is kept.
model::AppError in_labels(model::AppError error, const Labels& labels) {
  std::string_view message = error.message;
  if (!message.starts_with(kCycle) || !message.ends_with('.')) return error;
  // "Dependency cycle: a → b → a." leaves "a → b → a". The prefix ends in a space, so a message
  // that passes both tests above is longer than the prefix and this length cannot wrap below zero.
  std::string_view names = message.substr(kCycle.size(), message.size() - kCycle.size() - 1);
  std::string rewritten(kCycle);
  // Each round takes the name before the next arrow; when no arrow is left, substr takes the rest
  // and the loop ends after writing it. With the labels "y = 2z" for a and "z = y" for b, the
  // names become "y = 2z → z = y → y = 2z".
  for (bool first = true;; first = false) {
    const std::size_t arrow = names.find(kArrow);
    const std::string_view name = names.substr(0, arrow);
    if (!first) rewritten += kArrow;
    const auto label = labels.find(name);
    rewritten += label != labels.end() && !name.empty() ? std::string_view(label->second) : name;
    if (arrow == std::string_view::npos) break;
    names.remove_prefix(arrow + kArrow.size());
  }
  rewritten += '.';
  // The views above point into error.message, so it is replaced only after the last name has been
  // read.
  error.message = std::move(rewritten);
  return error;
}

}  // namespace

void calls(const Expr& expression, std::set<std::string>& into) {
  if (const auto* called = std::get_if<Expr::FunctionCall>(&expression)) into.insert(called->function);
  for (const Expr* child : expression.children()) calls(*child, into);
}

app::Status visit(const std::string& node, const Graph& graph, std::vector<std::string>& path,
                  std::unordered_set<std::string>& done, algebra::Budget& budget) {
  // Charged before the done test, so a node reached by two edges costs two units although its own
  // edges are walked once.
  if (core::Result<void> charged = budget.charge(1); !charged)
    return std::unexpected(model::math_error(std::move(charged.error())));
  if (done.contains(node)) return {};
  // The path holds the nodes still open, so meeting one again closes a loop. The message writes
  // the whole path from the starting node and then the repeated one.
  if (std::find(path.begin(), path.end(), node) != path.end()) {
    std::string message(kCycle);
    for (const std::string& step : path) {
      message += step;
      message += kArrow;
    }
    message += node;
    message += ".";
    return connected::refusal("definition_cycle", std::move(message));
  }
  path.push_back(node);
  // A dependency that has no entry in the graph counts as a node without edges.
  if (const auto found = graph.find(node); found != graph.end()) {
    for (const std::string& edge : found->second) {
      if (app::Status visited = visit(edge, graph, path, done, budget); !visited) {
        path.pop_back();
        return visited;
      }
    }
  }
  path.pop_back();
  // Marked only after its dependencies came back without a cycle. Marking on entry would hide
  // cycles, because the done test comes before the path test.
  done.insert(node);
  return {};
}

}  // namespace check

app::Result<json::Value> check_graph(const Snapshot& snapshot, algebra::Budget& budget) {
  check::Graph graph;
  check::Labels labels;
  if (snapshot.document) {
    const Document& document = *snapshot.document;
    LUMARO_CHECK(check::gather_groups(snapshot, document, graph, labels));
    LUMARO_CHECK(check::gather_constructions(snapshot, document, graph, labels, budget));
    LUMARO_CHECK(check::gather_functions(snapshot, document, graph, labels));
  }
  // Shared by all starting nodes, while the path starts empty for each. Without a cycle the search
  // costs one unit per node and one per edge: 3 nodes with 2 edges take 5.
  std::unordered_set<std::string> done;
  for (const auto& [node, edges] : graph) {
    std::vector<std::string> path;
    if (app::Status visited = check::visit(node, graph, path, done, budget); !visited)
      return std::unexpected(check::in_labels(std::move(visited.error()), labels));
  }
  json::Value edges = json::Value::object();
  for (const auto& [node, list] : graph) edges[node] = list;
  json::Value shown = json::Value::object();
  for (const auto& [node, label] : labels) shown[node] = label;
  return json::Value{{"edges", std::move(edges)}, {"labels", std::move(shown)}};
}

}  // namespace lumaro::foundation::geometry
