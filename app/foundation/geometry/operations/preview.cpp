/*
 * Computes what a construction would look like with proposed input values, and gathers the context
 * for a question about one. `preview` first makes sure that the gesture still starts from the
 * current document and construction, then stages the edit, merges it over the snapshot and
 * evaluates the staged construction. From the merge on, lookups must go to the merged snapshot,
 * because the original lacks the staged versions. `linked_function` adds the value and, when
 * needed, the graph of a function measured on that construction.
 */
#include "app/foundation/geometry/operations/preview.hpp"

#include <algorithm>
#include <utility>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/curves.hpp"
#include "app/foundation/geometry/operations/evaluation.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/sampling.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using connected::member_or_null;
using json::member;

// Compares the whole reference, so a version of the same construction that the document no longer
// lists is not found. Without a document nothing is listed.
bool lists(const Snapshot& snapshot, const ConstructionRef& reference) {
  if (!snapshot.document) return false;
  const auto& listed = snapshot.document->constructions;
  return std::find(listed.begin(), listed.end(), reference) != listed.end();
}

// Only the function's own parameter moves: its graph stays as it was.
bool moves_only(const json::Value& values, std::string_view parameter_id) {
  // Values that are no object count as moving more than the parameter, which leads to a fresh
  // graph. An empty object counts as moving nothing else, so no graph is drawn.
  if (!values.is_object()) return false;
  for (auto entry = values.begin(); entry != values.end(); ++entry)
    if (entry.key() != parameter_id) return false;
  return true;
}

// Both members start as null. A null `plot` beside a filled `probe` means that the graph was not
// sampled again.
struct Linked {
  json::Value probe;
  json::Value plot;
};

// Most early exits return two nulls, because a preview without a linked measured function is
// normal: no item id, no function or measurement, or no current value for its parameter. An id
// that the merged document does not list is refused instead.
app::Result<Linked> linked_function(const Snapshot& merged, const Construction& proposed, const json::Value& payload,
                                    algebra::Budget& budget) {
  Linked linked{json::Value(nullptr), json::Value(nullptr)};
  const json::Value* function_item = member(payload, "functionItem");
  const json::Value* item_id = function_item != nullptr ? member(*function_item, "itemId") : nullptr;
  if (item_id == nullptr || !item_id->is_string()) return linked;

  const std::vector<ItemRef> none;
  // `none` gives the reference something to bind to when there is no document, so the search below
  // then finds nothing.
  const std::vector<ItemRef>& listed = merged.document ? merged.document->items : none;
  const auto reference = std::find_if(listed.begin(), listed.end(), [&](const ItemRef& held) {
    return held.item_id == item_id->get_ref<const std::string&>();
  });
  if (reference == listed.end()) return invalid_request("Choose the linked function.");
  const Item* item = LUMARO_TRY(item_for(merged, json::Value{{"item", json::to_value(*reference)}}));
  const std::optional<Measurement> measured = LUMARO_TRY(measurement(*item));
  if (!is_function(*item) || !measured) return linked;
  const auto current = proposed.current_values.find(measured->parameter_id);
  if (current == proposed.current_values.end() || !current->second) return linked;

  const ResolvedFunction resolved = LUMARO_TRY(resolved_function(merged, *item, budget));
  linked.probe = LUMARO_TRY(value_result(resolved.specification, *current->second, resolved.environment, budget));
  // Sampling is left out when the graph cannot have changed. With parameter "t", the values {"t":
  // 2} give a probe alone, while {"t": 2, "a": 1} also sample the plot, and then the payload must
  // carry its bounds.
  if (!moves_only(member_or_null(payload, "values"), measured->parameter_id)) {
    const std::array<double, 4> view = LUMARO_TRY(bounds(payload));
    const functions::sampling::Plot plot = LUMARO_TRY(engine(functions::sampling::sample(
        resolved.specification, resolved.environment, functions::sampling::View{view[0], view[1], view[2], view[3]},
        budget)));
    linked.plot = json::to_value(plot);
  }
  return linked;
}

}  // namespace

