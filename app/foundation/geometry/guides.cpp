/*
 * Turns one case of a guide into a notebook edit and shows what a stored run would look like after
 * it. case_request picks the edit by the single key of the case values, and its helpers fill in
 * the rest from the snapshot. preview_case rebuilds a snapshot from the run, prepares the edit on
 * it, merges the prepared records and moves the request to the new versions before capturing
 * again. The request has to move before the capture, since the capture resolves whatever versions
 * the request names.
 */
#include "app/foundation/geometry/guides.hpp"

#include <algorithm>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::guides {
namespace {

using connected::invalid_data;
using connected::invalid_request;

app::Result<CaseEdit> inputs_case(const Snapshot& snapshot, const json::Value& request, const json::Value& inputs,
                                  const json::Value& base) {
  ConstructionRef target;
  // A construction named in the request wins. Otherwise the item's measurement supplies it, and an
  // item without a measurement has no construction whose inputs could change.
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
  // Starts from the item's whole specification and replaces the domain alone, so the body goes
  // into the edit as it was. The group and the measurement are carried over for the same reason.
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

// The request pointed at the version the prepared change made of what it names.
app::Status follow_change(const Snapshot& merged, const Prepared& prepared, json::Value& request) {
  if (const json::Value* item = connected::present(request, "item")) {
    const std::string item_id(LUMARO_TRY(value(*item, "itemId")));
    if (!merged.document) return invalid_request("The proposed function is unavailable.");
    // Keeps the item id and takes the version listed in the merged document, so this must run
    // after merge.
    for (const ItemRef& listed : merged.document->items) {
      if (listed.item_id != item_id) continue;
      request["item"] = json::to_value(listed);
      return {};
    }
    return invalid_request("The proposed function is unavailable.");
  }
  const auto& staged = prepared.geometry.constructions;
  if (staged.empty()) return invalid_request("The proposed construction is unavailable.");
  // The last staged construction is the default. With A and B staged, a request naming A gets A,
  // while one with an unknown id or none gets B.
  const Construction* chosen = &staged.back();
  const json::Value* named = connected::present(request, "constructionRef");
  const json::Value* named_id = named != nullptr ? json::member(*named, "constructionId") : nullptr;
  if (named_id != nullptr && named_id->is_string()) {
    for (const Construction& held : staged) {
      if (held.construction_id != named_id->get_ref<const std::string&>()) continue;
      chosen = &held;
      break;
    }
  }
  request["constructionRef"] = json::to_value(chosen->reference());
  return {};
}

}  // namespace

app::Result<json::Value> preview_case(const json::Value& run, const json::Value& values, algebra::Budget& budget) {
  Snapshot snapshot = LUMARO_TRY(operations::restore(run));
  const json::Value* stored = json::member(run, "request");
  json::Value request = stored != nullptr ? *stored : json::Value(nullptr);
  const std::optional<CaseEdit> edit = LUMARO_TRY(case_request(snapshot, request, values));
  if (edit) {
    const Prepared prepared = LUMARO_TRY(
        review::prepare_bounded(edit->action, json::Value{{"payload", edit->payload}}, snapshot, budget));
    if (edit->action == "accept_function_specification") {
      // The request takes the reference of the first function item the change made, so the lookup
      // in follow_change does not rest on the id in the stored request.
      const auto made = std::find_if(prepared.items.begin(), prepared.items.end(),
                                     [](const Item& item) { return is_function(item); });
      if (made == prepared.items.end()) return invalid_request("The function proposal is missing.");
      request["item"] = json::to_value(made->reference());
    }
    snapshot = merge(snapshot, prepared);
    LUMARO_CHECK(follow_change(snapshot, prepared, request));
  }
  json::Value view = LUMARO_TRY(operations::capture(snapshot, request, budget));
  view["values"] = values;
  return view;
}

app::Result<std::optional<CaseEdit>> case_request(const Snapshot& snapshot, const json::Value& request,
                                                  const json::Value& values) {
  if (!values.is_object()) return invalid_request("A case needs explicit proposed values.");
  // No change is a valid case and gives an empty optional. This test must stay ahead of begin()
  // below, which has no key to read in an empty object.
  if (values.empty()) return std::optional<CaseEdit>();
  const std::string key = values.begin().key();
  // Two known keys together are refused as well: {"inputs": ..., "domain": ...} has size 2.
  if (values.size() > 1 || (key != "inputs" && key != "domain" && key != "construction"))
    return invalid_request("Choose one case change: inputs, domain or construction.");
  const json::Value base = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  const json::Value& change = values.begin().value();
  if (key == "inputs") return std::optional<CaseEdit>(LUMARO_TRY(inputs_case(snapshot, request, change, base)));
  if (key == "domain") return std::optional<CaseEdit>(LUMARO_TRY(domain_case(snapshot, request, change, base)));
  if (!change.is_object()) return invalid_request("Supply a construction proposal.");
  // Both members are set on a copy of the proposal, replacing values of the same names in it, so
  // the edit is based on this snapshot's document.
  json::Value proposal = change;
  proposal["baseDocumentId"] = base;
  proposal["mappingConfirmed"] = true;
  return std::optional<CaseEdit>(CaseEdit{"accept_geometry_construction", std::move(proposal)});
}

}  // namespace lumaro::foundation::geometry::guides
