/*
 * Turns one named algebra edit into a set of prepared records and the next document version. The
 * entry point checks that the command was made against the current document, builds a working
 * document, finds the action by name and hands it an Edit that refers to its own locals. Actions
 * write to the working document and the prepared records, and those that make a new group version
 * end in publish. Limits are tested on the finished document, and only then is it moved into the
 * result, so a failing action returns no partial edit.
 */
#include "app/foundation/connected/review/prepare.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/connected/graph.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/connected/review/branch.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/connected/review/scope.hpp"
#include "app/foundation/connected/review/system.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::review {
namespace {

// One edit in preparation: what it reads and what it builds.
struct Edit {
  const Snapshot& snapshot;
  const json::Value& payload;
  Document& document;
  Prepared& prepared;
};

app::Status accept_scope(Edit& e) {
  if (member_or_null(e.payload, "mappingConfirmed") != json::Value(true))
    return invalid_request("Confirm the shared-symbol mapping before connecting.");
  ScopeProposal proposal = LUMARO_TRY(prepare_scope(e.snapshot, e.payload));
  // The batch id is either overwritten or cleared, so one already in the working document does not
  // survive this edit.
  const json::Value& batch = member_or_null(e.payload, "batchId");
  if (batch.is_string())
    e.document.review_batch_id = batch.get<std::string>();
  else
    e.document.review_batch_id.reset();
  // Matching by item_id puts a new version in the place of the old one, while a new item goes to
  // the end. This comes before the move below, which leaves the proposal's items empty.
  for (const Item& item : proposal.prepared.items) {
    const auto held = std::find_if(e.document.items.begin(), e.document.items.end(),
                                   [&](const ItemRef& r) { return r.item_id == item.item_id; });
    if (held != e.document.items.end())
      *held = item.reference();
    else
      e.document.items.push_back(item.reference());
  }
  std::move(proposal.prepared.items.begin(), proposal.prepared.items.end(), std::back_inserter(e.prepared.items));
  e.prepared.source_checks = std::move(proposal.prepared.source_checks);
  // Set before publish, which copies it into the view state.
  e.prepared.selected_item_id = std::move(proposal.prepared.selected_item_id);
  publish(e.snapshot, e.prepared, e.document, std::move(proposal.scope), std::move(proposal.context));
  return {};
}

// Given values live in the context, so changing them takes a new context version. The group needs
// a new version as well, because it names its context by version id.
app::Status set_context(Edit& e) {
  const Scope* group = LUMARO_TRY(active_scope(e.snapshot, e.payload));
  Scope next = *group;
  next.parent_id = group->id;
  next.id = id();
  const Context* old = LUMARO_TRY(context_for_scope(e.snapshot, *group));
  Context context = *old;
  context.parent_id = old->id;
  context.id = id();
  LUMARO_CHECK(context_givens(context, e.payload));
  next.context_version_id = context.id;

  // The checks see a state containing both new versions, and they run before publish, so a refusal
  // comes before either is entered into the edit.
  const Snapshot working = working_snapshot(e.snapshot, e.prepared, next, context);
  LUMARO_CHECK(validate_context(working, next, context));
  LUMARO_CHECK(graph(working, next));

  for (const json::Value& given : context.given_values) {
    // Values are compared whole, so a changed number or a changed source both count as new. Going
    // from x = 1, y = 2 to x = 1, y = 3 queues only the sources of y.
    const bool kept = std::any_of(old->given_values.begin(), old->given_values.end(),
                                  [&](const json::Value& before) { return json::equal(before, given); });
    if (kept) continue;
    e.prepared.source_checks.push_back(
        LUMARO_TRY(read(json::from_value<std::vector<json::Value>>(member_or_null(given, "sources")))));
  }
  publish(e.snapshot, e.prepared, e.document, std::move(next), std::move(context));
  // publish has just set a view selection; clearing it leaves this edit with none to write.
  e.prepared.connected.selection.reset();
  return {};
}

app::Status accept_system(Edit& e) {
  System system = LUMARO_TRY(make_system(e.snapshot, e.payload));
  // Erasing first keeps one version per system_id. An updated system therefore moves to the end of
  // the list instead of keeping its place.
  std::erase_if(e.document.algebra_systems, [&](const SystemRef& r) { return r.system_id == system.system_id; });
  e.document.algebra_systems.push_back(system.reference());
  // The group gets no new version, so publish is not involved and the view is set here, before the
  // system is moved away.
  e.prepared.connected.selection =
      json::Value{{"scopeId", system.scope.scope_id}, {"systemId", system.system_id}, {"itemId", nullptr}};
  e.prepared.connected.systems.push_back(std::move(system));
  return {};
}

app::Status remove_system(Edit& e) {
  const SystemRef reference = LUMARO_TRY(read(json::from_value<SystemRef>(member_or_null(e.payload, "system"))));
  auto& listed = e.document.algebra_systems;
  // The full reference must match, so one to an older version is refused. Only the list entry
  // goes; no system record is made or deleted.
  if (std::find(listed.begin(), listed.end(), reference) == listed.end())
    return invalid_request("Choose a current system.");
  std::erase(listed, reference);
  return {};
}

app::Status remove_item(Edit& e) {
  const Scope* group = LUMARO_TRY(active_scope(e.snapshot, e.payload));
  const Item* item = LUMARO_TRY(item_for(e.snapshot, e.payload));
  // Called only for its check: an item outside this group stops the edit.
  LUMARO_TRY(member(e.snapshot, *group, item->reference()));
  Scope next = *group;
  next.parent_id = group->id;
  next.id = id();
  std::erase_if(next.members, [&](const ItemRef& r) { return r.item_id == item->item_id; });
  std::erase_if(e.document.items, [&](const ItemRef& r) { return r.item_id == item->item_id; });
  // No context is passed, so the new group version goes on naming the context version it was
  // copied with.
  publish(e.snapshot, e.prepared, e.document, std::move(next), std::nullopt);
  return {};
}

app::Status working_step(Edit& e) {
  const Scope* group = LUMARO_TRY(active_scope(e.snapshot, e.payload));
  json::Value request = e.payload.is_object() ? e.payload : json::Value::object();
  // Without an operation the step checks an identity, and without arguments it passes the
  // payload's conclusion as the argument.
  if (!request.contains("operation")) request["operation"] = json::Value{{"id", "check_identity"}, {"version", 1}};
  if (!request.contains("arguments") || request["arguments"].is_null())
    request["arguments"] = json::Value{{"conclusion", member_or_null(e.payload, "conclusion")}};

  algebra::Budget budget = algebra::Budget::default_();
  json::Value evidence = LUMARO_TRY(operations::operation(e.snapshot, request, budget));
  if (!evidence.is_object()) return invalid_data();

  Step step;
  step.premises = LUMARO_TRY(
      read(json::from_value<std::vector<ItemRef>>(member_or_null(member_or_null(evidence, "inputs"), "closure"))));
  // The key's presence decides, so even a null conclusion is recorded; without the key the
  // operation's own result is used.
  const bool concluded = e.payload.is_object() && e.payload.contains("conclusion");
  step.conclusion = json::Value{
      {"kind", "result"},
      {"value", concluded ? e.payload["conclusion"] : member_or_null(evidence, "result")}};
  step.context_version_id = group->context_version_id;
  const json::Value& relation = member_or_null(e.payload, "relation");
  step.relation = relation.is_string() ? relation.get<std::string>() : "evaluates";
  // Operation and arguments come from the request, not the payload, so the step records the
  // defaults it was run with.
  step.algebra = json::Value{{"scope", json::to_value(group->reference())},
                             {"system", member_or_null(e.payload, "system")},
                             {"inputs", member_or_null(evidence, "inputs")},
                             {"operation", request["operation"]},
                             {"arguments", request["arguments"]}};
  file_step(e.snapshot, e.payload, std::move(step), std::move(evidence), e.document, e.prepared);
  return {};
}

using Action = app::Status (*)(Edit&);

app::Status branch_scope(Edit& e) { return branch(e.snapshot, e.payload, e.prepared, e.document); }

// The size has to equal the number of rows. A larger one would add rows with an empty name and a
// null function, which an empty action name would match.
constexpr std::array<std::pair<std::string_view, Action>, 7> kActions{{
    {"accept_algebra_scope", accept_scope},
    {"branch_algebra_scope", branch_scope},
    {"set_algebra_context", set_context},
    {"accept_algebra_system", accept_system},
    {"remove_algebra_system", remove_system},
    {"remove_math_item", remove_item},
    {"append_working_step", working_step},
}};

}  // namespace

