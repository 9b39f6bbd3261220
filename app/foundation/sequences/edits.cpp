// The four sequence edits of the mathematical document. Each starts from the
// current document (or the notebook's first one), refuses an edit made
// against another version, and answers new versions only: an accepted item,
// new parameter values, a working step with its result as evidence, or a
// branch that starts an independent sequence.
#include <algorithm>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/sequences/common.hpp"
#include "app/foundation/sequences/review.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::sequences {
namespace {

namespace engine = ::lumaro::sequences;
using json::member;
using model::AppError;

// Picks the sources by precedence: the replaced item's first, then the source function's, and only
// then those of the reading. In the first two cases the text is ignored and nothing is added to
// `prepared`.
app::Result<std::vector<json::Value>> sources_for(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, const Item* source, const std::string& text,
                                                  Prepared& prepared) {
  if (replaced != nullptr) return replaced->sources;
  if (source != nullptr) return source->sources;
  return topic::reading_sources(snapshot, payload, text, "The source draft changed. Review the current reading.",
                                prepared);
}

// Turns a confirmed proposal into an item version and its context. The context comes ready made
// from the proposal; the item takes its scope and context ids from it, so the two must be stored
// together.
app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const json::Value* confirmed = member(payload, "mappingConfirmed");
  // Only a literal true counts as confirmation; a missing member or any other value is refused
  // before the proposal is built.
  if (confirmed == nullptr || !json::equal(*confirmed, json::Value(true)))
    return refused("Confirm the sequence's indices, initial values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  const Item* replaced = nullptr;
  if (const json::Value* replace = given(payload, "replaceItem"))
    replaced = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
  const Item* source = nullptr;
  if (const json::Value* function = given(payload, "sourceFunction"))
    source = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *function}}));
  std::vector<json::Value> sources =
      LUMARO_TRY(sources_for(snapshot, payload, replaced, source, proposal.text, prepared));
  // The evidence record takes its id from the conversion itself, so the specification's conversion
  // and the stored domain check refer to each other by that id.
  if (const std::optional<json::Value>& conversion = proposal.specification.conversion) {
    json::Value evidence = json::Value::object();
    evidence["conversion"] = *conversion;
    evidence["id"] = connected::member_or_null(*conversion, "domainCheckEvidenceId");
    evidence["kind"] = "sequenceFunctionDomainCheck";
    evidence["notebookId"] = snapshot.notebook_id;
    prepared.evidence.push_back(std::move(evidence));
  }
  // This must copy the sources, since the item takes the original list by move further down.
  prepared.source_checks.push_back(sources);

  Item item;
  item.id = id();
  item.notebook_id = snapshot.notebook_id;
  // A replacement keeps the item id and gets a fresh version id, so it stays the same item with a
  // new version; otherwise both ids are new.
  item.item_id = replaced != nullptr ? replaced->item_id : id();
  if (replaced != nullptr) item.parent_version_id = replaced->id;
  item.authored_text = proposal.text.empty() ? proposal.specification.notation() : proposal.text;
  item.sources = std::move(sources);
  item.scope_id = proposal.context.scope_id;
  item.context_version_id = proposal.context.id;
  item.meaning = json::Value{{"family", family()}, {"payload", engine::to_json(proposal.specification)}};

  // The old reference goes before the limit is checked. With 100 active items a replacement drops
  // to 99 and passes, while an additional item is refused.
  if (replaced != nullptr)
    std::erase_if(document.items, [&](const ItemRef& r) { return r.item_id == replaced->item_id; });
  if (document.items.size() >= topic::MAX_ACTIVE_ITEMS) return refused("Keep at most 100 active mathematical items.");
  document.items.push_back(item.reference());
  prepared.selected_item_id = item.item_id;
  prepared.items.push_back(std::move(item));
  prepared.sequence.contexts.push_back(std::move(proposal.context));
  return {};
}

