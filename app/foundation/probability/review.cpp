/*
 * Turns proposed and requested changes to probability items into checked edits, and prepares
 * copies of existing models. A proposal passes through proposed, which both review and accept
 * call, so what the learner previews and what is stored meet the same checks. Prepare sends each
 * edit action to its handler, and the handlers fill a document and a Prepared change while leaving
 * the snapshot as it was. The one piece of shared state is the estimate function lent by
 * LentEstimate, which must be in place before a proposal built from data can be accepted.
 */
#include "app/foundation/probability/review.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "app/foundation/probability/common.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/counting/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/probability/calculate.hpp"
#include "core/probability/copies.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::probability {
namespace {

namespace engine = ::lumaro::probability;
using json::member;
using model::AppError;

// Set while the program starts, and only read afterwards.
Estimate& lent_estimate() {
  // A local static is initialised on first use, so a LentEstimate constructed during another
  // source's static initialisation finds it ready. It stays null until one is constructed, and
  // proposed then answers that the command is unavailable.
  static Estimate estimate = nullptr;
  return estimate;
}

// A member that is there and not null.
const json::Value* given(const json::Value& object, std::string_view key) {
  // An explicit null counts the same as a missing member, so a proposal with "replaceItem" set to
  // null is handled as one that replaces nothing.
  const json::Value* found = member(object, key);
  return found != nullptr && !found->is_null() ? found : nullptr;
}

// Accepts a null context because a proposal for a new item has no earlier one. The result points
// into the context's own bindings, so it must not outlive them.
const InputBinding* binding_of(const ProbabilityContext* context, const std::string& input) {
  if (context == nullptr) return nullptr;
  for (const InputBinding& b : context->bindings)
    if (b.input_id == input) return &b;
  return nullptr;
}

bool listed(const Document& document, const Item& item) {
  // The whole reference is compared, so an item found in the snapshot but no longer listed in the
  // document under that same reference does not count as current.
  const ItemRef reference = item.reference();
  return std::find(document.items.begin(), document.items.end(), reference) != document.items.end();
}

// The values a context resolves to, checked against the model.
app::Result<json::Value> checked_values(const Snapshot& snapshot, const Specification& spec,
                                        const ProbabilityContext& context) {
  // Resolving and validating each get a full default budget, so an expensive set of bindings does
  // not use up what the validation needs.
  algebra::Budget budget = algebra::Budget::default_();
  json::Value table = LUMARO_TRY(values(snapshot, context, budget));
  algebra::Budget check = algebra::Budget::default_();
  if (core::Result<void> valid = engine::validate_values(spec, table, check); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  return table;
}

// ---- the edits ----

app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  // Confirmation must be the JSON boolean true. A missing member, false, or the text "true" is
  // refused before any of the proposal is examined.
  const json::Value& confirmed = or_null(payload, "mappingConfirmed");
  if (!confirmed.is_boolean() || !confirmed.get<bool>())
    return refused("Confirm the names, probability values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  // The JSON form has to be taken before the next call, which moves the proposal, and the
  // specification with it, away.
  json::Value stored = engine::model::to_value(proposal.specification);
  return topic::accept_model(kTopic, snapshot, payload, std::move(proposal), "values", std::move(stored),
                             &source_refs, document, prepared,
                             [](Prepared& change) -> std::vector<ProbabilityContext>& { return change.probability; });
}

app::Status set_inputs(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  // Shared by the two checks below, so an item that is no longer listed and a mismatched context
  // id give the same answer.
  const auto stale = [] {
    return std::unexpected(AppError("stale_item", "Use the current Probability item and its captured inputs."));
  };
  if (!listed(document, *item)) return stale();
  // The request must name the context version that the item points to. Values entered against an
  // earlier context are refused instead of being applied to a newer one.
  const std::string* asked = json::text_member(payload, "contextId");
  if (asked == nullptr || *asked != item->context_version_id.value_or("")) return stale();
  // This is a copy, so the new values are set on it and the snapshot's context stays as it was.
  ProbabilityContext context = *LUMARO_TRY(probability::context(snapshot, *item));
  const json::Value& inputs = or_null(payload, "inputs");
  if (!inputs.is_object()) return refused("Supply explicit local probability values.");
  LUMARO_CHECK(topic::set_locals(context.bindings, &InputBinding::input_id, inputs, local));
  const Specification spec = LUMARO_TRY(specification(*item));
  // The new values are tried against the model before a version is continued. The table itself is
  // dropped, since only success matters here, and a failure leaves the document and the prepared
  // change untouched.
  LUMARO_CHECK(checked_values(snapshot, spec, context));
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.probability);
  return {};
}

app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  if (!listed(document, *item)) return refused("Branch the current Probability item.");
  // Copied out of the snapshot because branch_item takes ownership of the context it is given.
  ProbabilityContext context = *LUMARO_TRY(probability::context(snapshot, *item));
  return topic::branch_item(snapshot, payload, *item, std::move(context), "Probability branch", document, prepared,
                            [](Prepared& change) -> std::vector<ProbabilityContext>& { return change.probability; });
}