app::Result<Prepared> prepare(std::string_view action, const json::Value& command, Snapshot snapshot) {
  const json::Value& payload = payload_of(command);
  Prepared prepared;
  if (snapshot.document) prepared.base_document_id = snapshot.document->id;

  // Without a document the expected id is null, so a first edit passes only while there is still
  // no document. A command based on d7 is refused once d8 is current.
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  if (!json::equal(member_or_null(payload, "baseDocumentId"), current))
    return refusal("stale_document", "The document changed. Reopen this review.");

  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  // The order matters: with the new id assigned first, the document would name itself as its
  // parent.
  document.parent_id = document.id;
  document.id = id();

  const auto found = std::find_if(kActions.begin(), kActions.end(), [&](const auto& a) { return a.first == action; });
  if (found == kActions.end()) return invalid_request("Unknown connected algebra edit.");
  Edit edit{snapshot, payload, document, prepared};
  LUMARO_CHECK(found->second(edit));

  // Tested after the action, so a removal can bring a document back within the limits: 100 items
  // pass and 101 do not.
  const model::AppError past_limits("document_limit", "Use at most 100 items, 100 steps, eight groups and eight systems.");
  if (document.items.size() > kMaxDocumentItems || document.algebra_scopes.size() > kMaxDocumentGroups ||
      document.algebra_systems.size() > kMaxDocumentSystems)
    return std::unexpected(past_limits);
  LUMARO_CHECK(step_limit(document, 0, past_limits));
  prepared.document = std::move(document);
  return prepared;
}

}  // namespace lumaro::foundation::connected::review
