/*
 * Turns a stored sequence item into calculated answers and views. The item's meaning gives the
 * specification and its context gives the parameter values; an operation needs both before it
 * calls the engine, and one budget covers the values and the calculation. The read view reports a
 * bad specification or missing values inside itself, where an operation returns them as errors. A
 * question is built from the read view and, when something is selected, one operation. Nothing is
 * kept between calls, so each entry point looks up the item and context again in the snapshot.
 */
#include "app/foundation/sequences/investigation.hpp"

#include <optional>
#include <span>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/sequences/common.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/sequences/calculate.hpp"
#include "core/sequences/check.hpp"
#include "core/sequences/geometric.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::sequences {
namespace {

namespace engine = ::lumaro::sequences;
using model::AppError;

// The one operation name that operation_on sends to the formula checker; the other names go to the
// engine's calculation.
constexpr std::string_view kFormulaCheck = "check_sequence_formula";

json::Value views() {
  json::Value listed = json::Value::array();
  for (std::string_view view : kTopic.available_views) listed.push_back(std::string(view));
  return listed;
}

// Fills the view's totality when there is no basis for judging it, with the reason as its detail.
json::Value unavailable_totality(const AppError& reason) {
  return json::Value{{"detail", reason.message}, {"outcome", "unavailable"}};
}

}  // namespace

// The edits write this record into an accepted item's meaning. It takes its id from the same
// descriptor that is_sequence uses, which keeps new items recognisable.
json::Value family() { return json::Value{{"id", std::string(kTopic.family_id)}, {"version", 1}}; }
json::Value profile() { return topic::profile(kTopic); }

bool is_sequence(const Item& item) { return topic::recognises(kTopic, item); }

// A payload of the wrong shape is reported as invalid data. One that reads well but breaks the
// engine's rules keeps the engine's own error.
app::Result<Specification> specification(const Item& item) {
  const json::Value payload = LUMARO_TRY(topic::payload(kTopic, item));
  json::Result<Specification> read = engine::specification_from_json(payload);
  if (!read) return std::unexpected(topic::invalid_data());
  if (core::Result<void> valid = read->validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  return std::move(*read);
}

// The result points into the snapshot's contexts, so it must not be used after that list changes
// or the snapshot is gone.
app::Result<const SequenceContext*> context(const Snapshot& snapshot, const Item& item) {
  return topic::locate<SequenceContext>(kTopic, std::span<const SequenceContext>(snapshot.sequence), item);
}

// Builds the table the engine reads, keyed by symbol id. For example, with a local 1/2, a local
// without a value and a link to a symbol worth 3, it holds two entries: 1/2 and 3. An absent value
// is no error here, but a linked value that is not an exact rational is.
app::Result<Values> values(const Snapshot& snapshot, const SequenceContext& context, algebra::Budget& budget) {
  if (!topic::profile_matches(kTopic, context.profile)) return std::unexpected(kTopic.profile_unavailable.error());
  // The group is evaluated once, before the loop, and its values serve all linked parameters. A
  // failure there fails the whole table, even for parameters with local values.
  std::optional<geometry::GroupValues> group;
  if (context.scalar_scope) group = LUMARO_TRY(geometry::scope_values(snapshot, *context.scalar_scope, budget));
  Values table;
  for (const Parameter& parameter : context.parameters) {
    if (const auto* local = std::get_if<LocalBinding>(&parameter.binding)) {
      // If a symbol id occurs twice, the later value replaces the earlier one; a later parameter
      // without a value leaves the earlier one in place.
      if (local->value) table.insert_or_assign(parameter.symbol_id, *local->value);
      continue;
    }
    const auto& linked = std::get<ScalarBinding>(parameter.binding);
    // A link without a group, or to a symbol the group has no value for, counts as a parameter
    // without a value.
    if (!group) continue;
    const auto found = group->find(linked.symbol_id);
    if (found == group->end()) continue;
    const auto* exact = std::get_if<functions::expression::Expr::Rational>(&found->second);
    // The message uses the parameter's name, as the learner knows it, rather than its symbol id.
    if (exact == nullptr)
      return std::unexpected(
          AppError("exact_value_required", parameter.name + " needs an exact rational value for sequence calculation."));
    table.insert_or_assign(parameter.symbol_id, exact->value);
  }
  return table;
}

json::Value values_value(const Values& values) {
  json::Value out = json::Value::object();
  for (const auto& [id, value] : values) out[id] = json::to_value(value);
  return out;
}

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const SequenceContext* found = LUMARO_TRY(sequences::context(snapshot, *item));
  return topic::capture(kTopic, snapshot, *item, found->to_value(), found->scalar_scope);
}