// The evidence of a kept trial run: the saved record, unchanged.
app::Result<json::Value> kept_run(const Snapshot& snapshot, const json::Value& payload, const Item& item) {
  // Saved runs hold their item reference as JSON, so the item's reference is converted to the same
  // form before it is compared.
  const json::Value* run =
      saved_run(snapshot, or_null(payload, "runId"), json::to_value(item.reference()), or_null(payload, "contextId"));
  if (run == nullptr) return refused("Choose a saved run from this model and context.");
  if (const std::string* status = json::text_member(*run, "status"); status != nullptr && *status == "pending")
    return refused("Wait for the run to finish before keeping it.");
  json::Value evidence = json::Value::object();
  evidence["profile"] = topic::profile(kTopic);
  // The view of the item is captured along with the run, so the evidence carries the inputs as
  // well as the outcome.
  evidence["inputs"] = LUMARO_TRY(capture(snapshot, payload));
  evidence["result"] = json::Value{{"kind", "trials"}, {"run", *run}};
  evidence["arguments"] = payload;
  return evidence;
}

// The evidence of a working step: a kept trial run, or an operation's answer.
app::Result<json::Value> step_evidence(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  // Keeping a run performs no recalculation and leaves the budget untouched. Everything else,
  // including a payload with no operation name, goes to operation, which reports its own errors.
  if (const std::string* name = json::text_member(payload, "operation"); name != nullptr && *name == "keep_probability_run")
    return kept_run(snapshot, payload, *LUMARO_TRY(item_for(snapshot, payload)));
  return operation(snapshot, payload, budget);
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  return topic::working_step<ProbabilityContext>(snapshot, payload, document, prepared, &step_evidence,
                                                 &probability::context, "probabilityResult", &Step::probability);
}

// One local binding per copied value, in ascending order of the input ids.
json::Value local_bindings(const json::Value& values) {
  json::Value bindings = json::Value::array();
  // For example, an input "p" whose cell holds the value v becomes an entry with inputId "p", a
  // binding of kind "local" with value v, and an empty list of sources. The copy thus keeps the
  // value but not the link it may have come from.
  for (const auto& [name, cell] : values.items()) {
    json::Value binding = json::Value::object();
    binding["kind"] = "local";
    binding["value"] = or_null(cell, "value");
    bindings.push_back(json::Value{{"binding", std::move(binding)}, {"inputId", name}, {"sources", json::Value::array()}});
  }
  return bindings;
}

// The text of an exact rational: lowest terms, "n" or "n/d".
std::string rational_text(const Rational& value) {
  // A denominator of "1" is left out, so two is written "2" while three quarters is written "3/4".
  const std::string denominator = value.denominator();
  return denominator == "1" ? value.numerator() : value.numerator() + "/" + denominator;
}

}  // namespace

