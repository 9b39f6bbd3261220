/*
 * Checks counting proposals and turns accepted ones into edits. prepare hands the request to the
 * shared topic code with a table from action names to the four edit functions, which write through
 * the Document and Prepared they are given. proposed is the common gate: review uses it to show a
 * proposal with its values, and accept runs it again before storing, so both apply the same
 * checks. It works on local copies and returns a Proposal only when every check has passed.
 */
#include "app/foundation/counting/review.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/counting/common.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/counting/inputs.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::counting {
namespace {

namespace engine = ::lumaro::counting;
using json::member;
using model::AppError;

// A member that is there and not null.
const json::Value* given(const json::Value& object, std::string_view key) {
  // An explicit null counts as left out, so a proposal with "sourceValue": null is handled like
  // one without the key.
  const json::Value* found = member(object, key);
  return found != nullptr && !found->is_null() ? found : nullptr;
}

const InputBinding* binding_of(const CountingContext* context, const std::string& parameter) {
  // A null context stands for a proposal that replaces nothing; a parameter the old version did
  // not have gives null as well.
  if (context == nullptr) return nullptr;
  for (const InputBinding& b : context->bindings)
    if (b.parameter_id == parameter) return &b;
  return nullptr;
}

// ---- the edits ----

app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  // An absent key reads as null and fails the boolean test, so only a JSON true confirms; 1 or
  // "true" is refused.
  const json::Value& confirmed = connected::member_or_null(payload, "mappingConfirmed");
  if (!confirmed.is_boolean() || !confirmed.get<bool>())
    return refused("Confirm the names, counting values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  // The stored form has to be made before the next call, which moves the proposal away.
  json::Value stored = engine::to_value(proposal.specification);
  return topic::accept_model(kTopic, snapshot, payload, std::move(proposal), "value", std::move(stored), &source_refs,
                             document, prepared,
                             [](Prepared& change) -> std::vector<CountingContext>& { return change.counting; });
}

app::Status set_parameters(const Snapshot& snapshot, const json::Value& payload, Document& document,
                           Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const auto stale = [] {
    return std::unexpected(AppError("stale_item", "Use the current Counting item and its captured inputs."));
  };
  const ItemRef reference = item->reference();
  // The item must be listed in the document in this exact version. Together with the contextId
  // test below, this refuses values that were entered against an older version of the item or its
  // context.
  if (std::find(document.items.begin(), document.items.end(), reference) == document.items.end()) return stale();
  const std::string* asked = json::text_member(payload, "contextId");
  if (asked == nullptr || *asked != item->context_version_id.value_or("")) return stale();
  // This is a copy. The snapshot is const, and set_locals changes the bindings of the copy, which
  // then goes on as a new version.
  CountingContext context = *LUMARO_TRY(counting::context(snapshot, *item));
  const json::Value& parameters = connected::member_or_null(payload, "parameters");
  if (!parameters.is_object()) return refused("Supply explicit local counting values.");
  LUMARO_CHECK(topic::set_locals(context.bindings, &InputBinding::parameter_id, parameters, local));
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.counting);
  return {};
}


app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const ItemRef reference = item->reference();
  // As in set_parameters, the exact version must be listed in the document, but here no contextId
  // is asked for.
  if (std::find(document.items.begin(), document.items.end(), reference) == document.items.end())
    return refused("Branch the current Counting item.");
  CountingContext context = *LUMARO_TRY(counting::context(snapshot, *item));
  return topic::branch_item(snapshot, payload, *item, std::move(context), "Counting branch", document, prepared,
                            [](Prepared& change) -> std::vector<CountingContext>& { return change.counting; });
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  return topic::working_step<CountingContext>(snapshot, payload, document, prepared, &operation, &counting::context,
                                              "countingResult", &Step::counting);
}

}  // namespace

// ---- proposals ----

