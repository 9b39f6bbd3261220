// The one entry of every functions-and-geometry edit: the payload and
// confirmation gates, the preparer of each action, then settling, the item
// limit and the dependency check on the change laid over the snapshot. The two
// edits prepared here themselves are the computed working step and the new
// input values of a construction (the drag of a free point, a parameter, a
// shared given), which is prepared as the construction's next version.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/geometry/branch.hpp"
#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/geometry/constructor.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::geometry::review {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using json::member;

// A key of "values" that starts with this moves a free point: "@object:P:x" names the x of the
// object whose id is P.
constexpr std::string_view kCoordinatePrefix = "@object:";

// The actions that prepare_bounded lets through only when the payload's mappingConfirmed is the
// boolean true.
bool confirmed_action(std::string_view action) {
  return action == "accept_function_specification" || action == "accept_geometry_construction";
}

// The conclusion is taken from what operations::operation computes, while the payload supplies the
// premises and the rule.
app::Result<Prepared> working_step(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  Fresh made = LUMARO_TRY(fresh(snapshot, payload));
  Document& document = made.document;
  // Room for one more step is checked before the operation runs, so a full document is refused
  // without spending budget on the computation.
  LUMARO_CHECK(step_limit(document, 1, model::AppError("invalid_request", "Use at most 100 Working steps.")));

  // The copy leaves the caller's payload as it was, and the snapshot's notebook id replaces
  // whatever notebookId the payload carried.
  json::Value asked = payload;
  asked["notebookId"] = snapshot.notebook_id;
  json::Value result = LUMARO_TRY(operations::operation(snapshot, asked, budget));

  const json::Value* inputs = member(result, "inputs");
  const json::Value* context_version = inputs != nullptr ? member(*inputs, "contextVersionId") : nullptr;
  // Missing inputs, a missing version id and an id that is not a string all end here, since
  // get<std::string> further down needs a string.
  if (context_version == nullptr || !context_version->is_string())
    return invalid_request("The operation needs its captured context.");

  // The step rests on the one item the payload names; without an item it rests on all members of
  // the named construction.
  std::vector<ItemRef> premises;
  if (const json::Value* item = member(payload, "item")) {
    json::Result<ItemRef> read = json::from_value<ItemRef>(*item);
    if (!read) return invalid_data();
    premises.push_back(std::move(*read));
  } else {
    const Construction* found = LUMARO_TRY(construction(snapshot, payload));
    premises = found->members;
  }

  Step step;
  step.premises = std::move(premises);
  const json::Value* value = member(result, "result");
  step.conclusion = json::Value{{"value", value != nullptr ? *value : json::Value(nullptr)}};
  step.context_version_id = context_version->get<std::string>();
  step.relation = "computes";
  if (const json::Value* operation = member(payload, "operation")) step.rule = *operation;
  step.algebra = json::Value{{"family", "functions-geometry"}, {"inputs", inputs != nullptr ? *inputs : json::Value(nullptr)}};

  // inputs, value and context_version point into result, so the step takes its copies from them
  // before result is moved away here. The document is moved into the prepared change only after
  // file_step has worked on it.
  file_step(snapshot, payload, std::move(step), std::move(result), document, made.prepared);
  made.prepared.document = std::move(document);
  return std::move(made.prepared);
}

// A named input of the construction: a parameter (by id or name) first, then a
// symbol of its shared group.
bool names_parameter(const Construction& construction, std::string_view key) {
  return std::any_of(construction.parameters.begin(), construction.parameters.end(),
                     [&](const Parameter& parameter) { return parameter.id == key || parameter.name == key; });
}

bool names_symbol(const Context& context, std::string_view key) {
  return std::any_of(context.symbols.begin(), context.symbols.end(),
                     [&](const scalar::Symbol& symbol) { return symbol.id == key || symbol.name == key; });
}

// Changes one coordinate in the caller's list of objects, where rest is the key without its
// prefix. A missing object, one not built as a free point, or a coordinate other than x or y is
// refused.
app::Status move_coordinate(std::vector<lumaro::geometry::Object>& objects, std::string_view rest,
                            const json::Value& value, algebra::Budget& budget) {
  // The last colon splits the key, because an object id may hold colons itself: "S:P:x" gives the
  // object "S:P" and the coordinate "x".
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return invalid_request("Choose a free coordinate.");
  const std::string_view object_id = rest.substr(0, colon);
  const std::string_view coordinate = rest.substr(colon + 1);
  const auto object = std::find_if(objects.begin(), objects.end(),
                                   [&](const lumaro::geometry::Object& held) { return held.id == object_id; });
  if (object == objects.end()) return invalid_request("Choose a current object.");
  auto* point = std::get_if<lumaro::geometry::Constructor::FreePoint>(&object->constructor);
  if (point == nullptr) return invalid_request("Only free coordinates can move directly.");
  Expr exact = LUMARO_TRY(operations::exact(value, budget));
  if (coordinate == "x") {
    point->x = std::move(exact);
  } else if (coordinate == "y") {
    point->y = std::move(exact);
  } else {
    return invalid_request("Choose x or y.");
  }
  return {};
}