// ---- copies ----

app::Result<json::Value> copy(const Snapshot& snapshot, const json::Value& payload) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value result;
  // A counting item has no probability model to copy, so one is built around it: the counting
  // specification becomes the sample space, with no events or variables and a null law. Its
  // parameters are carried over, which lets the counting value table serve the new model as it
  // stands.
  if (counting::is_counting(*item)) {
    const counting::Specification spec = LUMARO_TRY(counting::specification(*item));
    const counting::CountingContext* found = LUMARO_TRY(counting::context(snapshot, *item));
    json::Value table = LUMARO_TRY(counting::values(snapshot, *found, budget));
    const json::Value space = ::lumaro::counting::to_value(spec);
    json::Value model = json::Value::object();
    model["events"] = json::Value::array();
    model["experiment"] = "";
    model["kind"] = "probabilityInvestigation";
    model["law"] = nullptr;
    model["name"] = or_null(space, "name");
    model["parameters"] = or_null(space, "parameters");
    model["space"] = json::Value{{"kind", "counting"}, {"specification", space}};
    model["variables"] = json::Value::array();
    result = json::Value{{"specification", std::move(model)}, {"values", std::move(table)}};
  } else {
    const Specification spec = LUMARO_TRY(specification(*item));
    const ProbabilityContext* found = LUMARO_TRY(probability::context(snapshot, *item));
    const json::Value table = LUMARO_TRY(values(snapshot, *found, budget));
    // Only a probability source needs a mode, so a missing one is refused here but does not stop a
    // counting copy.
    const std::string mode(LUMARO_TRY(value(payload, "mode")));
    core::Result<json::Value> copied =
        engine::copies::copy_model(spec, table, mode, or_null(payload, "given"), id(), budget);
    if (!copied) return std::unexpected(model::math_error(std::move(copied.error())));
    result = std::move(*copied);
  }
  // Both branches leave their table under "values", so from here on the two kinds of copy are
  // finished in the same way.
  const json::Value& table = or_null(result, "values");
  if (!table.is_object()) return refused("Missing copied values.");
  result["bindings"] = local_bindings(table);
  // Records where the copy came from. Members that do not apply are written as null, such as the
  // mapping of a counting copy. A proposal can send such a record back as "sourceModel", where
  // proposed looks up its item again.
  json::Value source = json::Value::object();
  source["given"] = or_null(payload, "given");
  source["item"] = json::to_value(item->reference());
  source["mapping"] = or_null(result, "mapping");
  source["mode"] = or_null(payload, "mode");
  result["sourceModel"] = std::move(source);
  return result;
}

// ---- proposals ----