app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal) {
  // The length of the whole proposal's text is tested before any of it is interpreted, so an
  // oversized one is refused without further work.
  if (json::write(proposal).size() > *kTopic.max_review_bytes) return std::unexpected(kTopic.review_limit.error());

  json::Result<Specification> read = engine::read_specification(connected::member_or_null(proposal, "specification"));
  if (!read) return std::unexpected(topic::invalid_data());
  Specification spec = std::move(*read);
  if (core::Result<void> valid = spec.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));

  // Stays null for a new item. Otherwise it points into the snapshot and supplies the earlier
  // bindings, the kept origin and the basis of the new context further down.
  const CountingContext* replaced = nullptr;
  if (const json::Value* replace = given(proposal, "replaceItem")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
    // The replaced item must be a counting item and still current, so a proposal cannot continue
    // from a version that has been superseded.
    if (!is_counting(*item) || !topic::current(snapshot, *item)) return refused("Review the current Counting version.");
    replaced = LUMARO_TRY(counting::context(snapshot, *item));
  }

  const std::optional<ScopeRef> scope = LUMARO_TRY(
      topic::proposed_scope(snapshot, proposal, AppError("invalid_request", "Select a current shared group.")));

  std::vector<InputBinding> bindings = LUMARO_TRY(topic::proposed_bindings<InputBinding>(proposal, &bindings_from_value));
  // Equal counts here, with declared and distinct ids in the loop below, mean that each parameter
  // has exactly one binding. For parameters n and k, the bindings n and n pass this count, but the
  // second n fails the insert.
  if (bindings.size() != spec.parameters.size()) return refused("Supply exactly one binding for each parameter.");

  std::set<std::string> seen;
  for (InputBinding& b : bindings) {
    const bool declared = std::any_of(spec.parameters.begin(), spec.parameters.end(),
                                      [&](const engine::Parameter& p) { return p.id == b.parameter_id; });
    if (!declared || !seen.insert(b.parameter_id).second) return refused("Choose declared parameter identities.");
    // The earlier binding of the same parameter is passed along, or null when there is none, so
    // the check can see what is being changed.
    LUMARO_CHECK(topic::check_binding(snapshot, b, binding_of(replaced, b.parameter_id), scope, &canonical));
  }

  // The value to copy is worked out again from its source in the snapshot. This comes after the
  // bindings are checked and before they are moved into the context.
  if (const json::Value* source = given(proposal, "sourceValue"))
    LUMARO_CHECK(topic::receive_copy(bindings, &InputBinding::parameter_id, *source, "parameterId",
                                     LUMARO_TRY(copy_value(snapshot, *source))));

  std::optional<json::Value> origin;
  if (const json::Value* model = given(proposal, "sourceModel")) {
    // The same request names the item for the lookup and for capture, so the captured view belongs
    // to the item whose draw is checked here.
    const json::Value asked{{"item", connected::member_or_null(*model, "item")}};
    const Item* source = LUMARO_TRY(item_for(snapshot, asked));
    const Specification source_spec = LUMARO_TRY(specification(*source));
    const std::string* node = json::text_member(*model, "nodeId");
    if (node == nullptr) return refused("Missing nodeId.");
    const engine::Choice* found = find(source_spec.root, *node);
    // The node with this id must itself be a draw; a product, a union or a constraint under that
    // id is refused.
    if (found == nullptr || !std::holds_alternative<engine::Choice::Draw>(*found))
      return refused("Choose an unconstrained draw to forget its order.");
    json::Value captured = LUMARO_TRY(capture(snapshot, asked));
    json::Value record = json::Value::object();
    record["kind"] = "groupedModel";
    record["source"] = *model;
    record["captured"] = std::move(captured);
    // The origin keeps the source as given, its captured view and the rule applied. For nodeId
    // "d1" the mapping is rule "forgetOrder", sourceNodeId "d1", version 1.
    record["mapping"] = json::Value{{"rule", "forgetOrder"}, {"sourceNodeId", *node}, {"version", 1}};
    origin = std::move(record);
  } else {
    origin = topic::kept_origin(snapshot.counting.guide_case, replaced);
  }

  CountingContext context = topic::proposed_context(kTopic, snapshot, replaced, scope);
  context.bindings = std::move(bindings);
  context.copied_from = std::move(origin);
  // Measured only after the bindings and the origin are in place, because a captured view can make
  // up much of the text.
  if (context.to_text().size() > *kTopic.max_context_bytes) return std::unexpected(kTopic.context_limit.error());

  const std::string* text = json::text_member(proposal, "text");
  return Proposal{std::move(spec), std::move(context), text != nullptr ? *text : std::string()};
}

// Searches depth first, testing a node before its children, and returns the first match. The
// pointer leads into the given tree, so the caller must keep that tree alive while using it.
const engine::Choice* find(const engine::Choice& node, std::string_view id) {
  if (node.id() == id) return &node;
  if (const auto* constrained = std::get_if<engine::Choice::Constrained>(&node)) return find(*constrained->base, id);
  // Products and tagged unions both hold a list of parts, so one loop serves them. For the
  // remaining kinds parts stays null, and the search ends there with null.
  const std::vector<engine::Part>* parts = nullptr;
  if (const auto* product = std::get_if<engine::Choice::Product>(&node)) parts = &product->parts;
  if (const auto* a_union = std::get_if<engine::Choice::TaggedUnion>(&node)) parts = &a_union->alternatives;
  if (parts != nullptr)
    for (const engine::Part& part : *parts)
      if (const engine::Choice* found = find(part.choice, id)) return found;
  return nullptr;
}

app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared) {
  // These are the payload members that may name a source. proposed reads the first two itself, but
  // not guideCase.
  return topic::accepted_sources(snapshot, payload, replaced, {"sourceValue", "sourceModel", "guideCase"}, prepared);
}

app::Result<std::optional<std::string>> local(const json::Value& value) {
  return topic::local_literal(value, "Use exact counting text.", &canonical);
}

// ---- the review ----

app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal) {
  const json::Value current = LUMARO_TRY(topic::reviewed_base(snapshot, proposal));
  Proposal checked = LUMARO_TRY(proposed(snapshot, proposal));
  // The review takes a fresh default budget, so working out the values here is not charged to a
  // caller.
  algebra::Budget budget = algebra::Budget::default_();
  json::Value table = LUMARO_TRY(values(snapshot, checked.context, budget));
  return topic::review_answer(snapshot, current, checked.text, checked.context.to_value(),
                              checked.specification.notation(), engine::to_value(checked.specification),
                              std::move(table));
}

// ---- the edits ----

app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot) {
  // The names on the left are the actions a request may ask for; a new edit needs an entry here as
  // well as its function.
  return topic::prepare_edit(kTopic, snapshot, payload_of(request), action,
                             {{"accept_counting", &accept},
                              {"set_counting_parameters", &set_parameters},
                              {"branch_counting", &branch},
                              {"append_working_step", &working_step}});
}

}  // namespace lumaro::foundation::counting
