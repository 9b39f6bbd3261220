// The four integer edits: accepting a proposed investigation as a new line
// (or the next version of one), new local values, a branch that starts a new
// line, and a working step that records one operation's result.
#include <algorithm>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/integers/common.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::integers::review {
namespace {

using json::member;
using model::AppError;

// Compares the whole reference, not just the item id, so a version the document has moved on from
// does not count as listed.
bool listed(const Document& document, const Item& item) {
  const ItemRef reference = item.reference();
  return std::find(document.items.begin(), document.items.end(), reference) != document.items.end();
}

json::Value family() { return json::Value{{"id", std::string(kTopic.family_id)}, {"version", 1}}; }

app::Status accept(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const json::Value& confirmed = connected::member_or_null(payload, "mappingConfirmed");
  // A missing, null or non-boolean confirmation is refused just like false, before anything is
  // staged. The type test comes first because get<bool> needs a boolean.
  if (!confirmed.is_boolean() || !confirmed.get<bool>())
    return refused("Confirm the names, integer values and bindings.");
  Proposal proposal = LUMARO_TRY(proposed(snapshot, payload));
  // Stays null when the request has no replaceItem or gives null for it; source_refs and
  // accept_item then see a new line instead of the next version of one.
  const Item* replaced = nullptr;
  if (const json::Value* replace = given(payload, "replaceItem"))
    replaced = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *replace}}));
  std::vector<json::Value> sources = LUMARO_TRY(source_refs(snapshot, payload, replaced, prepared));
  const bool value_role = topic::source_role(payload, "values", proposal.context, sources);
  // The full list is recorded here, before the next step may empty it, so the change still carries
  // the sources to check even when the new item lists none.
  prepared.source_checks.push_back(sources);
  if (value_role || given(payload, "sourceValue") != nullptr) sources.clear();
  // The notation reads the context, so the text has to be ready before the context is moved into
  // accept_item below.
  std::string text = proposal.text.empty() ? proposal.specification.notation(proposal.context) : proposal.text;
  json::Value meaning{{"family", family()}, {"payload", proposal.specification.to_value()}};
  return topic::accept_item(snapshot, replaced, std::move(text), std::move(meaning), std::move(sources),
                            std::move(proposal.context), document, prepared,
                            [](Prepared& change) -> std::vector<IntegerContext>& { return change.integer.contexts; });
}

app::Status set_values(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const std::string* asked = json::text_member(payload, "contextId");
  // The item must be the listed version, and contextId must be text naming the context that
  // version holds. A request made against earlier inputs is therefore refused as stale and cannot
  // overwrite newer values.
  if (!listed(document, *item) || asked == nullptr || *asked != item->context_version_id.value_or(""))
    return std::unexpected(AppError("stale_item", "Use the current Numbers item and its captured inputs."));
  // This is a copy, so the new values leave the snapshot's own context as it was. The integers::
  // prefix is needed because the variable being declared already hides the function of the same
  // name in its initializer.
  IntegerContext context = *LUMARO_TRY(integers::context(snapshot, *item));
  const json::Value& values = connected::member_or_null(payload, "values");
  if (!values.is_object()) return refused("Supply explicit local integer values.");
  LUMARO_CHECK(topic::set_locals(context.bindings, &InputBinding::input_id, values, local));
  // Reached only once set_locals has accepted the values, so a refused value stages no new
  // version.
  topic::continue_versions(*item, std::move(context), std::nullopt, document, prepared, prepared.integer.contexts);
  return {};
}

app::Status branch(const Snapshot& snapshot, const json::Value& payload, Document& document, Prepared& prepared) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  if (!listed(document, *item)) return refused("Branch the current Numbers item.");
  IntegerContext context = *LUMARO_TRY(integers::context(snapshot, *item));
  // The lambda tells the shared code which list of the prepared change holds integer contexts; the
  // branch starts from a copy of the current one.
  return topic::branch_item(snapshot, payload, *item, std::move(context), "Integer branch", document, prepared,
                            [](Prepared& change) -> std::vector<IntegerContext>& { return change.integer.contexts; });
}

app::Status working_step(const Snapshot& snapshot, const json::Value& payload, Document& document,
                         Prepared& prepared) {
  return topic::working_step<IntegerContext>(snapshot, payload, document, prepared, &operation, &integers::context,
                                             "integerResult", &Step::integer);
}

}  // namespace

app::Result<Prepared> prepare(std::string_view action, const json::Value& request, const Snapshot& snapshot) {
  // The handlers share one signature, so a further action needs a function of that shape and a row
  // here.
  return topic::prepare_edit(kTopic, snapshot, payload_of(request), action,
                             {{"accept_integer", &accept},
                              {"set_integer_values", &set_values},
                              {"branch_integer", &branch},
                              {"append_working_step", &working_step}});
}

}  // namespace lumaro::foundation::integers::review
