#include "app/foundation/counting/review.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/counting/common.hpp"
#include "app/foundation/prepare.hpp"
#include "app/foundation/topic.hpp"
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
  const json::Value* found = member(object, key);
  return found != nullptr && !found->is_null() ? found : nullptr;
}

json::Value current_document_id(const Snapshot& snapshot) {
  return snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
}

const InputBinding* binding_of(const CountingContext* context, const std::string& parameter) {
  if (context == nullptr) return nullptr;
  for (const InputBinding& b : context->bindings)
    if (b.parameter_id == parameter) return &b;
  return nullptr;
}

bool same_values(const std::vector<json::Value>& a, const std::vector<json::Value>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!json::equal(a[i], b[i])) return false;
  return true;
}

json::Value family() { return json::Value{{"id", std::string(kTopic.family_id)}, {"version", 1}}; }

// ---- the edits ----

app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const json::Value& confirmed = connected::member_or_null(payload, "mappingConfirmed");
  if (!confirmed.is_boolean() || !confirmed.get<bool>())
    return refused("Confirm the names, counting values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  if (proposal.specification.has_duplicate_labels()) {
    const json::Value& distinct = connected::member_or_null(payload, "distinctLabelsConfirmed");
    if (!distinct.is_boolean() || !distinct.get<bool>())
      return refused("Confirm that equal labels represent distinct identities.");
  }
  const Item* replaced = nullptr;
  if (const json::Value* replace = given(payload, "replaceItem"))
    replaced = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
  std::vector<json::Value> sources = LUMARO_TRY(source_refs(snapshot, payload, replaced, prepared));
  const std::string* role = json::text_member(payload, "sourceRole");
  const bool value_role = role != nullptr && *role == "value";
  if (value_role)
    for (InputBinding& b : proposal.context.bindings)
      if (b.binding.local() && !b.copied_from) b.sources = sources;
  prepared.source_checks.push_back(sources);

  Item item;
  item.id = id();
  item.notebook_id = snapshot.notebook_id;
  item.item_id = replaced != nullptr ? replaced->item_id : id();
  if (replaced != nullptr) item.parent_version_id = replaced->id;
  item.authored_text = proposal.text.empty() ? proposal.specification.name : proposal.text;
  if (value_role)
    item.sources = {};
  else if (replaced != nullptr)
    item.sources = sources;
  else if (given(payload, "sourceValue") != nullptr)
    item.sources = {};
  else
    item.sources = sources;
  item.scope_id = proposal.context.scope_id;
  item.meaning = json::Value{{"family", family()}, {"payload", engine::to_value(proposal.specification)}};
  item.context_version_id = proposal.context.id;

  if (replaced != nullptr)
    std::erase_if(document.items, [&](const ItemRef& r) { return r.item_id == replaced->item_id; });
  if (document.items.size() >= topic::MAX_ACTIVE_ITEMS) return refused("Keep at most 100 active mathematical items.");
  document.items.push_back(item.reference());
  prepared.selected_item_id = item.item_id;
  prepared.items.push_back(std::move(item));
  prepared.counting.push_back(std::move(proposal.context));
  return {};
}

app::Status set_parameters(const Snapshot& snapshot, const json::Value& payload, Document& document,
                           Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const auto stale = [] {
    return std::unexpected(AppError("stale_item", "Use the current Counting item and its captured inputs."));
  };
  const ItemRef reference = item->reference();
  if (std::find(document.items.begin(), document.items.end(), reference) == document.items.end()) return stale();
  const std::string* asked = json::text_member(payload, "contextId");
  if (asked == nullptr || *asked != item->context_version_id.value_or("")) return stale();
  CountingContext context = *LUMARO_TRY(counting::context(snapshot, *item));
  const json::Value& parameters = connected::member_or_null(payload, "parameters");
  if (!parameters.is_object()) return refused("Supply explicit local counting values.");
  for (const auto& [name, given_value] : parameters.items()) {
    auto found = std::find_if(context.bindings.begin(), context.bindings.end(),
                              [&](const InputBinding& b) { return b.parameter_id == name; });
    if (found == context.bindings.end()) return refused("Choose a declared named input.");
    if (!found->binding.local()) return refused("Edit a linked value in its shared group.");
    found->sources.clear();
    found->copied_from.reset();
    found->binding = LocalBinding{LUMARO_TRY(local(given_value))};
  }
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.counting);
  return {};
}

// Moves a linked investigation onto a branch of its shared group: the group
// is branched first, and the counting branch is added on top of that change.
app::Status branch_group(const Snapshot& snapshot, const json::Value& payload, CountingContext& context,
                         Document& document, Prepared& prepared) {
  topic::GroupBranch group = LUMARO_TRY(topic::branch_group(snapshot, *context.scalar_scope, payload, "Counting branch"));
  for (InputBinding& bound : context.bindings)
    if (auto* scalar = std::get_if<ScalarBinding>(&bound.binding)) scalar->symbol_id = LUMARO_TRY(group.moved(scalar->symbol_id));
  context.scalar_scope = group.scope;
  document = *group.change.document;
  prepared = std::move(group.change);
  return {};
}