app::Result<json::Value> preview(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  const json::Value* base = member(payload, "baseDocumentId");
  if (base == nullptr) return invalid_request("Capture the preview's document version.");
  // Without a document the current id is null, so a base of null matches and any other base is
  // stale.
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  if (!json::equal(*base, current))
    return std::unexpected(model::AppError("stale_document", "The document changed during this gesture."));
  const Construction* found = LUMARO_TRY(construction(snapshot, payload));
  const ConstructionRef started = found->reference();
  // Finding the construction is not enough: the lookup may give a loaded version that the document
  // has since replaced, and an edit must start from the listed one.
  if (!lists(snapshot, started))
    return std::unexpected(model::AppError("stale_construction", "Preview the current construction."));

  // A missing "values" goes into the edit as null, which leaves the judgement to the preparation.
  const json::Value* values = member(payload, "values");
  const json::Value edit{{"payload",
                          {{"baseDocumentId", *base},
                           {"constructionRef", json::to_value(started)},
                           {"values", values != nullptr ? *values : json::Value(nullptr)}}}};
  const Prepared prepared = LUMARO_TRY(review::prepare_bounded("set_geometry_inputs", edit, snapshot, budget));
  const Snapshot merged = merge(snapshot, prepared);
  // Matched by construction id and not by the whole reference, because the staged version differs
  // from the one the gesture started from.
  const auto proposed = std::find_if(
      prepared.geometry.constructions.begin(), prepared.geometry.constructions.end(),
      [&](const Construction& staged) { return staged.construction_id == started.construction_id; });
  if (proposed == prepared.geometry.constructions.end())
    return invalid_request("The proposed construction is unavailable.");

  const std::vector<lumaro::geometry::Object> objects = LUMARO_TRY(geometry::objects(merged, *proposed));
  const GroupValues inputs = LUMARO_TRY(geometry::values(merged, *proposed, budget));
  const FunctionTable functions = LUMARO_TRY(functions_for(merged, *proposed, budget));
  const ConstructionEvaluation evaluated = LUMARO_TRY(construction_evaluation(objects, inputs, functions, budget));
  Linked linked = LUMARO_TRY(linked_function(merged, *proposed, payload, budget));

  json::Value answer = json::Value::object();
  const json::Value* generation = member(payload, "generation");
  answer["generation"] = generation != nullptr ? *generation : json::Value(nullptr);
  answer["baseDocumentId"] = *base;
  answer["constructionRef"] = json::to_value(started);
  answer["evaluation"] = LUMARO_TRY(tag_evaluation(evaluated.results, evaluated.approximate));
  answer["rendering"] = LUMARO_TRY(rendering(evaluated.results));
  answer["curves"] = LUMARO_TRY(curves(merged, *proposed, payload, budget));
  answer["probe"] = std::move(linked.probe);
  answer["plot"] = std::move(linked.plot);
  answer["preview"] = true;
  return checked(std::move(answer));
}

// Makes its own default budget, as the caller passes none. The "objectRef" is compared as a whole
// reference with the construction's members; without one the captured view is returned with no
// construction looked up here.
app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload) {
  algebra::Budget budget = algebra::Budget::default_();
  if (const json::Value* object = member(payload, "objectRef")) {
    const Construction* found = LUMARO_TRY(construction(snapshot, payload));
    json::Result<ItemRef> named = json::from_value<ItemRef>(*object);
    if (!named) return invalid_data();
    if (std::find(found->members.begin(), found->members.end(), *named) == found->members.end())
      return invalid_request("Choose an object in this recorded construction.");
  }
  return checked(LUMARO_TRY(capture(snapshot, payload, budget)));
}

}  // namespace lumaro::foundation::geometry::operations
