/*
 * Translates references from a source group to its branch, and turns stored items into line
 * inputs. The branch functions look each entry up in a map from source ids to branch ids; for
 * members, the mapped itemId must then be found among the branch's members to obtain the full
 * reference. raw_inputs produces the records that the group preparation reads as lines. The
 * functions only read their arguments and return new lists.
 */
#include "app/foundation/connected/review/steps.hpp"

#include <utility>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/versions.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::review {
namespace {

// Goes from source itemId to mapped itemId to branch reference. With "i1" mapped to "j1", a source
// reference to i1 yields the branch member whose item_id is j1. A missing map entry and a missing
// member fail alike with the caller's message, so a successful result has the same length and
// order as the sources.
app::Result<std::vector<ItemRef>> counterparts(const std::vector<ItemRef>& sources, const NameMap& members,
                                               const std::vector<ItemRef>& branch_members, std::string_view message) {
  std::vector<ItemRef> out;
  out.reserve(sources.size());
  for (const ItemRef& source : sources) {
    const auto mapped = members.find(source.item_id);
    const ItemRef* found = nullptr;
    if (mapped != members.end()) {
      for (const ItemRef& candidate : branch_members) {
        if (candidate.item_id == mapped->second) {
          found = &candidate;
          break;
        }
      }
    }
    if (found == nullptr) return invalid_request(std::string(message));
    out.push_back(*found);
  }
  return out;
}

}  // namespace

app::Result<std::vector<ItemRef>> branch_equations(const std::vector<ItemRef>& equations, const NameMap& members,
                                                   const std::vector<ItemRef>& branch_members) {
  return counterparts(equations, members, branch_members, "Review the incomplete system before branching.");
}

app::Result<std::vector<std::string>> branch_unknowns(const std::vector<std::string>& unknowns,
                                                      const NameMap& symbols) {
  std::vector<std::string> out;
  out.reserve(unknowns.size());
  for (const std::string& unknown : unknowns) {
    const auto mapped = symbols.find(unknown);
    // One unmapped unknown fails the whole list, so a carried system does not lose an unknown
    // silently.
    if (mapped == symbols.end()) return invalid_request("Review the incomplete system before branching.");
    out.push_back(mapped->second);
  }
  return out;
}

app::Result<std::vector<ItemRef>> branch_assumptions(const std::vector<ItemRef>& assumptions, const NameMap& members,
                                                     const std::vector<ItemRef>& branch_members) {
  return counterparts(assumptions, members, branch_members, "The branch assumption is unavailable.");
}

app::Result<std::vector<json::Value>> raw_inputs(const json::Value& items, const Snapshot& snapshot) {
  std::vector<json::Value> out;
  if (!items.is_array()) return out;
  for (const json::Value& entry : items) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", entry}}));
    if (snapshot.document) {
      // The comparison uses the group's scope_id and not its version, so an older item version is
      // refused too while its group is listed.
      for (const ScopeRef& listed : snapshot.document->algebra_scopes)
        if (listed.scope_id == item->scope_id)
          return invalid_request("This item already belongs to a group. Edit it inside that group.");
    }
    // Stays null when the item has no context or the snapshot does not hold it; the line then
    // brings no given values along.
    json::Value previous = nullptr;
    if (item->context_version_id) {
      for (const Context& context : snapshot.contexts) {
        if (context.id == *item->context_version_id) {
          previous = context.to_value();
          break;
        }
      }
    }
    json::Value record = json::Value::object();
    record["previousContext"] = std::move(previous);
    // Naming the item as its own replacement lets the accepted line keep its itemId, unless the
    // learner's choice overrides it.
    record["replaceItem"] = entry;
    record["scopeId"] = item->scope_id;
    record["sources"] = json::Value(item->sources);
    record["text"] = item->authored_text;
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace lumaro::foundation::connected::review