app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const ItemRef reference = item->reference();
  if (std::find(document.items.begin(), document.items.end(), reference) == document.items.end())
    return refused("Branch the current Counting item.");
  CountingContext context = *LUMARO_TRY(counting::context(snapshot, *item));
  if (context.scalar_scope) LUMARO_CHECK(branch_group(snapshot, payload, context, document, prepared));
  context.parent_id.reset();
  context.id = id();
  context.scope_id = id();
  Item next = *item;
  next.parent_version_id = item->id;
  next.id = id();
  next.item_id = id();
  next.scope_id = context.scope_id;
  next.context_version_id = context.id;
  document.items.push_back(next.reference());
  if (document.items.size() > topic::MAX_ACTIVE_ITEMS) return refused("The branch exceeds the 100-item limit.");
  prepared.selected_item_id = next.item_id;
  prepared.items.push_back(std::move(next));
  prepared.counting.push_back(std::move(context));
  return {};
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  if (document.working_step_ids.size() >= topic::MAX_WORKING_STEPS)
    return refused("Keep at most 100 active Working steps.");
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value evidence = LUMARO_TRY(operation(snapshot, payload, budget));
  const CountingContext* context = LUMARO_TRY(counting::context(snapshot, *item));
  topic::file_working_step(snapshot, payload, *item, context->id, "countingResult", std::move(evidence),
                           &Step::counting, document, prepared);
  return {};
}

}  // namespace

// ---- proposals ----

app::Result<Proposal> proposed(const Snapshot& snapshot, const json::Value& proposal) {
  if (json::write(proposal).size() > *kTopic.max_review_bytes) return std::unexpected(kTopic.review_limit.error());

  json::Result<Specification> read = engine::read_specification(connected::member_or_null(proposal, "specification"));
  if (!read) return std::unexpected(topic::invalid_data());
  Specification spec = std::move(*read);
  if (core::Result<void> valid = spec.validate(); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));

  const CountingContext* replaced = nullptr;
  if (const json::Value* replace = given(proposal, "replaceItem")) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
    if (!is_counting(*item) || !topic::current(snapshot, *item)) return refused("Review the current Counting version.");
    replaced = LUMARO_TRY(counting::context(snapshot, *item));
  }

  std::optional<ScopeRef> scope;
  if (const json::Value* asked = given(proposal, "scopeRef")) {
    json::Result<ScopeRef> ref = json::from_value<ScopeRef>(*asked);
    if (!ref) return std::unexpected(topic::invalid_data());
    const bool listed = snapshot.document && std::find(snapshot.document->algebra_scopes.begin(),
                                                       snapshot.document->algebra_scopes.end(),
                                                       *ref) != snapshot.document->algebra_scopes.end();
    if (!listed) return refused("Select a current shared group.");
    scope = std::move(*ref);
  }

  std::vector<InputBinding> bindings;
  if (const json::Value* listed = member(proposal, "bindings")) {
    if (!listed->is_array()) return std::unexpected(topic::invalid_data());
    json::Result<std::vector<InputBinding>> read_bindings = bindings_from_value(*listed);
    if (!read_bindings) return std::unexpected(topic::invalid_data());
    bindings = std::move(*read_bindings);
  }
  if (bindings.size() != spec.parameters.size()) return refused("Supply exactly one binding for each parameter.");

  std::set<std::string> seen;
  for (InputBinding& b : bindings) {
    const bool declared = std::any_of(spec.parameters.begin(), spec.parameters.end(),
                                      [&](const engine::Parameter& p) { return p.id == b.parameter_id; });
    if (!declared || !seen.insert(b.parameter_id).second) return refused("Choose declared parameter identities.");
    const InputBinding* before = binding_of(replaced, b.parameter_id);
    if (!b.sources.empty() && (before == nullptr || !same_values(before->sources, b.sources)))
      return refused("Source references are captured through the reviewed original.");
    if (b.copied_from &&
        (before == nullptr || !before->copied_from || !json::equal(*before->copied_from, *b.copied_from)))
      return refused("Copy a value through its captured operation.");
    if (const auto* linked = std::get_if<ScalarBinding>(&b.binding)) {
      if (!scope) return refused("Select a shared group for this binding.");
      const connected::Scope* group =
          LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", json::to_value(*scope)}}));
      const Context* scalar = LUMARO_TRY(connected::context_for_scope(snapshot, *group));
      const bool known = std::any_of(scalar->symbols.begin(), scalar->symbols.end(),
                                     [&](const scalar::Symbol& s) { return s.id == linked->symbol_id; });
      if (!known) return refused("Choose a symbol of this shared group.");
    } else if (auto& own = std::get<LocalBinding>(b.binding); own.value) {
      own.value = LUMARO_TRY(canonical(*own.value));
    }
  }

  if (const json::Value* source = given(proposal, "sourceValue")) {
    const std::string copied = LUMARO_TRY(copy_value(snapshot, *source));
    const std::string* receiver = json::text_member(*source, "parameterId");
    auto found = receiver == nullptr ? bindings.end()
                                     : std::find_if(bindings.begin(), bindings.end(), [&](const InputBinding& b) {
                                         return b.parameter_id == *receiver;
                                       });
    if (found == bindings.end()) return refused("Choose the receiving parameter.");
    found->binding = LocalBinding{copied};
    found->sources.clear();
    found->copied_from = json::Value{{"source", *source}, {"value", copied}};
  }

  std::optional<json::Value> origin;
  if (const json::Value* model = given(proposal, "sourceModel")) {
    const json::Value asked{{"item", connected::member_or_null(*model, "item")}};
    const Item* source = LUMARO_TRY(item_for(snapshot, asked));
    const Specification source_spec = LUMARO_TRY(specification(*source));
    const std::string* node = json::text_member(*model, "nodeId");
    if (node == nullptr) return refused("Missing nodeId.");
    const engine::Choice* found = find(source_spec.root, *node);
    if (found == nullptr || !std::holds_alternative<engine::Choice::Draw>(*found))
      return refused("Choose an unconstrained draw to forget its order.");
    json::Value captured = LUMARO_TRY(capture(snapshot, asked));
    json::Value record = json::Value::object();
    record["kind"] = "groupedModel";
    record["source"] = *model;
    record["captured"] = std::move(captured);
    record["mapping"] = json::Value{{"rule", "forgetOrder"}, {"sourceNodeId", *node}, {"version", 1}};
    origin = std::move(record);
  } else if (snapshot.counting.guide_case) {
    origin = *snapshot.counting.guide_case;
  } else if (replaced != nullptr && replaced->copied_from) {
    origin = *replaced->copied_from;
  }

  CountingContext context;
  context.id = id();
  context.notebook_id = snapshot.notebook_id;
  context.scope_id = replaced != nullptr ? replaced->scope_id : id();
  if (replaced != nullptr) context.parent_id = replaced->id;
  context.profile = topic::profile(kTopic);
  context.scalar_scope = scope;
  context.bindings = std::move(bindings);
  context.copied_from = std::move(origin);
  if (context.to_text().size() > *kTopic.max_context_bytes) return std::unexpected(kTopic.context_limit.error());

  const std::string* text = json::text_member(proposal, "text");
  return Proposal{std::move(spec), std::move(context), text != nullptr ? *text : std::string()};
}