app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal) {
  // Size is measured on the written JSON and checked first, so an oversized proposal is refused
  // before its model is read. One of exactly the limit passes.
  if (json::write(proposal).size() > *kTopic.max_review_bytes) return std::unexpected(kTopic.review_limit.error());

  json::Result<Specification> read = engine::model::read_specification(or_null(proposal, "specification"));
  if (!read) return std::unexpected(topic::invalid_data());
  Specification spec = std::move(*read);
  if (core::Result<void> valid = spec.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));

  // Stays null when the proposal makes a new item. Otherwise it points at the context being
  // replaced, which the binding checks, the origin and the new context all consult below.
  const ProbabilityContext* replaced = nullptr;
  if (const json::Value* replace = given(proposal, "replaceItem")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
    if (!is_probability(*item) || !topic::current(snapshot, *item))
      return refused("Review the current Probability version.");
    replaced = LUMARO_TRY(probability::context(snapshot, *item));
  }

  const std::optional<ScopeRef> scope = LUMARO_TRY(
      topic::proposed_scope(snapshot, proposal, AppError("invalid_request", "Select a current shared group.")));

  std::vector<InputBinding> bindings = LUMARO_TRY(topic::proposed_bindings<InputBinding>(proposal, &bindings_from_value));
  const std::set<std::string> inputs = spec.input_ids();
  // Equal counts here, with the two tests in the loop, make the bindings match the parameters one
  // to one. With parameters p and q, the bindings p and p pass the count but the second p is
  // refused as already seen, and p and r fail because r is not declared.
  if (bindings.size() != inputs.size()) return refused("Supply exactly one binding for each parameter.");

  std::set<std::string> seen;
  for (InputBinding& b : bindings) {
    if (!inputs.contains(b.input_id) || !seen.insert(b.input_id).second)
      return refused("Choose declared parameter identities.");
    LUMARO_CHECK(topic::check_binding(snapshot, b, binding_of(replaced, b.input_id), scope, &canonical));
  }

  // The copied value is worked out again from the snapshot and handed over with the bindings, so
  // the proposal's own statement of it is not the only evidence.
  if (const json::Value* source = given(proposal, "sourceValue"))
    LUMARO_CHECK(topic::receive_copy(bindings, &InputBinding::input_id, *source, "inputId",
                                     LUMARO_TRY(copy_value(snapshot, *source))));

  std::optional<json::Value> origin;
  // The origin has a fixed precedence: data first, then a source model, then whatever the guide
  // case or the replaced context provides. A proposal with both sources records only the data.
  if (const json::Value* source = given(proposal, "sourceData")) {
    // A model estimated from data is accepted only as the data give it now:
    // the learner edits the independent model after acceptance.
    const Estimate estimate = lent_estimate();
    if (estimate == nullptr) return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
    const json::Value estimated = LUMARO_TRY(estimate(snapshot, *source));
    json::Value written = json::Value::array();
    for (const InputBinding& b : bindings) {
      json::Value one = json::to_value(b);
      // The member is removed from these JSON copies only, so it plays no part in the comparison
      // with the estimate, while the bindings that get stored keep it.
      one.erase("copiedFrom");
      written.push_back(std::move(one));
    }
    // Specification and bindings must both equal the fresh estimate. Changing a single frequency
    // by hand is enough to have the proposal refused while it still claims the data as its source.
    const json::Value* model_spec = member(estimated, "specification");
    const json::Value* model_bindings = member(estimated, "bindings");
    if (model_spec == nullptr || model_bindings == nullptr || !json::equal(json::to_value(spec), *model_spec) ||
        !json::equal(written, *model_bindings))
      return refused(
          "Review the empirical model with its captured exact frequencies; edit the independent model after "
          "acceptance.");
    json::Value record = json::Value::object();
    record["kind"] = "estimatedFromData";
    record["source"] = *source;
    record["captured"] = *member(estimated, "estimatedFrom");
    origin = std::move(record);
  } else if (const json::Value* source = given(proposal, "sourceModel")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", or_null(*source, "item")}}));
    const json::Value asked{{"item", json::to_value(item->reference())}};
    // The source is captured as it is in the snapshot now, through its own topic's capture, so the
    // stored origin does not depend on a view supplied by the proposal.
    json::Value captured = counting::is_counting(*item) ? LUMARO_TRY(counting::capture(snapshot, asked))
                                                        : LUMARO_TRY(capture(snapshot, asked));
    json::Value record = json::Value::object();
    record["kind"] = "copiedModel";
    record["source"] = *source;
    record["captured"] = std::move(captured);
    origin = std::move(record);
  } else {
    origin = topic::kept_origin(snapshot.probability.guide_case, replaced);
  }

  ProbabilityContext context = topic::proposed_context(kTopic, snapshot, replaced, scope);
  context.bindings = std::move(bindings);
  context.copied_from = std::move(origin);
  // Measured only once the bindings and the origin are in place, because the origin can hold a
  // whole captured view and so make up much of the text.
  if (context.to_text().size() > *kTopic.max_context_bytes) return std::unexpected(kTopic.context_limit.error());
  // Last of the checks: the finished context must resolve to values that the model accepts. Review
  // and accept both rely on this having passed.
  LUMARO_CHECK(checked_values(snapshot, spec, context));

  const std::string* text = json::text_member(proposal, "text");
  return Proposal{std::move(spec), std::move(context), text != nullptr ? *text : std::string()};
}

