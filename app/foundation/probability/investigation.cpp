/*
 * Answers requests about probability items by combining the shared topic helpers with the
 * probability engine. A request's payload names an item; the item gives a validated specification,
 * its context gives the bindings, and values turns those into the table of input cells that the
 * engine calculates on. Operation runs that chain for one named calculation, while read and
 * question build their answers on the same pieces. The functions keep no state between calls: they
 * work from the snapshot, the payload and a budget. At start-up a namespace-level constant also
 * hands is_probability and operation to the code other topics copy results through.
 */
#include "app/foundation/probability/investigation.hpp"

#include <span>
#include <string>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/probability/common.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/probability/calculate.hpp"
#include "core/probability/inputs.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::probability {
namespace {

namespace engine = ::lumaro::probability;
using json::member;
using model::AppError;

// The request that recomputes one measurement of a saved run.
json::Value measurement_request(const json::Value& measurement, const json::Value& recipe, const json::Value& item) {
  const std::string* kind = json::text_member(measurement, "kind");
  json::Value request = json::Value::object();
  // The recipe's condition goes into the request for either kind, so a run made under a given
  // event is recomputed under that same event. A recipe without one yields null here.
  request["given"] = or_null(recipe, "given");
  request["item"] = item;
  // Only the exact kind "event" asks for an event's probability. A measurement with another kind,
  // or with none, is treated as a variable and asks for its distribution.
  if (kind != nullptr && *kind == "event") {
    request["eventId"] = or_null(measurement, "id");
    request["operation"] = "probability_event";
  } else {
    request["count"] = 0;
    request["operation"] = "probability_distribution";
    request["variableId"] = or_null(measurement, "id");
  }
  return request;
}

}  // namespace

std::unexpected<AppError> refused(std::string message) {
  return std::unexpected(AppError("invalid_request", std::move(message)));
}

const json::Value& or_null(const json::Value& object, std::string_view key) {
  return connected::member_or_null(object, key);
}

app::Result<std::string> canonical(std::string_view text) {
  core::Result<std::string> read = engine::literal(text);
  if (!read) return std::unexpected(model::math_error(std::move(read.error())));
  return std::move(*read);
}

bool is_probability(const Item& item) { return topic::recognises(kTopic, item); }

// Fails in two distinct ways: a payload that cannot be read as a specification gives the topic's
// invalid-data error, while one that reads but breaks the engine's own rules gives the engine's
// error. Callers may therefore take a returned specification as validated.
app::Result<Specification> specification(const Item& item) {
  const json::Value payload = LUMARO_TRY(topic::payload(kTopic, item));
  json::Result<Specification> read = engine::model::read_specification(payload);
  if (!read) return std::unexpected(topic::invalid_data());
  if (core::Result<void> valid = read->validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  return std::move(*read);
}

app::Result<const ProbabilityContext*> context(const Snapshot& snapshot, const Item& item) {
  return topic::locate<ProbabilityContext>(kTopic, std::span<const ProbabilityContext>(snapshot.probability.contexts),
                                           item);
}

app::Result<json::Value> values(const Snapshot& snapshot, const ProbabilityContext& context, algebra::Budget& budget) {
  // The two callbacks let the shared table builder write cells in the engine's notation, one from
  // literal text and one from a rational already computed. Cells are keyed by input_id, the
  // identity the specification uses for its parameters.
  return topic::value_table(
      kTopic, snapshot, context, &InputBinding::input_id, budget,
      [](const std::string& literal) { return engine::cell(engine::parse(literal)); },
      [](const Rational& value) { return engine::cell(value); });
}

// The captured view, its restore and the read model are the shared topic
// pattern's; this topic gives it only its own contexts and notation, so they
// read alike from topic to topic.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload) {
  return topic::capture_item<ProbabilityContext>(kTopic, snapshot, payload, &probability::context);
}

app::Result<Snapshot> restore(const json::Value& view) {
  return topic::restore_contexts<ProbabilityContext>(view, [](Snapshot& snapshot) -> std::vector<ProbabilityContext>& { return snapshot.probability.contexts; });
}

