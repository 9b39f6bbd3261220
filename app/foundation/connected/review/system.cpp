/*
 * Builds the System record for equations and unknowns chosen within one group, and wraps it as a
 * proposal for review. make_system checks the group, the equations, the unknowns and then the
 * version being replaced, and returns at the first failure, so a System is filled in only once the
 * whole request has passed. review_system compares the base document first, then calls make_system
 * and echoes the payload beside the result. Both only read the snapshot.
 */
#include "app/foundation/connected/review/system.hpp"

#include <algorithm>
#include <set>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/review/rules.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::review {

app::Result<System> make_system(const Snapshot& snapshot, const json::Value& payload) {
  const Scope* group = LUMARO_TRY(active_scope(snapshot, payload));
  const std::vector<ItemRef> equations =
      LUMARO_TRY(read(json::from_value<std::vector<ItemRef>>(member_or_null(payload, "equations"))));
  const std::vector<std::string> unknowns =
      LUMARO_TRY(read(json::from_value<std::vector<std::string>>(member_or_null(payload, "unknowns"))));
  if (equations.empty() || equations.size() > kMaxSystemEntries || unknowns.empty() ||
      unknowns.size() > kMaxSystemEntries)
    return invalid_request("Choose one to eight equations and unknowns.");

  std::set<std::string, std::less<>> lines;
  for (const ItemRef& equation : equations) {
    // Repeats are judged by item_id alone, so two versions of one item count as the same equation.
    if (!lines.insert(equation.item_id).second) return invalid_request("Choose each equation once from this group.");
    const Item* item = LUMARO_TRY(member(snapshot, *group, equation));
    const algebra::Meaning read_meaning = LUMARO_TRY(meaning(*item));
    // get_if gives null for a meaning that is not a relation, so the operator is looked at only
    // when there is one; a relation with any operator other than "eq" is refused too.
    const auto* relation = std::get_if<algebra::Meaning::Relation>(&read_meaning);
    if (relation == nullptr || relation->operator_ != "eq")
      return invalid_request("Choose each equation once from this group.");
  }

  const Context* context = LUMARO_TRY(context_for_scope(snapshot, *group));
  std::vector<std::string> ids;
  for (const std::string& unknown : unknowns) {
    // An unknown may be given by id or by name, but ids collects the resolved id. A symbol with id
    // "s1" and name "x" asked for as both "s1" and "x" is therefore caught below as a repeat.
    const auto symbol = std::find_if(context->symbols.begin(), context->symbols.end(),
                                     [&](const scalar::Symbol& s) { return s.id == unknown || s.name == unknown; });
    if (symbol == context->symbols.end()) return invalid_request("Choose a shared scalar unknown.");
    const bool given = std::any_of(context->given_values.begin(), context->given_values.end(), [&](const json::Value& g) {
      const json::Value& named = member_or_null(g, "symbolId");
      return named.is_string() && named.get_ref<const std::string&>() == symbol->id;
    });
    const bool defined = std::any_of(group->bindings.begin(), group->bindings.end(),
                                     [&](const Binding& b) { return b.symbol_id == symbol->id; });
    if (symbol->role != "scalar" || std::find(ids.begin(), ids.end(), symbol->id) != ids.end() || given || defined)
      return invalid_request("Unknowns must be distinct free scalars without supplied values or definitions.");
    ids.push_back(symbol->id);
  }

  const System* replaced = nullptr;
  if (const json::Value* named = present(payload, "system")) {
    const SystemRef reference = LUMARO_TRY(read(json::from_value<SystemRef>(*named)));
    for (const System& candidate : snapshot.connected.systems) {
      // Both ids must match, since versions of one system share a system_id. replaced then points
      // into the snapshot and owns nothing.
      if (candidate.system_id == reference.system_id && candidate.id == reference.version_id) {
        replaced = &candidate;
        break;
      }
    }
    // Being stored in the snapshot is not enough: the document must list this exact reference.
    // Without a document listed is false, so a request that names a system is refused.
    const bool listed = snapshot.document && std::find(snapshot.document->algebra_systems.begin(),
                                                       snapshot.document->algebra_systems.end(),
                                                       reference) != snapshot.document->algebra_systems.end();
    if (replaced == nullptr || !listed) return invalid_request("Choose the current system version.");
  }

  System system;
  system.id = id();
  // A replacement keeps the system_id and takes a fresh version id, with parent_id naming the
  // version it follows. A new system gets two fresh ids and no parent.
  system.system_id = replaced != nullptr ? replaced->system_id : id();
  system.notebook_id = snapshot.notebook_id;
  if (replaced != nullptr) system.parent_id = replaced->id;
  system.scope = group->reference();
  system.equations = equations;
  system.unknowns = std::move(ids);
  return system;
}

app::Result<json::Value> review_system(const Snapshot& snapshot, const json::Value& payload) {
  // A proposal made over another document (an older one, or another
  // notebook's) is refused before it is reviewed, as the other reviews do: its
  // echo would otherwise carry that document past the staleness check.
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  // A payload without the key skips this check. With the key and no document, current is null, so
  // only an explicit null passes.
  if (payload.is_object() && payload.contains("baseDocumentId") && !json::equal(payload["baseDocumentId"], current))
    return refusal("stale_document", "Review the current notebook.");
  const System system = LUMARO_TRY(make_system(snapshot, payload));
  json::Value answer = json::Value::object();
  answer["baseDocumentId"] = current;
  answer["proposal"] = payload;
  answer["system"] = system.to_value();
  return answer;
}

}  // namespace lumaro::foundation::connected::review