// Gives new values to local parameters, working on a copy of the context so that the snapshot's
// version stays as it was. Parameters not named in `values` keep their bindings.
app::Status set_parameters(const Snapshot& snapshot, const json::Value& payload, Document& document,
                           Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const auto stale = [] {
    return std::unexpected(AppError("stale_item", "Use the current sequence and its captured parameters."));
  };
  // The item is looked up in the snapshot, so being found does not make it current; the document
  // must also hold this exact reference.
  if (std::find(document.items.begin(), document.items.end(), item->reference()) == document.items.end())
    return stale();
  const std::string* asked = json::text_member(payload, "contextId");
  if (asked == nullptr || *asked != item->context_version_id.value_or("")) return stale();
  // The qualified name is needed: inside its own initializer, a plain `context` would already mean
  // the new variable, not the lookup function.
  SequenceContext context = *LUMARO_TRY(sequences::context(snapshot, *item));
  const json::Value* given_values = member(payload, "values");
  if (given_values == nullptr || !given_values->is_object()) return refused("Supply explicit local parameter values.");
  // Keys are symbol ids, not the names the learner sees. One bad key or value ends the edit before
  // any new version is made.
  for (const auto& [key, supplied] : given_values->items()) {
    auto found = std::find_if(context.parameters.begin(), context.parameters.end(),
                              [&](const Parameter& p) { return p.symbol_id == key; });
    if (found == context.parameters.end()) return refused("Choose a declared sequence parameter.");
    if (!found->binding.local()) return refused("Edit a linked value in its shared group.");
    found->binding = LocalBinding{LUMARO_TRY(rational(supplied))};
  }
  // No new id or parent is set here; the shared helper receives the edited context along with the
  // document and the list for new contexts.
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.sequence.contexts);
  return {};
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  // The shared step supplies the flow and this call the sequence's own parts. `operation` is
  // overloaded, so the parameter type it is passed to selects the version.
  return topic::working_step<SequenceContext>(snapshot, payload, document, prepared, &operation, &sequences::context,
                                              "sequenceResult", &Step::sequence);
}

// Moves the copy's scalar bindings onto the branched group, each following
// its symbol by name, and hands back the group branch's change, on which the
// sequence branch is built.
app::Status branch_group(const Snapshot& snapshot, const json::Value& payload, const ScopeRef& linked,
                         SequenceContext& copy, Document& document, Prepared& prepared) {
  topic::GroupBranch group = LUMARO_TRY(topic::branch_group(snapshot, linked, payload, "Sequence branch"));
  // Local bindings need no change, as they hold their own values. If a symbol cannot be moved, the
  // function returns before the document or `prepared` has been touched.
  for (Parameter& parameter : copy.parameters)
    if (auto* bound = std::get_if<ScalarBinding>(&parameter.binding))
      bound->symbol_id = LUMARO_TRY(group.moved(bound->symbol_id));
  copy.scalar_scope = group.scope;
  // The document is copied out before the change that holds it is moved. Both assignments replace
  // what the caller had, so this function has to run before the caller adds its own item and
  // context.
  document = *group.change.document;
  prepared = std::move(group.change);
  return {};
}

// Copies the item under new item, scope and context ids. A linked sequence gets its group branched
// first; one without a scalar scope skips that step and keeps its local values.
app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  SequenceContext context = *LUMARO_TRY(sequences::context(snapshot, *item));
  Item copy = *item;
  if (context.scalar_scope) {
    // Taken by value, because branch_group also writes the new group's scope into this same
    // context.
    const ScopeRef linked = *context.scalar_scope;
    LUMARO_CHECK(branch_group(snapshot, payload, linked, context, document, prepared));
  }
  // The copied context starts a line of its own with no parent, while the item still names the
  // version it was branched from.
  context.parent_id.reset();
  context.id = id();
  context.scope_id = id();
  copy.parent_version_id = item->id;
  copy.id = id();
  copy.item_id = id();
  copy.scope_id = context.scope_id;
  copy.context_version_id = context.id;
  document.items.push_back(copy.reference());
  // Counted after the reference is added, on the document the group branch may have replaced.
  // Going from 99 to 100 passes; going from 100 to 101 is refused.
  if (document.items.size() > topic::MAX_ACTIVE_ITEMS) return refused("The branch exceeds the 100-item limit.");
  prepared.selected_item_id = copy.item_id;
  prepared.items.push_back(std::move(copy));
  prepared.sequence.contexts.push_back(std::move(context));
  return {};
}

}  // namespace

app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot) {
  // The action name selects a handler from this table, so a further edit needs a row here and a
  // function with the same four parameters.
  return topic::prepare_edit(kTopic, snapshot, payload_of(arguments), action,
                             {{"accept_sequence", &accept},
                              {"set_sequence_parameters", &set_parameters},
                              {"append_working_step", &working_step},
                              {"branch_sequence", &branch}});
}

}  // namespace lumaro::foundation::sequences
