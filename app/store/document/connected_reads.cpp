// The reads of connected algebra: one exact group version with its context,
// dependency graph and member lines ("read_algebra_scope"), one exact system
// version with its group and equation lines ("read_algebra_system"), and one
// line of a group read as a member of its group ("read_math_item" for a line
// whose meaning is a connected statement).
//
// All read the notebook's foundation snapshot, which brings in the group and
// system versions the arguments name; an older version reads as well as the
// current one, with "dependenciesCurrent" false. Nothing is written.
//
// Which lines are read here: those whose meaning carries the family of the
// connected-algebra profile, {"id": "scalar-v1", "version": 2}, which every
// member line of a group carries. An ordinary line ("version": 1) belongs to no
// group and is read by the document read, which gives it its own capability.
#include <string>

#include "app/foundation/connected/definitions.hpp"
#include "app/foundation/connected/graph.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

namespace connected_engine = lumaro::foundation::connected;

bool listed(const lumaro::foundation::Snapshot& snapshot, const connected_engine::Scope& scope) {
  if (!snapshot.document) return false;
  for (const lumaro::foundation::ScopeRef& ref : snapshot.document->algebra_scopes)
    if (ref.scope_id == scope.scope_id && ref.version_id == scope.id) return true;
  return false;
}

// The item version args "versionId" names, whose args "itemId", when sent,
// must be its own item id.
app::Result<lumaro::foundation::Item> named_version(base::Connection& connection, const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
  lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, version_id));
  if (const auto sent = arguments.find("itemId"); sent != arguments.end()) {
    if (!sent->is_string() || sent->get_ref<const std::string&>() != item.item_id)
      return connected_engine::invalid_request("The item identity differs from its version.");
  }
  return item;
}

bool connected_family(const lumaro::foundation::Item& item) {
  static const json::Value kFamily{{"id", "scalar-v1"}, {"version", 2}};
  if (!item.meaning || !item.meaning->is_object()) return false;
  const auto family = item.meaning->find("family");
  return family != item.meaning->end() && json::equal(*family, kFamily);
}

json::Value capability() {
  json::Value out = json::Value::object();
  out["operations"] = connected_engine::member_or_null(connected_engine::definitions(), "operations");
  out["profile"] = json::Value{{"id", "connected-algebra-v1"}, {"version", 1}};
  out["status"] = "ready";
  return out;
}

}  // namespace

app::Result<bool> Store::is_connected_item(const json::Value& arguments) {
  const lumaro::foundation::Item item = LUMARO_TRY(named_version(*connection_, arguments));
  return connected_family(item);
}

app::Result<json::Value> Store::connected_read(std::string_view name, const json::Value& arguments) {
  const bool item_read = name == "read_math_item";
  json::Value request = arguments.is_object() ? arguments : json::Value::object();
  lumaro::foundation::ItemRef read_ref;
  if (item_read) {
    const lumaro::foundation::Item item = LUMARO_TRY(named_version(*connection_, arguments));
    read_ref = item.reference();
    request["itemId"] = item.item_id;
    request["item"] = json::to_value(read_ref);
  }
  const lumaro::foundation::Snapshot snapshot = LUMARO_TRY(foundation_snapshot(request));
  if (item_read && connected_engine::member_or_null(request, "scope").is_null()) {
    const connected_engine::Scope* holder = nullptr;
    for (const connected_engine::Scope& group : snapshot.connected.scopes) {
      for (const lumaro::foundation::ItemRef& reference : group.members) {
        if (reference == read_ref) {
          holder = &group;
          break;
        }
      }
      if (holder != nullptr) break;
    }
    if (holder == nullptr) return connected_engine::invalid_request("Supply the historical group version for this item.");
    request["scope"] = json::to_value(holder->reference());
    request["item"] = json::to_value(read_ref);
  }
  const connected_engine::Scope* scope = LUMARO_TRY(connected_engine::scope_for(snapshot, request));
  const lumaro::foundation::Context* context = LUMARO_TRY(connected_engine::context_for_scope(snapshot, *scope));
  json::Value graph = LUMARO_TRY(connected_engine::graph(snapshot, *scope));

  json::Value out = json::Value::object();
  out["context"] = context->to_value();
  out["dependenciesCurrent"] = listed(snapshot, *scope);
  out["scope"] = scope->to_value();
  if (name == "read_algebra_system") {
    json::Result<lumaro::foundation::SystemRef> reference =
        json::from_value<lumaro::foundation::SystemRef>(connected_engine::member_or_null(request, "system"));
    if (!reference) return connected_engine::invalid_data();
    const connected_engine::System* system = nullptr;
    for (const connected_engine::System& candidate : snapshot.connected.systems) {
      if (candidate.system_id == reference->system_id && candidate.id == reference->version_id) {
        system = &candidate;
        break;
      }
    }
    if (system == nullptr) return connected_engine::invalid_request("Choose a system.");
    json::Value equations = json::Value::array();
    for (const lumaro::foundation::ItemRef& equation : system->equations) {
      app::Result<const lumaro::foundation::Item*> item = connected_engine::member(snapshot, *scope, equation);
      equations.push_back(item ? (*item)->to_value() : json::Value(nullptr));
    }
    out["equations"] = std::move(equations);
    out["system"] = system->to_value();
    return out;
  }
  json::Value members = json::Value::array();
  for (const lumaro::foundation::ItemRef& reference : scope->members) {
    const lumaro::foundation::Item* item = LUMARO_TRY(connected_engine::member(snapshot, *scope, reference));
    members.push_back(item->to_value());
  }
  out["graph"] = std::move(graph);
  out["members"] = std::move(members);
  if (item_read) {
    json::Result<lumaro::foundation::ItemRef> reference =
        json::from_value<lumaro::foundation::ItemRef>(connected_engine::member_or_null(request, "item"));
    if (!reference) return connected_engine::invalid_data();
    const lumaro::foundation::Item* item = LUMARO_TRY(connected_engine::member(snapshot, *scope, *reference));
    out["item"] = item->to_value();
    out["capability"] = capability();
  }
  return out;
}

}  // namespace lumaro::store