app::Result<Snapshot> restore(const json::Value& view) {
  return topic::restore(view, [](const json::Value& stored, Snapshot& snapshot) -> app::Status {
    // A sequence cannot be calculated without its context, so a view that stores null for it is
    // refused.
    if (stored.is_null()) return std::unexpected(topic::invalid_data());
    json::Result<SequenceContext> read = SequenceContext::from_value(stored);
    if (!read) return std::unexpected(topic::invalid_data());
    // Goes into the list that `context` searches, so the other functions work on a restored
    // snapshot as on a full one.
    snapshot.sequence.push_back(std::move(*read));
    return {};
  });
}

namespace {

// The operation, with the captured view given when the caller has made it
// already (it is the same view `capture` gives), else made here; with the
// length of its compact text, the answer's size check takes that length
// instead of measuring the view again.
app::Result<json::Value> operation_on(const Snapshot& snapshot, const json::Value& arguments, algebra::Budget& budget,
                                      std::optional<topic::CapturedInputs> captured) {
  // The order of these steps decides which failure the caller sees: the item's own diagnostic
  // comes before a bad specification, then a missing context, then the values, and last the
  // operation name.
  const Item* item = LUMARO_TRY(item_for(snapshot, arguments));
  if (item->interpretation_diagnostic) return std::unexpected(*item->interpretation_diagnostic);
  const Specification spec = LUMARO_TRY(specification(*item));
  const SequenceContext* found = LUMARO_TRY(sequences::context(snapshot, *item));
  const Values table = LUMARO_TRY(values(snapshot, *found, budget));
  const std::string name(LUMARO_TRY(value(arguments, "operation")));

  json::Value result = name == kFormulaCheck
                           ? LUMARO_TRY(checked(engine::checking::check_formula(spec, table, arguments, budget)))
                           : LUMARO_TRY(checked(engine::calculate(spec, table, name, arguments, budget)));
  // A charge of zero adds no cost; it asks whether the budget still holds, so that a result
  // reached on a spent budget is returned as an error.
  if (core::Result<void> charged = budget.charge(0); !charged)
    return std::unexpected(model::math_error(std::move(charged.error())));
  return topic::operation_answer(kTopic, snapshot, *item, found->to_value(), found->scalar_scope, name, arguments,
                                 std::move(result), std::move(captured));
}

}  // namespace

// The operation entry points that the other libraries call by this topic's
// name; their work is in operation_on and the shared topic pattern, so they
// read alike in every topic that offers them.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& arguments, algebra::Budget& budget) {
  return operation_on(snapshot, arguments, budget, std::nullopt);
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& arguments, algebra::Budget& budget,
                                   json::Value captured, std::size_t captured_size) {
  return operation_on(snapshot, arguments, budget, topic::CapturedInputs{std::move(captured), captured_size});
}

