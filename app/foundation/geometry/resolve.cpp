/*
 * Turns a function item into a specification and the values of its symbols, and builds the
 * function tables that constructions need. A function may be defined by a measurement on a
 * construction whose points lie on other functions, so resolution recurses:
 * `resolved_function_path` calls `resolve_entered`, which reaches `measurement_functions`, which
 * calls `resolved_function_path` again. One `ResolutionPath` runs through that loop and stops
 * cycles, and must be handed on, not started afresh, inside it. `functions_for` stands outside the
 * loop and starts a new path for each function.
 */
#include "app/foundation/geometry/resolve.hpp"

#include <algorithm>
#include <set>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/expand.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/versions.hpp"
#include "core/geometry/coordinates.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using connected::refusal;

app::Status engine(core::Result<void> done) {
  if (!done) return std::unexpected(model::math_error(std::move(done.error())));
  return {};
}

// Wraps a typed reference in the payload shape that `item_for` reads, so both kinds of lookup
// follow the same rules.
app::Result<const Item*> item_named(const Snapshot& snapshot, const ItemRef& reference) {
  return item_for(snapshot, json::Value{{"item", json::to_value(reference)}});
}

bool is_member(const Construction& construction, const ItemRef& reference) {
  return std::find(construction.members.begin(), construction.members.end(), reference) != construction.members.end();
}

// The resolved function as a table entry: its body read in its environment.
functions::FunctionSpec settled(ResolvedFunction resolved) {
  // A table entry keeps the specification and drops the environment, so the values have to be
  // written into the body here or they would be lost.
  resolved.specification.body = resolved.specification.body.substitute(resolved.environment);
  return std::move(resolved.specification);
}


// Builds the measured quantity as an expression, not a number. Any selector other than "distance"
// goes to `coordinate`, and a distance needs a second object. The table holds the functions that
// the measured objects depend on, not those of the whole construction.
app::Result<Expr> measured_expression(const Snapshot& snapshot, const Construction& construction,
                                      const Measurement& measured, algebra::Budget& budget, ResolutionPath& path) {
  const std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(snapshot, construction));
  const FunctionTable table = LUMARO_TRY(measurement_functions(snapshot, construction, measured, budget, path));
  if (measured.selector != "distance")
    return coordinate(objects, measured.object_ref, measured.selector, table, budget);
  if (!measured.second_object_ref) return invalid_request("Choose two points for distance.");
  return distance(objects, measured.object_ref, *measured.second_object_ref, table, budget);
}

// Expects the item's id on `path` already, so that a measurement leading back to this item is
// caught.
app::Result<ResolvedFunction> resolve_entered(const Snapshot& snapshot, const Item& item, algebra::Budget& budget,
                                              ResolutionPath& path) {
  // An item recorded with a diagnostic has no usable meaning, so that diagnostic is the answer and
  // nothing is computed.
  if (item.interpretation_diagnostic) return std::unexpected(*item.interpretation_diagnostic);
  functions::FunctionSpec spec = LUMARO_TRY(specification(item));
  const ScopeRef scope_ref = LUMARO_TRY(function_scope(item));
  GroupValues environment = LUMARO_TRY(scope_values(snapshot, scope_ref, budget));
  const std::optional<Measurement> measured = LUMARO_TRY(measurement(item));
  if (measured) {
    const Construction* construction =
        LUMARO_TRY(geometry::construction(snapshot, json::Value{{"constructionRef", json::to_value(measured->construction_ref)}}));
    // The references are stored in the item separately from the construction, so both are checked
    // against the version that was captured.
    if (!is_member(*construction, measured->object_ref) ||
        (measured->second_object_ref && !is_member(*construction, *measured->second_object_ref)))
      return invalid_request("The measured object is outside its captured construction.");
    GroupValues construction_values = LUMARO_TRY(values(snapshot, *construction, budget));
    // The parameter is the function's variable, so its current value must not come in with the
    // construction's other values.
    construction_values.erase(measured->parameter_id);
    // The construction's values win over the scope's: with a = 1 in the scope and a = 3 in the
    // construction, the function uses 3.
    for (auto& [key, value] : construction_values) environment.insert_or_assign(key, std::move(value));
    const Expr body = LUMARO_TRY(measured_expression(snapshot, *construction, *measured, budget, path));
    // Renames the moving parameter to the function's argument. With parameter t and argument x, a
    // measured t^2 + 1 becomes x^2 + 1. This replaces the body that the specification declared.
    spec.body = body.substitute(GroupValues{{measured->parameter_id, Expr::symbol(spec.argument)}});
  }
  const connected::Scope* scope =
      LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(scope_ref)}}));
  CallPath calls;
  // Comes after the measured body is in place, so the expansion works on the body that is
  // returned.
  spec.body = LUMARO_TRY(expand(spec.body, snapshot, *scope, calls, budget));
  return ResolvedFunction{std::move(spec), std::move(environment)};
}

}  // namespace