// Turns new input values into a full construction payload and hands it to construction_prepare, so
// a drag goes through the same preparation as an accepted construction. The construction must be
// listed in the current document, which active checks.
app::Result<Prepared> set_inputs(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  const Construction* found = LUMARO_TRY(active(snapshot, payload));
  const json::Value* values = member(payload, "values");
  if (values == nullptr || !values->is_object()) return invalid_request("Supply the exact input values.");
  // The group comes from the construction's own scope_ref and not from the payload, so symbol keys
  // are looked up in the context the construction was made with.
  const connected::Scope* group =
      LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(found->scope_ref)}}));
  const Context* context = LUMARO_TRY(connected::context_for_scope(snapshot, *group));
  // A local list of objects: moved coordinates are written here and reach the change only through
  // the rewritten payload.
  std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(snapshot, *found));

  std::vector<std::string> keys;
  for (auto entry = values->begin(); entry != values->end(); ++entry) keys.push_back(entry.key());
  // Sorting fixes the order in which keys are handled, and with it the order of the givens and
  // which bad key is refused first.
  std::sort(keys.begin(), keys.end());

  json::Value current = json::Value::object();
  json::Value given = json::Value::array();
  for (const std::string& key : keys) {
    const json::Value& value = (*values)[key];
    // The first match wins: a coordinate key, then a parameter, then a shared symbol. A key that
    // names both a parameter and a symbol therefore changes the parameter, and one unknown key
    // refuses the whole edit.
    if (std::string_view(key).starts_with(kCoordinatePrefix)) {
      LUMARO_CHECK(move_coordinate(objects, std::string_view(key).substr(kCoordinatePrefix.size()), value, budget));
    } else if (names_parameter(*found, key)) {
      current[key] = value;
    } else if (names_symbol(*context, key)) {
      // The key may be the symbol's id or its name although it is stored as symbolId; givens
      // matches that text against both.
      given.push_back(json::Value{{"symbolId", key}, {"value", value}});
    } else {
      return invalid_request("Choose an existing construction input.");
    }
  }

  json::Value rewritten = payload;
  json::Value listed = json::Value::array();
  for (const lumaro::geometry::Object& object : objects) listed.push_back(json::to_value(object));
  rewritten["objects"] = std::move(listed);
  rewritten["currentValues"] = std::move(current);
  // Set only when a shared symbol was given a value, because givens reports even an empty array as
  // a change of the group.
  if (!given.empty()) rewritten["givenValues"] = std::move(given);

  Reviewed reviewed = LUMARO_TRY(construction_prepare(snapshot, rewritten, budget));
  // The selection that came with the prepared construction is dropped, so new input values do not
  // carry one.
  reviewed.prepared.geometry.selection.reset();
  return std::move(reviewed.prepared);
}

// Picks the preparer by action name. The preparers of functions and constructions also return a
// review value, which is left behind here; only the prepared change goes on. An unknown action is
// refused.
app::Result<Prepared> dispatch(std::string_view action, const json::Value& payload, const Snapshot& snapshot,
                               algebra::Budget& budget) {
  if (action == "accept_function_specification")
    return std::move(LUMARO_TRY(function_prepare(snapshot, payload, budget)).prepared);
  if (action == "accept_geometry_construction" || action == "remove_geometry_object")
    return std::move(LUMARO_TRY(construction_prepare(snapshot, payload, budget)).prepared);
  // The callback lets the branch prepare group edits through connected::review::prepare, working
  // on a snapshot that is handed over to it.
  if (action == "branch_geometry_construction") {
    return branch::branch(snapshot, payload, budget,
                          [](std::string_view group_action, const json::Value& request, Snapshot copy) {
                            return connected::review::prepare(group_action, request, std::move(copy));
                          });
  }
  if (action == "set_geometry_inputs") return set_inputs(snapshot, payload, budget);
  if (action == "append_working_step") return working_step(snapshot, payload, budget);
  return invalid_request("This function or construction edit is unavailable.");
}

}  // namespace

// Starts one default budget that preparing, settling and checking then share; a caller that
// already holds a budget uses prepare_bounded.
app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  algebra::Budget budget = algebra::Budget::default_();
  return prepare_bounded(action, arguments, std::move(snapshot), budget);
}

app::Result<Prepared> prepare_bounded(std::string_view action, const json::Value& arguments, Snapshot snapshot,
                                      algebra::Budget& budget) {
  const json::Value* found = member(arguments, "payload");
  const json::Value payload = found != nullptr ? *found : json::Value(nullptr);
  // The key has to be present but may be null: fresh expects null when the snapshot has no
  // document yet. A missing payload has become null above and is refused here too.
  if (!payload.is_object() || payload.empty() || !payload.contains("baseDocumentId"))
    return invalid_request("Capture the document version before applying this edit.");
  if (confirmed_action(action)) {
    const json::Value* confirmed = member(payload, "mappingConfirmed");
    // Only the boolean true counts as confirmation; the string "true" or the number 1 is refused.
    if (confirmed == nullptr || !confirmed->is_boolean() || !confirmed->get<bool>())
      return invalid_request("Confirm the reviewed symbols and object bindings.");
  }

  Prepared prepared = LUMARO_TRY(dispatch(action, payload, snapshot, budget));
  // Settling comes before the limit and the graph check, so both judge the change as it will be
  // returned.
  LUMARO_CHECK(propagate_bounded(snapshot, prepared, budget));
  if (prepared.document && prepared.document->items.size() > kMaxDocumentItems)
    return invalid_request("Use at most 100 active mathematical items.");
  // The change is laid over the snapshot for the check alone; what is returned is the prepared
  // change, not the merged snapshot.
  const Snapshot merged = merge(snapshot, prepared);
  LUMARO_CHECK(check_graph(merged, budget));
  return prepared;
}

}  // namespace lumaro::foundation::geometry::review
