#include "app/foundation/geometry/guides.hpp"

#include "app/foundation/connected/records.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::guides {
namespace {

using connected::invalid_data;
using connected::invalid_request;

app::Result<CaseEdit> inputs_case(const Snapshot& snapshot, const json::Value& request, const json::Value& inputs,
                                  const json::Value& base) {
  ConstructionRef target;
  if (const json::Value* named = connected::present(request, "constructionRef")) {
    json::Result<ConstructionRef> read = json::from_value<ConstructionRef>(*named);
    if (!read) return invalid_data();
    target = std::move(*read);
  } else {
    const Item* item = LUMARO_TRY(item_for(snapshot, request));
    const std::optional<Measurement> measured = LUMARO_TRY(measurement(*item));
    if (!measured) return invalid_request("Input cases need a linked construction.");
    target = measured->construction_ref;
  }
  return CaseEdit{"set_geometry_inputs",
                  json::Value{{"baseDocumentId", base}, {"constructionRef", json::to_value(target)}, {"values", inputs}}};
}

app::Result<CaseEdit> domain_case(const Snapshot& snapshot, const json::Value& request, const json::Value& domain,
                                  const json::Value& base) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const functions::FunctionSpec spec = LUMARO_TRY(specification(*item));
  json::Value written = json::to_value(spec);
  written["domain"] = domain;
  const ScopeRef scope = LUMARO_TRY(function_scope(*item));
  const std::optional<Measurement> measured = LUMARO_TRY(measurement(*item));
  return CaseEdit{"accept_function_specification",
                  json::Value{{"baseDocumentId", base},
                              {"specification", std::move(written)},
                              {"scopeRef", json::to_value(scope)},
                              {"sourceItem", json::to_value(item->reference())},
                              {"measurement", measured ? measured->to_value() : json::Value(nullptr)},
                              {"mappingConfirmed", true}}};
}

}  // namespace

app::Result<std::optional<CaseEdit>> case_request(const Snapshot& snapshot, const json::Value& request,
                                                  const json::Value& values) {
  if (!values.is_object()) return invalid_request("A case needs explicit proposed values.");
  if (values.empty()) return std::optional<CaseEdit>();
  const std::string key = values.begin().key();
  if (values.size() > 1 || (key != "inputs" && key != "domain" && key != "construction"))
    return invalid_request("Choose one case change: inputs, domain or construction.");
  const json::Value base = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  const json::Value& change = values.begin().value();
  if (key == "inputs") return std::optional<CaseEdit>(LUMARO_TRY(inputs_case(snapshot, request, change, base)));
  if (key == "domain") return std::optional<CaseEdit>(LUMARO_TRY(domain_case(snapshot, request, change, base)));
  if (!change.is_object()) return invalid_request("Supply a construction proposal.");
  json::Value proposal = change;
  proposal["baseDocumentId"] = base;
  proposal["mappingConfirmed"] = true;
  return std::optional<CaseEdit>(CaseEdit{"accept_geometry_construction", std::move(proposal)});
}

}  // namespace lumaro::foundation::geometry::guides