app::Result<Expr> coordinate(std::span<const lumaro::geometry::Object> objects, const ItemRef& object,
                             std::string_view selector, const FunctionTable& table, algebra::Budget& budget) {
  core::Result<Expr> built = lumaro::geometry::coordinates::coordinate(objects, object.item_id, selector, table, budget);
  if (!built) return std::unexpected(model::math_error(std::move(built.error())));
  return std::move(*built);
}

// Builds sqrt((x1 - x2)^2 + (y1 - y2)^2), with each difference written as a sum with a negative.
// For (1, 2) and (4, 6) the differences are -3 and -4, the sum of squares is 25 and the distance
// 5. The coordinates stay symbolic, so a moving parameter survives into the result.
app::Result<Expr> distance(std::span<const lumaro::geometry::Object> objects, const ItemRef& first,
                           const ItemRef& second, const FunctionTable& table, algebra::Budget& budget) {
  Expr x1 = LUMARO_TRY(coordinate(objects, first, "x", table, budget));
  Expr x2 = LUMARO_TRY(coordinate(objects, second, "x", table, budget));
  Expr y1 = LUMARO_TRY(coordinate(objects, first, "y", table, budget));
  Expr y2 = LUMARO_TRY(coordinate(objects, second, "y", table, budget));
  Expr dx = Expr::plus(std::move(x1), Expr::negative(std::move(x2)));
  Expr dy = Expr::plus(std::move(y1), Expr::negative(std::move(y2)));
  return Expr::call("sqrt", Expr::plus(Expr::pow(std::move(dx), 2), Expr::pow(std::move(dy), 2)));
}

// Entry point for callers outside a resolution: the empty path means that no function is being
// resolved yet.
app::Result<ResolvedFunction> resolved_function(const Snapshot& snapshot, const Item& item, algebra::Budget& budget) {
  ResolutionPath path;
  return resolved_function_path(snapshot, item, budget, path);
}

app::Result<ResolvedFunction> resolved_function_path(const Snapshot& snapshot, const Item& item,
                                                     algebra::Budget& budget, ResolutionPath& path) {
  LUMARO_CHECK(engine(budget.node()));
  // The path holds the functions being resolved at this moment, not those already finished. A that
  // uses B and C, both of which use D, passes, as D has left the path before C begins; A to B and
  // back to A is refused. A full path is refused as well, which bounds the recursion.
  if (path.size() >= kMaxNestedResolutions || std::find(path.begin(), path.end(), item.id) != path.end())
    return refusal("definition_cycle", "The function measurement has a cyclic or overly deep dependency.");
  path.push_back(item.id);
  // Held in a variable so that the id is taken off the path on failure too; returning early here
  // would leave it there and make later uses look like cycles.
  app::Result<ResolvedFunction> resolved = resolve_entered(snapshot, item, budget, path);
  path.pop_back();
  return resolved;
}