app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared) {
  // Counting's rules, with the one source counting has not: a model estimated
  // from data.
  return topic::accepted_sources(snapshot, payload, replaced, {"sourceValue", "sourceModel", "sourceData", "guideCase"},
                                 prepared);
}

app::Result<std::optional<std::string>> local(const json::Value& value) {
  // Uses the same canonical reader that proposed hands to its binding check, so a value typed into
  // an existing item and one in a proposal follow the same literal rules.
  return topic::local_literal(value, "Use exact probability text.", &canonical);
}

// ---- the review ----

app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal) {
  const json::Value current = LUMARO_TRY(topic::reviewed_base(snapshot, proposal));
  Proposal checked = LUMARO_TRY(proposed(snapshot, proposal));
  algebra::Budget budget = algebra::Budget::default_();
  // Proposed has already resolved these values but does not return the table, so it is built again
  // for the preview and the answer.
  json::Value table = LUMARO_TRY(values(snapshot, checked.context, budget));
  algebra::Budget preview_budget = algebra::Budget::default_();
  // Asks for 256 entries, the largest count that operation_arguments lists for this operation. A
  // preview that cannot be calculated fails the whole review, so the learner is not shown a model
  // without its law.
  core::Result<json::Value> preview = engine::calculate(checked.specification, table, "probability_law",
                                                        json::Value{{"count", 256}}, preview_budget);
  if (!preview) return std::unexpected(model::math_error(std::move(preview.error())));
  // The table is moved into the answer here, which is possible only because the preview has
  // already been calculated from it.
  json::Value answer = topic::review_answer(snapshot, current, checked.text, checked.context.to_value(),
                                           checked.specification.notation(),
                                           engine::model::to_value(checked.specification), std::move(table));
  answer["lawPreview"] = std::move(*preview);
  return answer;
}

// ---- the edits ----

app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot) {
  // The table is the full set of edit actions for this topic, and a new action needs an entry here
  // as well as a handler with the same parameters.
  return topic::prepare_edit(kTopic, snapshot, payload_of(request), action,
                             {{"accept_probability", &accept},
                              {"branch_probability", &branch},
                              {"set_probability_inputs", &set_inputs},
                              {"append_working_step", &working_step}});
}

// ---- propagation and copied values ----

app::Status propagate(const Snapshot& before, Prepared& change) {
  // Needs the snapshot from before the edit as well as the change itself. The message is the one
  // used when the shared group that a probability item depends on has been removed.
  return topic::follow_groups<ProbabilityContext>(before, change, &is_probability, &probability::context,
                                                  change.probability,
                                                  "The probability's shared group was removed. Review its bindings.");
}

// Constructing the object is what lends the function. There is a single slot, so a later
// construction replaces the earlier function.
LentEstimate::LentEstimate(Estimate estimate) { lent_estimate() = estimate; }

app::Result<std::string> copy_value(const Snapshot& snapshot, const json::Value& source) {
  // The picked result may be text or a structured exact number. Text is put into canonical form, a
  // number is written as "n" or "n/d", and a result that is neither is refused as invalid data, so
  // callers receive exact text in each successful case.
  const json::Value picked = LUMARO_TRY(topic::copied_result(snapshot, source));
  if (picked.is_string()) return canonical(picked.get_ref<const std::string&>());
  json::Result<Rational> exact = json::from_value<Rational>(picked);
  if (!exact) return std::unexpected(topic::invalid_data());
  return rational_text(*exact);
}

}  // namespace lumaro::foundation::probability