const engine::Choice* find(const engine::Choice& node, std::string_view id) {
  if (node.id() == id) return &node;
  if (const auto* constrained = std::get_if<engine::Choice::Constrained>(&node)) return find(*constrained->base, id);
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
  if (replaced != nullptr) return replaced->sources;
  if (given(payload, "sourceValue") || given(payload, "sourceModel") || given(payload, "guideCase"))
    return std::vector<json::Value>();
  const std::string* text = json::text_member(payload, "text");
  return topic::reading_sources(snapshot, payload, text != nullptr ? *text : std::string(),
                                "The original reading changed. Review it again.", prepared);
}

app::Result<std::optional<std::string>> local(const json::Value& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return refused("Use exact counting text.");
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(LUMARO_TRY(canonical(text)));
}

// ---- the review ----

app::Result<json::Value> review(const Snapshot& snapshot, const json::Value& proposal) {
  const json::Value current = current_document_id(snapshot);
  if (const json::Value* base = member(proposal, "baseDocumentId"); base != nullptr && !json::equal(*base, current))
    return std::unexpected(AppError("stale_document", "Review the current notebook."));
  Proposal checked = LUMARO_TRY(proposed(snapshot, proposal));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value table = LUMARO_TRY(values(snapshot, checked.context, budget));
  json::Value answer = json::Value::object();
  answer["authoredText"] = checked.text;
  answer["baseDocumentId"] = current;
  answer["baseDraftId"] = snapshot.draft.id;
  answer["context"] = checked.context.to_value();
  answer["notation"] = checked.specification.notation();
  answer["specification"] = engine::to_value(checked.specification);
  answer["values"] = std::move(table);
  return answer;
}

// ---- the edits ----

app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot) {
  const json::Value& payload = payload_of(request);
  if (!json::equal(connected::member_or_null(payload, "baseDocumentId"), current_document_id(snapshot)))
    return std::unexpected(AppError("stale_document", "Review the current document before applying this change."));
  Prepared prepared;
  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  document.id = id();
  document.parent_id = snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  if (snapshot.document) prepared.base_document_id = snapshot.document->id;

  if (action == "accept_counting")
    LUMARO_CHECK(accept(snapshot, payload, document, prepared));
  else if (action == "set_counting_parameters")
    LUMARO_CHECK(set_parameters(snapshot, payload, document, prepared));
  else if (action == "branch_counting")
    LUMARO_CHECK(branch(snapshot, payload, document, prepared));
  else if (action == "append_working_step")
    LUMARO_CHECK(working_step(snapshot, payload, document, prepared));
  else
    return std::unexpected(kTopic.unknown_edit.error());
  prepared.document = std::move(document);
  return prepared;
}

}  // namespace lumaro::foundation::counting
