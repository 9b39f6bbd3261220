/*
 * Resolves the references in a payload against one snapshot and converts a line's stored meaning
 * to and from its typed form. A payload leads to a group version through scope_for, that group
 * leads to its context and member items, and meaning() reads an item's statement, which envelope()
 * writes back in the same shape. The pointers handed out aim into the snapshot, so they hold only
 * while it lives and its lists stay unchanged. No state is shared except two constant JSON values.
 */
#include "app/foundation/connected/lookups.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected {
namespace {

const json::Value& family() {
  static const json::Value kFamily{{"id", "scalar-v1"}, {"version", 2}};
  return kFamily;
}

// The family as the envelope writes it, {"id": "scalar-v1", "version": 2},
// known without building a comparison; anything else goes to json::equal.
bool is_family(const json::Value& tagged) {
  // A false result here does not refuse the value: the caller then runs the full json::equal. The
  // two members are read in iteration order, so an object that yields "version" first also takes
  // that slower path.
  if (!tagged.is_object() || tagged.size() != 2) return false;
  const auto& members = tagged.get_ref<const json::Value::object_t&>();
  const auto& [id_key, id] = *members.begin();
  const auto& [version_key, version] = *std::next(members.begin());
  return std::string_view(id_key) == "id" && id.is_string() && id.get_ref<const std::string&>() == "scalar-v1" &&
         std::string_view(version_key) == "version" && version.is_number_integer() && version == 2;
}

}  // namespace

app::Result<const Scope*> scope_for(const Snapshot& snapshot, const json::Value& payload) {
  ScopeRef wanted;
  // A scope that is present but unreadable ends the lookup at once; the system is not tried as a
  // second choice.
  if (const json::Value* scope = present(payload, "scope")) {
    json::Result<ScopeRef> read = json::from_value<ScopeRef>(*scope);
    if (!read) return invalid_data();
    wanted = std::move(*read);
  } else {
    const json::Value* system = present(payload, "system");
    if (system == nullptr) return invalid_request("Choose the exact algebra group version.");
    json::Result<SystemRef> read = json::from_value<SystemRef>(*system);
    if (!read) return invalid_data();
    const System* found = nullptr;
    for (const System& candidate : snapshot.connected.systems) {
      if (candidate.system_id == read->system_id && candidate.id == read->version_id) {
        found = &candidate;
        break;
      }
    }
    if (found == nullptr) return invalid_request("Select an existing system version.");
    // The system supplies only a reference, so the group version it names must still be found in
    // the snapshot below, just like one the payload names directly.
    wanted = found->scope;
  }
  for (const Scope& candidate : snapshot.connected.scopes) {
    if (candidate.scope_id == wanted.scope_id && candidate.id == wanted.version_id) return &candidate;
  }
  return invalid_request("This algebra group version is unavailable.");
}

app::Result<const Context*> context_for_scope(const Snapshot& snapshot, const Scope& scope) {
  for (const Context& context : snapshot.contexts) {
    if (context.id == scope.context_version_id && context.scope_id == scope.scope_id) return &context;
  }
  return invalid_request("The group context is unavailable.");
}

app::Result<const Item*> member(const Snapshot& snapshot, const Scope& scope, const ItemRef& reference) {
  // Membership is tested on the whole reference before the items are searched, so an item that
  // exists but is not listed in this group version gets a different message from a listed one
  // whose record is absent.
  if (std::find(scope.members.begin(), scope.members.end(), reference) == scope.members.end())
    return invalid_request("Choose a member of this exact group version.");
  for (const Item& item : snapshot.items) {
    if (item.item_id == reference.item_id && item.id == reference.version_id && item.scope_id == scope.scope_id)
      return &item;
  }
  return invalid_request("The recorded member is unavailable.");
}

app::Result<std::vector<const Item*>> members(const Snapshot& snapshot, const Scope& scope) {
  std::vector<const Item*> items;
  items.reserve(scope.members.size());
  for (const ItemRef& reference : scope.members) items.push_back(LUMARO_TRY(member(snapshot, scope, reference)));
  return items;
}

app::Result<algebra::Meaning> meaning(const Item& item) {
  if (!item.meaning) return invalid_request("Interpret this item before connecting it.");
  const json::Value& stored = *item.meaning;
  // One pass over the envelope's members: every member of a group is read
  // this way for every operation on the group.
  const json::Value* tagged = nullptr;
  const json::Value* payload = nullptr;
  if (stored.is_object()) {
    for (const auto& [key, member] : stored.get_ref<const json::Value::object_t&>()) {
      if (std::string_view(key) == "family") tagged = &member;
      if (std::string_view(key) == "payload") payload = &member;
    }
  }
  if (tagged == nullptr || !(is_family(*tagged) || json::equal(*tagged, family())))
    return invalid_request("Choose a connected algebra item.");
  // An absent payload is read as null, so the codec alone decides whether that is acceptable.
  static const json::Value kNull;
  // Read in place: a group's members are all read for every operation on it.
  app::Result<algebra::Meaning> read(std::in_place);
  if (!json::Codec<algebra::Meaning>::read(payload == nullptr ? kNull : *payload, *read)) return invalid_data();
  return read;
}

json::Value envelope(const algebra::Meaning& meaning) {
  json::Value stored = json::Value::object();
  stored["family"] = family();
  stored["payload"] = meaning.json_value();
  return stored;
}

}  // namespace lumaro::foundation::connected
