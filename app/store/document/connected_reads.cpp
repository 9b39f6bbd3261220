// The reads of connected algebra: one exact group version with its context,
// dependency graph and member lines ("read_algebra_scope"), and one exact
// system version with its group and equation lines ("read_algebra_system").
//
// Both read the notebook's foundation snapshot, which brings in the group and
// system versions the arguments name; an older version reads as well as the
// current one, with "dependenciesCurrent" false.
#include <string>

#include "app/foundation/connected/graph.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

namespace connected = lumaro::foundation::connected;

bool listed(const lumaro::foundation::Snapshot& snapshot, const connected::Scope& scope) {
  if (!snapshot.document) return false;
  for (const lumaro::foundation::ScopeRef& ref : snapshot.document->algebra_scopes)
    if (ref.scope_id == scope.scope_id && ref.version_id == scope.id) return true;
  return false;
}

}  // namespace

app::Result<json::Value> Store::connected_read(std::string_view name, const json::Value& arguments) {
  const lumaro::foundation::Snapshot snapshot = LUMARO_TRY(foundation_snapshot(arguments));
  const connected::Scope* scope = LUMARO_TRY(connected::scope_for(snapshot, arguments));
  const lumaro::foundation::Context* context = LUMARO_TRY(connected::context_for_scope(snapshot, *scope));
  json::Value graph = LUMARO_TRY(connected::graph(snapshot, *scope));

  json::Value out = json::Value::object();
  out["context"] = context->to_value();
  out["dependenciesCurrent"] = listed(snapshot, *scope);
  out["scope"] = scope->to_value();
  if (name == "read_algebra_system") {
    json::Result<lumaro::foundation::SystemRef> reference =
        json::from_value<lumaro::foundation::SystemRef>(connected::member_or_null(arguments, "system"));
    if (!reference) return connected::invalid_data();
    const connected::System* system = nullptr;
    for (const connected::System& candidate : snapshot.connected.systems) {
      if (candidate.system_id == reference->system_id && candidate.id == reference->version_id) {
        system = &candidate;
        break;
      }
    }
    if (system == nullptr) return connected::invalid_request("Choose a system.");
    json::Value equations = json::Value::array();
    for (const lumaro::foundation::ItemRef& equation : system->equations) {
      app::Result<const lumaro::foundation::Item*> item = connected::member(snapshot, *scope, equation);
      equations.push_back(item ? (*item)->to_value() : json::Value(nullptr));
    }
    out["equations"] = std::move(equations);
    out["system"] = system->to_value();
    return out;
  }
  json::Value members = json::Value::array();
  for (const lumaro::foundation::ItemRef& reference : scope->members) {
    const lumaro::foundation::Item* item = LUMARO_TRY(connected::member(snapshot, *scope, reference));
    members.push_back(item->to_value());
  }
  out["graph"] = std::move(graph);
  out["members"] = std::move(members);
  return out;
}

}  // namespace lumaro::store