app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& payload) {
  return topic::read_item<ProbabilityContext, Specification>(
      kTopic, snapshot, payload, &probability::context, &specification, &values,
      [](const Specification& spec, const ProbabilityContext&, json::Value& shown) {
        shown["notation"] = spec.notation();
        shown["specification"] = engine::model::to_value(spec);
      });
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  // The steps run in a fixed order because the first failure is the one reported: item, gate,
  // specification, context, values, context id, then operation name. The budget is charged from
  // resolving the inputs onwards and the same one pays for the calculation and the final check.
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  LUMARO_CHECK(topic::gate(kTopic, *item));
  const Specification spec = LUMARO_TRY(specification(*item));
  const ProbabilityContext* found = LUMARO_TRY(probability::context(snapshot, *item));
  const json::Value table = LUMARO_TRY(values(snapshot, *found, budget));
  LUMARO_CHECK(topic::context_id(kTopic, payload, found->id));
  const std::string name(LUMARO_TRY(value(payload, "operation")));

  const json::Value context_value = found->to_value();
  // The fingerprint covers the context and the payload. It is given to paged_request before the
  // calculation and stamped into the result's cursor after it, so both must use this same value
  // for a later page to match its request.
  const std::string print = topic::fingerprint(topic::request_view_document(context_value, payload));
  const json::Value request = LUMARO_TRY(topic::paged_request(kTopic, payload, print));

  core::Result<json::Value> computed = engine::calculate(spec, table, name, request, budget);
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  json::Value result = std::move(*computed);
  topic::stamp_cursor(result, print);
  // Runs after the cursor is stamped, so that the result is checked in the form in which it is
  // returned.
  LUMARO_CHECK(topic::final_check(kTopic, result, budget));
  return topic::operation_answer(kTopic, snapshot, *item, context_value, found->scalar_scope, name, payload,
                                 std::move(result), std::nullopt);
}

const json::Value* saved_run(const Snapshot& snapshot, const json::Value& run_id, const json::Value& item,
                             const json::Value& context_id) {
  // All three must match, so a run of the same id made for another item version or another context
  // is passed over. The pointer refers into the snapshot and lasts only as long as its run list
  // does.
  for (const json::Value& run : snapshot.probability.runs)
    if (json::equal(or_null(run, "id"), run_id) && json::equal(or_null(run, "itemRef"), item) &&
        json::equal(or_null(run, "contextId"), context_id))
      return &run;
  return nullptr;
}

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& payload,
                                  const std::optional<json::Value>& selection) {
  // Without a selection, or with a selection whose kind is not "trial", the shared question code
  // handles the request using this topic's read and operation. Past this branch the selection is
  // known to be present.
  const std::string* kind = selection ? json::text_member(*selection, "kind") : nullptr;
  if (kind == nullptr || *kind != "trial")
    return topic::item_question(kTopic, snapshot, payload, selection, &read, &operation);

  // The read model is built first, so a bad item or context is reported before anything about
  // runs. It also supplies the context id that the run has to match.
  const json::Value model = LUMARO_TRY(read(snapshot, payload));

  const auto no_run = [] { return refused("Choose a run from the captured model."); };
  if (snapshot.probability.runs.empty()) return no_run();
  const json::Value& item = or_null(payload, "item");
  const json::Value* run = saved_run(snapshot, or_null(*selection, "runId"), item, or_null(or_null(model, "context"), "id"));
  if (run == nullptr) return no_run();
  // Only a run marked "pending" is turned away. A run with any other status, or with no status
  // text, goes on.
  if (const std::string* status = json::text_member(*run, "status"); status != nullptr && *status == "pending")
    return refused("Wait for the saved terminal run.");

  json::Value out = LUMARO_TRY(topic::question(kTopic, model, payload, std::nullopt, nullptr));
  out["selectedRun"] = *run;
  const json::Value& recipe = or_null(*run, "recipe");
  const json::Value& measurements = or_null(recipe, "measurements");
  json::Value results = json::Value::array();
  // One budget serves all measurements of the recipe, so their costs add up. The first measurement
  // that fails ends the whole question with its error, and no partial list of results is returned.
  algebra::Budget budget = algebra::Budget::default_();
  // The exact results are computed now from the item's model, beside the stored run, which is
  // returned unchanged. A recipe whose measurements are not an array gives an empty list.
  if (measurements.is_array())
    for (const json::Value& measurement : measurements)
      results.push_back(LUMARO_TRY(operation(snapshot, measurement_request(measurement, recipe, item), budget)));
  out["modelResults"] = std::move(results);
  out["selection"] = *selection;
  return out;
}

json::Value operation_arguments(std::string_view operation) {
  if (operation == "probability_law")
    return json::Value{{"offset", "canonical rank"}, {"count", "0..256"}, {"given", "optional event ID or typed expression"}};
  if (operation == "probability_tree")
    return json::Value{{"path", "primitive path"}, {"prefix", "member array"}, {"given", "optional event"}};
  if (operation == "probability_event")
    return json::Value{{"eventId", "captured event ID"}, {"given", "optional event"}};
  if (operation == "probability_relation")
    return json::Value{{"left", "event ID"}, {"right", "event ID"}, {"given", "optional event"}};
  if (operation == "probability_distribution")
    return json::Value{{"variableId", "captured variable ID"}, {"given", "optional event"}};
  if (operation == "probability_order_groups")
    return json::Value{{"offset", "group rank"}, {"count", "0..64"}, {"given", "optional event"}};
  // Reached for every name not matched above, so a new operation needs its own branch or it will
  // be described by the claim argument.
  return json::Value{{"claim", "typed probability, independence, expectation or variance claim"}};
}


namespace {

// The other topics copy values out of this topic's results.
const topic::LentCalculation kProbabilityCalculation{{topic::Rank::Probability, &is_probability, &operation}};

}  // namespace

}  // namespace lumaro::foundation::probability