// Only a failed lookup or capture makes this fail. Other problems are put into the view under
// `capability`, so the page still has something to show.
app::Result<json::Value> read(const Snapshot& snapshot, const json::Value& arguments) {
  const Item* item = LUMARO_TRY(item_for(snapshot, arguments));
  const SequenceContext* found = LUMARO_TRY(sequences::context(snapshot, *item));
  json::Value view = json::Value::object();
  view["item"] = item->to_value();
  view["context"] = found->to_value();

  // Kept as a result instead of returned early. Without a specification the view falls back to the
  // authored text and leaves out values, totality and inputs.
  app::Result<Specification> spec = specification(*item);
  if (!spec) {
    view["notation"] = item->authored_text;
    view["capability"] = json::Value{{"diagnostic", json::to_value(spec.error())}, {"state", "unavailable"}};
    return view;
  }

  // One default budget covers both the parameter values and the totality check below.
  algebra::Budget budget = algebra::Budget::default_();
  std::optional<AppError> status;
  app::Result<Values> table = values(snapshot, *found, budget);
  // Here a failure of the values comes before the item's diagnostic, the reverse of operation_on.
  // With only a diagnostic, the table is still good and its values are shown although the state is
  // unavailable.
  if (!table)
    status = table.error();
  else if (item->interpretation_diagnostic)
    status = *item->interpretation_diagnostic;

  view["specification"] = engine::to_json(*spec);
  view["notation"] = spec->notation();
  view["values"] = table ? values_value(*table) : json::Value::object();
  // An empty status implies that the table was computed, which is what makes reading `*table`
  // valid in the second branch.
  view["totality"] = status ? unavailable_totality(*status) : engine::checking::totality(*spec, *table, budget);
  view["inputs"] = LUMARO_TRY(capture(snapshot, arguments));
  view["dependenciesCurrent"] = topic::current(snapshot, *item);
  json::Value capability = json::Value::object();
  capability["availableViews"] = views();
  capability["diagnostic"] = status ? json::to_value(*status) : json::Value(nullptr);
  capability["state"] = status ? "unavailable" : "ready";
  view["capability"] = std::move(capability);
  return view;
}

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& arguments,
                                  const std::optional<json::Value>& selection) {
  const json::Value view = LUMARO_TRY(read(snapshot, arguments));
  json::Value part = json::Value::object();
  part["interpretationState"] = std::string(kTopic.interpretation_state);
  // A view without a specification lacks some of these members; they appear as null, so the part
  // has the same keys either way.
  for (std::string_view key : {"notation", "specification", "values", "totality", "inputs"})
    part[std::string(key)] = connected::member_or_null(view, key);
  if (!selection) return part;

  const std::string* kind = json::text_member(*selection, "kind");
  const json::Value& item = connected::member_or_null(arguments, "item");
  json::Value request = json::Value::object();
  request["item"] = item;
  // Each selection becomes an ordinary operation request. A term asks for one index, while a range
  // and a prefix both ask for a sum.
  if (kind != nullptr && *kind == "term") {
    request["operation"] = "sequence_term";
    request["index"] = connected::member_or_null(*selection, "index");
  } else if (kind != nullptr && *kind == "range") {
    request["operation"] = "sequence_sum";
    request["from"] = connected::member_or_null(*selection, "from");
    request["count"] = connected::member_or_null(*selection, "count");
  } else if (kind != nullptr && *kind == "prefix") {
    request["operation"] = "sequence_sum";
    // A prefix carries only a count and starts at the specification's first index: with first 0
    // and count 5, the request is from 0, count 5.
    request["from"] = connected::member_or_null(connected::member_or_null(view, "specification"), "first");
    request["count"] = connected::member_or_null(*selection, "count");
  } else {
    // An unknown or missing kind fails the whole question, unlike an operation that fails further
    // down.
    return std::unexpected(AppError("invalid_request", "Choose a sequence term, range or prefix."));
  }
  part["selection"] = *selection;
  // A new budget, so the work done by `read` does not reduce what the selected operation may
  // spend.
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> response = operation(snapshot, request, budget);
  // Only the bare result is kept, as the captured inputs are already in the part. An error becomes
  // an unavailable result, and the rest of the question is still answered.
  part["selectedResult"] = response ? connected::member_or_null(*response, "result")
                                    : json::Value{{"diagnostic", json::to_value(response.error())}, {"state", "unavailable"}};
  return part;
}


namespace {

// The other topics copy values out of this topic's results.
const topic::LentCalculation kSequenceCalculation{{topic::Rank::Sequence, &is_sequence, &operation}};

}  // namespace

}  // namespace lumaro::foundation::sequences
