// The four integer edits: accepting a proposed investigation as a new line
// (or the next version of one), new local values, a branch that starts a new
// line, and a working step that records one operation's result.
#include <algorithm>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/integers/common.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/prepare.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::integers::review {
namespace {

using json::member;
using model::AppError;

bool listed(const Document& document, const Item& item) {
  const ItemRef reference = item.reference();
  return std::find(document.items.begin(), document.items.end(), reference) != document.items.end();
}

json::Value family() { return json::Value{{"id", std::string(kTopic.family_id)}, {"version", 1}}; }

app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const json::Value& confirmed = connected::member_or_null(payload, "mappingConfirmed");
  if (!confirmed.is_boolean() || !confirmed.get<bool>())
    return refused("Confirm the names, integer values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  const Item* replaced = nullptr;
  if (const json::Value* replace = given(payload, "replaceItem"))
    replaced = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
  std::vector<json::Value> sources = LUMARO_TRY(source_refs(snapshot, payload, replaced, prepared));
  const std::string* role = json::text_member(payload, "sourceRole");
  const bool value_role = role != nullptr && *role == "values";
  if (value_role)
    for (InputBinding& b : proposal.context.bindings)
      if (b.binding.local() && !b.copied_from) b.sources = sources;
  prepared.source_checks.push_back(sources);

  Item item;
  item.id = id();
  item.notebook_id = snapshot.notebook_id;
  item.item_id = replaced != nullptr ? replaced->item_id : id();
  if (replaced != nullptr) item.parent_version_id = replaced->id;
  item.authored_text =
      proposal.text.empty() ? proposal.specification.notation(proposal.context) : proposal.text;
  if (!value_role && given(payload, "sourceValue") == nullptr) item.sources = std::move(sources);
  item.scope_id = proposal.context.scope_id;
  item.meaning = json::Value{{"family", family()}, {"payload", proposal.specification.to_value()}};
  item.context_version_id = proposal.context.id;

  if (replaced != nullptr)
    std::erase_if(document.items, [&](const ItemRef& r) { return r.item_id == replaced->item_id; });
  if (document.items.size() >= topic::MAX_ACTIVE_ITEMS) return refused("Keep at most 100 active mathematical items.");
  document.items.push_back(item.reference());
  prepared.selected_item_id = item.item_id;
  prepared.items.push_back(std::move(item));
  prepared.integer.contexts.push_back(std::move(proposal.context));
  return {};
}

app::Status set_values(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const std::string* asked = json::text_member(payload, "contextId");
  if (!listed(document, *item) || asked == nullptr || *asked != item->context_version_id.value_or(""))
    return std::unexpected(AppError("stale_item", "Use the current Numbers item and its captured inputs."));
  IntegerContext context = *LUMARO_TRY(integers::context(snapshot, *item));
  const json::Value& values = connected::member_or_null(payload, "values");
  if (!values.is_object()) return refused("Supply explicit local integer values.");
  for (const auto& [key, given_value] : values.items()) {
    auto found = std::find_if(context.bindings.begin(), context.bindings.end(),
                              [&](const InputBinding& b) { return b.input_id == key; });
    if (found == context.bindings.end()) return refused("Choose a declared named input.");
    if (!found->binding.local()) return refused("Edit a linked value in its shared group.");
    found->sources.clear();
    found->copied_from.reset();
    found->binding = LocalBinding{LUMARO_TRY(local(given_value))};
  }
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.integer.contexts);
  return {};
}

// A linked investigation moves onto a branch of its shared group: the group
// is branched first, each linked input follows its symbol by name onto the
// branch, and the integer branch is added on top of that change.
app::Status branch_group(const Snapshot& snapshot, const json::Value& payload, IntegerContext& context,
                         Document& document, Prepared& prepared) {
  topic::GroupBranch group = LUMARO_TRY(topic::branch_group(snapshot, *context.scalar_scope, payload, "Integer branch"));
  for (InputBinding& bound : context.bindings)
    if (auto* scalar = std::get_if<ScalarBinding>(&bound.binding)) scalar->symbol_id = LUMARO_TRY(group.moved(scalar->symbol_id));
  context.scalar_scope = group.scope;
  document = *group.change.document;
  prepared = std::move(group.change);
  return {};
}

app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  if (!listed(document, *item)) return refused("Branch the current Numbers item.");
  IntegerContext context = *LUMARO_TRY(integers::context(snapshot, *item));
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
  prepared.integer.contexts.push_back(std::move(context));
  return {};
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  if (document.working_step_ids.size() >= topic::MAX_WORKING_STEPS)
    return refused("Keep at most 100 active Working steps.");
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value evidence = LUMARO_TRY(operation(snapshot, payload, budget));
  const IntegerContext* context = LUMARO_TRY(integers::context(snapshot, *item));
  topic::file_working_step(snapshot, payload, *item, context->id, "integerResult", std::move(evidence),
                           &Step::integer, document, prepared);
  return {};
}

}  // namespace

app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot) {
  const json::Value& payload = payload_of(request);
  Prepared prepared;
  if (snapshot.document) prepared.base_document_id = snapshot.document->id;
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  if (!json::equal(connected::member_or_null(payload, "baseDocumentId"), current))
    return std::unexpected(AppError("stale_document", "Review the current document before applying this change."));
  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  document.parent_id = snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  document.id = id();

  if (action == "accept_integer")
    LUMARO_CHECK(accept(snapshot, payload, document, prepared));
  else if (action == "set_integer_values")
    LUMARO_CHECK(set_values(snapshot, payload, document, prepared));
  else if (action == "branch_integer")
    LUMARO_CHECK(branch(snapshot, payload, document, prepared));
  else if (action == "append_working_step")
    LUMARO_CHECK(working_step(snapshot, payload, document, prepared));
  else
    return std::unexpected(kTopic.unknown_edit.error());
  prepared.document = std::move(document);
  return prepared;
}

}  // namespace lumaro::foundation::integers::review
