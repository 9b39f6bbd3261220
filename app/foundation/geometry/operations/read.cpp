/*
 * Builds what is shown for one function item or one construction. `read` captures the view first
 * and then moves it into the chosen model as "input", all under one default budget, so what the
 * capture spends is no longer there for the model. The two models differ on failure: a function
 * that cannot be resolved still gets a model, while a construction whose objects, values or
 * evaluation fail ends the read.
 */
#include "app/foundation/geometry/operations/read.hpp"

#include <algorithm>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/curves.hpp"
#include "app/foundation/geometry/operations/evaluation.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/properties.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

// Writes each binding under its name; no bindings give an empty object, not null.
json::Value bindings_value(const Bindings& values) {
  json::Value out = json::Value::object();
  for (const auto& [name, value] : values) out[name] = json::to_value(value);
  return out;
}

// Puts in "input" and "item" first, as both outcomes share them, then fills the same remaining
// keys either from the resolved function or from the bare declaration.
app::Result<json::Value> function_model(const Snapshot& snapshot, const json::Value& payload, json::Value input,
                                        algebra::Budget& budget) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  json::Value shown = json::Value::object();
  shown["input"] = std::move(input);
  shown["item"] = item->to_value();
  // The error is kept instead of returned. Whatever stops the resolution, a spent budget included,
  // leads to the "unavailable" model below.
  app::Result<ResolvedFunction> resolved = resolved_function(snapshot, *item, budget);
  if (resolved) {
    // From here a failure does end the read: an analysis that fails on a resolved function is
    // returned as an error.
    const functions::properties::FunctionAnalysis analysis =
        LUMARO_TRY(engine(functions::properties::analyse(resolved->specification, resolved->environment, budget)));
    const ItemRef reference = item->reference();
    shown["analysis"] = json::to_value(analysis);
    shown["capabilities"] = json::Value{{"state", "ready"}};
    // True when the document lists exactly this version of the item; false without a document or
    // when another version has taken its place.
    shown["dependenciesCurrent"] =
        snapshot.document && std::find(snapshot.document->items.begin(), snapshot.document->items.end(), reference) !=
                                 snapshot.document->items.end();
    shown["notation"] = resolved->specification.notation();
    shown["specification"] = json::to_value(resolved->specification);
    shown["value"] = bindings_value(resolved->environment);
    return shown;
  }
  const model::AppError failure = std::move(resolved.error());
  // Read from the item alone, without its scope or measurement, so it can succeed where the
  // resolution failed. If it fails too, the read fails.
  const functions::FunctionSpec declared = LUMARO_TRY(specification(*item));
  const json::Value unavailable{{"detail", failure.message}, {"outcome", "unavailable"}};
  // Properties that carry an outcome share the same record with the failure's message, while the
  // domain and the range, which hold values, are null.
  shown["analysis"] = json::Value{{"codomainInclusion", unavailable}, {"expressionDomain", nullptr},
                                  {"injectivity", unavailable},       {"range", nullptr},
                                  {"rangeStatus", unavailable},       {"totality", unavailable}};
  shown["capabilities"] = json::Value{{"diagnostic", json::to_value(failure)}, {"state", "unavailable"}};
  // Set without asking the document, so an unresolved function is not reported as current even if
  // its version is listed.
  shown["dependenciesCurrent"] = false;
  shown["notation"] = item->authored_text;
  shown["specification"] = json::to_value(declared);
  shown["value"] = json::Value::object();
  return shown;
}

// Each step feeds the next: objects, values and functions give the evaluation, and its results
// give the rendering. The first failure is returned, so no partly filled model leaves this method.
app::Result<json::Value> construction_model(const Snapshot& snapshot, const json::Value& payload, json::Value input,
                                            algebra::Budget& budget) {
  const Construction* found = LUMARO_TRY(construction(snapshot, payload));
  const std::vector<lumaro::geometry::Object> members = LUMARO_TRY(objects(snapshot, *found));
  const GroupValues inputs = LUMARO_TRY(values(snapshot, *found, budget));
  const FunctionTable functions = LUMARO_TRY(functions_for(snapshot, *found, budget));
  const ConstructionEvaluation evaluated = LUMARO_TRY(construction_evaluation(members, inputs, functions, budget));
  json::Value shown = json::Value::object();
  shown["evaluation"] = LUMARO_TRY(tag_evaluation(evaluated.results, evaluated.approximate));
  shown["rendering"] = LUMARO_TRY(rendering(evaluated.results));
  shown["curves"] = LUMARO_TRY(curves(snapshot, *found, payload, budget));
  // Covers the snapshot's graph, not just this construction, and a failure there also fails the
  // read.
  shown["connections"] = LUMARO_TRY(check_graph(snapshot, budget));
  const ConstructionRef reference = found->reference();
  shown["construction"] = found->to_value();
  shown["dependenciesCurrent"] =
      snapshot.document &&
      std::find(snapshot.document->constructions.begin(), snapshot.document->constructions.end(), reference) !=
          snapshot.document->constructions.end();
  shown["input"] = std::move(input);
  json::Value written = json::Value::array();
  for (const lumaro::geometry::Object& object : members) written.push_back(json::to_value(object));
  shown["objects"] = std::move(written);
  shown["values"] = bindings_value(inputs);
  return shown;
}

}  // namespace

// An "item" in the payload wins over a "constructionRef". The finished model passes through
// `checked` before it is returned.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload) {
  algebra::Budget budget = algebra::Budget::default_();
  json::Value input = LUMARO_TRY(capture(snapshot, payload, budget));
  json::Value shown = connected::present(payload, "item") != nullptr
                          ? LUMARO_TRY(function_model(snapshot, payload, std::move(input), budget))
                          : LUMARO_TRY(construction_model(snapshot, payload, std::move(input), budget));
  return checked(std::move(shown));
}

}  // namespace lumaro::foundation::geometry::operations
