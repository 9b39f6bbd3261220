#include "app/store/document/topics/connected.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::connected {
namespace {

constexpr std::uint32_t kVersion = 8;

// As for the document tables: IF NOT EXISTS completes a partial schema, and the
// version is written in the transaction that creates the tables.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    " CREATE TABLE IF NOT EXISTS algebra_scope_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS algebra_system_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE TABLE IF NOT EXISTS algebra_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    " CREATE INDEX IF NOT EXISTS algebra_scopes_book ON algebra_scope_versions(notebook_id);\n"
    " CREATE INDEX IF NOT EXISTS algebra_systems_book ON algebra_system_versions(notebook_id);\n"
    " PRAGMA user_version=8;COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

namespace {

constexpr std::string_view kView = "SELECT data FROM algebra_view_state WHERE notebook_id=?1";
constexpr std::string_view kWriteView =
    "INSERT INTO algebra_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

using view_state::refused;
using view_state::text_member;

// A selection other than null, checked against the current document: its
// group, the group's member line and the document's system of that group.
app::Status check_selection(base::Connection& connection, std::string_view notebook_id, const json::Value& selection) {
  const std::optional<std::string> head = LUMARO_TRY(foundation::head(connection, notebook_id));
  if (!head) return std::unexpected(refused("Open a document first."));
  const lumaro::foundation::Document document =
      LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head));

  const std::string* scope_id = text_member(selection, "scopeId");
  const lumaro::foundation::ScopeRef* scope = nullptr;
  for (const lumaro::foundation::ScopeRef& ref : document.algebra_scopes) {
    if (scope_id != nullptr && ref.scope_id == *scope_id) {
      scope = &ref;
      break;
    }
  }
  if (scope == nullptr) return std::unexpected(refused("Select an active algebra group."));
  const json::Value group =
      LUMARO_TRY(v3::object<json::Value>(connection, Table::AlgebraScopeVersions, notebook_id, scope->version_id));

  if (const std::string* item_id = text_member(selection, "itemId")) {
    if (!view_state::lists_member(group, *item_id)) return std::unexpected(refused("Select an item in this group."));
  }

  if (const std::string* system_id = text_member(selection, "systemId")) {
    const lumaro::foundation::SystemRef* system_ref = nullptr;
    for (const lumaro::foundation::SystemRef& ref : document.algebra_systems) {
      if (ref.system_id == *system_id) {
        system_ref = &ref;
        break;
      }
    }
    if (system_ref == nullptr) return std::unexpected(refused("Select an active system."));
    const json::Value system = LUMARO_TRY(
        v3::object<json::Value>(connection, Table::AlgebraSystemVersions, notebook_id, system_ref->version_id));
    const lumaro::foundation::ScopeRef expected{scope->scope_id, scope->version_id};
    const bool same_group = system.is_object() && system.contains("scope") && [&] {
      const auto owner = json::from_value<lumaro::foundation::ScopeRef>(system["scope"]);
      return owner && *owner == expected;
    }();
    if (!same_group) return std::unexpected(refused("The system belongs to another group."));
  }
  return {};
}

}  // namespace

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read(connection, kView, notebook_id);
}

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch) {
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  if (!state.is_object()) return std::unexpected(invalid_data());
  if (!view_state::take_generation(patch, state)) return view_state::Saved::Dropped;
  if (patch.is_object() && patch.contains("selection")) {
    const json::Value& selection = patch["selection"];
    if (!selection.is_null()) LUMARO_CHECK(check_selection(connection, notebook_id, selection));
    state["selection"] = selection;
  }
  LUMARO_CHECK(view_state::copy_drafts(patch, state, {"reviewDraft", "systemDraft", "operationDraft", "lens", "scrollTop"},
                                       "Keep this view draft within 32 KiB."));
  LUMARO_CHECK(view_state::write(connection, kWriteView, notebook_id, state));
  return view_state::Saved::Written;
}

app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 const lumaro::foundation::Document& document) {
  if (!document.algebra_scopes.empty() || !document.algebra_systems.empty())
    return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  // No group is listed, so no selection can stand.
  if (state.is_object() && state.contains("selection")) state["selection"] = nullptr;
  json::Value out = json::Value::object();
  out["groups"] = json::Value::array();
  out["systems"] = json::Value::array();
  out["viewState"] = std::move(state);
  return out;
}

}  // namespace lumaro::store::connected