// Walks back from the measured objects through their dependencies and collects the functions under
// points that lie on one. For the midpoint of P and Q it visits the midpoint, then P and Q, and
// skips unrelated members, so a broken function elsewhere does not spoil this measurement. A
// function it does need and cannot resolve fails the call.
app::Result<FunctionTable> measurement_functions(const Snapshot& snapshot, const Construction& construction,
                                                 const Measurement& measured, algebra::Budget& budget,
                                                 ResolutionPath& path) {
  using lumaro::geometry::Constructor;
  const std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(snapshot, construction));
  std::vector<std::string> work{measured.object_ref.item_id};
  if (measured.second_object_ref) work.push_back(measured.second_object_ref->item_id);
  std::set<std::string> visited;
  FunctionTable table;
  while (!work.empty()) {
    const std::string id = std::move(work.back());
    work.pop_back();
    // Charged before the test for repeats, so each queued id costs something, even one reached by
    // two routes.
    LUMARO_CHECK(engine(budget.charge(1)));
    if (!visited.insert(id).second) continue;
    const lumaro::geometry::Object* object = lumaro::geometry::find_object(objects, id);
    if (object == nullptr) return invalid_request("A measurement parent was removed.");
    for (std::string_view dependency : object->constructor.dependencies()) work.emplace_back(dependency);
    if (!std::holds_alternative<Constructor::PointOnFunction>(object->constructor)) continue;
    const auto member = std::find_if(construction.members.begin(), construction.members.end(),
                                     [&](const ItemRef& m) { return m.item_id == id; });
    if (member == construction.members.end()) return invalid_request("The measured point was removed.");
    const Item* point = LUMARO_TRY(item_named(snapshot, *member));
    const json::Value* function_ref = point->meaning ? connected::present(payload_of(*point), "functionRef") : nullptr;
    if (function_ref == nullptr) return invalid_request("The function reference is missing.");
    const Item* function = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *function_ref}}));
    // Passes the caller's path on, which is how a function measured on a point of its own graph is
    // found to be cyclic.
    ResolvedFunction resolved = LUMARO_TRY(resolved_function_path(snapshot, *function, budget, path));
    table.insert_or_assign(function->item_id, settled(std::move(resolved)));
  }
  return table;
}

// Collects the functions of all members, more leniently than `measurement_functions`: a function
// that cannot be resolved is left out of the table, so the rest of the construction can still be
// worked out.
app::Result<FunctionTable> functions_for(const Snapshot& snapshot, const Construction& construction,
                                         algebra::Budget& budget) {
  // Both the construction and its version must match, so an older version does not count as
  // listed.
  const bool listed = snapshot.document && std::any_of(snapshot.document->constructions.begin(),
                                                       snapshot.document->constructions.end(),
                                                       [&](const ConstructionRef& ref) {
                                                         return ref.construction_id == construction.construction_id &&
                                                                ref.version_id == construction.id;
                                                       });
  FunctionTable table;
  for (const ItemRef& member : construction.members) {
    const Item* item = LUMARO_TRY(item_named(snapshot, member));
    const json::Value* stored = item->meaning ? connected::present(payload_of(*item), "functionRef") : nullptr;
    if (stored == nullptr) continue;
    json::Result<ItemRef> function_ref = json::from_value<ItemRef>(*stored);
    if (!function_ref) return invalid_data();
    // For a listed construction, a function version that the document no longer lists is left out.
    // An unlisted version keeps the functions it was recorded with, whatever the document lists
    // now.
    if (listed && std::find(snapshot.document->items.begin(), snapshot.document->items.end(), *function_ref) ==
                      snapshot.document->items.end())
      continue;
    const Item* function = LUMARO_TRY(item_named(snapshot, *function_ref));
    app::Result<ResolvedFunction> resolved = resolved_function(snapshot, *function, budget);
    if (!resolved) {
      const std::string& code = resolved.error().code;
      // These codes mean that the computation was stopped, not that this function is undefined.
      // Skipping them would give a table with gaps that looks complete.
      if (code == "canceled" || code == "expression_limit" || code == "computation_limit")
        return std::unexpected(std::move(resolved.error()));
      continue;
    }
    table.insert_or_assign(function->item_id, settled(std::move(*resolved)));
  }
  return table;
}

}  // namespace lumaro::foundation::geometry