namespace lumaro::store::connected {
namespace {

constexpr std::size_t kRecordLimit = 262'144;

model::AppError too_long() { return model::AppError("result_limit", "The algebra record exceeds 256 KiB."); }

app::Status insert_text(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id,
                        const std::string& text) {
  if (text.size() > kRecordLimit) return std::unexpected(too_long());
  std::string sql = "INSERT INTO ";
  sql += table_name(table);
  sql += " VALUES(?1,?2,?3)";
  LUMARO_CHECK(connection.execute_kept(sql, {id, notebook_id, text}));
  return {};
}

app::Result<std::vector<lumaro::foundation::ItemRef>> item_refs(const json::Value& record, std::string_view key) {
  const auto found = record.is_object() ? record.find(key) : record.end();
  if (found == record.end()) return std::unexpected(invalid_data());
  json::Result<std::vector<lumaro::foundation::ItemRef>> refs =
      json::from_value<std::vector<lumaro::foundation::ItemRef>>(*found);
  if (!refs) return std::unexpected(invalid_data());
  return std::move(*refs);
}

const lumaro::foundation::ItemRef* with_item(const std::vector<lumaro::foundation::ItemRef>& refs,
                                             std::string_view item_id) {
  for (const lumaro::foundation::ItemRef& ref : refs)
    if (ref.item_id == item_id) return &ref;
  return nullptr;
}

// A new version of a stored algebra record: fresh id, the old one its parent.
json::Value next_version(const json::Value& record, const std::string& old_id) {
  json::Value next = record;
  next["id"] = store::id();
  next["parentId"] = old_id;
  return next;
}

// The systems of the old group version move to the new one, each equation to
// its line's current version.
app::Status follow_group(base::Connection& connection, std::string_view notebook_id,
                         lumaro::foundation::Document& document, const lumaro::foundation::ScopeRef& old_scope,
                         const lumaro::foundation::ScopeRef& new_scope,
                         const std::vector<lumaro::foundation::ItemRef>& members) {
  for (lumaro::foundation::SystemRef& system_ref : document.algebra_systems) {
    const json::Value system =
        LUMARO_TRY(v3::object<json::Value>(connection, Table::AlgebraSystemVersions, notebook_id, system_ref.version_id));
    if (!system.is_object() || !system.contains("scope")) continue;
    const auto owner = json::from_value<lumaro::foundation::ScopeRef>(system["scope"]);
    if (!owner || !(*owner == old_scope)) continue;
    std::vector<lumaro::foundation::ItemRef> equations = LUMARO_TRY(item_refs(system, "equations"));
    for (lumaro::foundation::ItemRef& equation : equations)
      if (const lumaro::foundation::ItemRef* member = with_item(members, equation.item_id)) equation = *member;
    json::Value next = next_version(system, system_ref.version_id);
    next["scope"] = json::to_value(new_scope);
    next["equations"] = json::to_value(equations);
    const std::string next_id = next["id"].get<std::string>();
    LUMARO_CHECK(insert(connection, notebook_id, next_id, Record::System, next));
    system_ref.version_id = next_id;
  }
  return {};
}

}  // namespace

app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, Record kind,
                   const json::Value& record) {
  return insert_text(connection, kind == Record::Scope ? Table::AlgebraScopeVersions : Table::AlgebraSystemVersions,
                     notebook_id, id, json::write(record));
}

app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document, bool cleared, foundation::SourceCheck& sources) {
  if (cleared) {
    const bool listed = !document.algebra_scopes.empty() || !document.algebra_systems.empty();
    document.algebra_scopes.clear();
    document.algebra_systems.clear();
    return listed;
  }
  bool changed = false;
  for (lumaro::foundation::ScopeRef& scope_ref : document.algebra_scopes) {
    const json::Value group =
        LUMARO_TRY(v3::object<json::Value>(connection, Table::AlgebraScopeVersions, notebook_id, scope_ref.version_id));
    const std::vector<lumaro::foundation::ItemRef> old_members = LUMARO_TRY(item_refs(group, "members"));
    std::vector<lumaro::foundation::ItemRef> members;
    for (const lumaro::foundation::ItemRef& member : old_members)
      if (const lumaro::foundation::ItemRef* now = with_item(document.items, member.item_id)) members.push_back(*now);

    const std::string* context_id = text_member(group, "contextVersionId");
    if (context_id == nullptr) return std::unexpected(invalid_data());
    lumaro::foundation::Context context =
        LUMARO_TRY(v3::object<lumaro::foundation::Context>(connection, Table::MathContexts, notebook_id, *context_id));
    const bool dropped = LUMARO_TRY(sources.filter_given_values(context.given_values));
    if (members == old_members && !dropped) continue;

    json::Value next = next_version(group, scope_ref.version_id);
    next["members"] = json::to_value(members);
    if (dropped) {
      context.parent_id = context.id;
      context.id = store::id();
      LUMARO_CHECK(insert_text(connection, Table::MathContexts, notebook_id, context.id, context.to_text()));
      next["contextVersionId"] = context.id;
    }
    const std::string next_id = next["id"].get<std::string>();
    LUMARO_CHECK(insert(connection, notebook_id, next_id, Record::Scope, next));
    const lumaro::foundation::ScopeRef old_scope = scope_ref;
    scope_ref.version_id = next_id;
    LUMARO_CHECK(follow_group(connection, notebook_id, document, old_scope, scope_ref, members));
    changed = true;
  }
  return changed;
}

}  // namespace lumaro::store::connected
