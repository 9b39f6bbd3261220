/*
 * Stores a notebook's algebra groups and systems as JSON version rows that are added and not
 * updated, next to one view state row that is. A group version refers to a context version and to
 * member lines, and a system version refers to the group version it is posed over, so a change to
 * a line climbs to the group, then to its systems, and ends in new references in the document. The
 * reconcile function makes that climb, and commit stores versions already built and then selects
 * among them. The load functions and question walk down instead, comparing records with the
 * references that led to them. Apart from the migration script, the writing functions here begin
 * and roll back no transaction, so a caller that needs all or nothing must supply one.
 */
#include "app/store/document/topics/connected.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/records/connected/parts.hpp"
#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/references.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/algebra/meaning.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::connected {
namespace {

// Has to equal the user_version set at the end of kScript. The number is passed separately from
// the script that records it, so the two must change together.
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

// The script carries its own BEGIN and COMMIT, and SQLite refuses a BEGIN inside an open
// transaction, so the connection must not be in one when this runs.
app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

namespace {

// Each view state keeps a table of its own; the statements differ only in its name.
constexpr std::string_view kView = "SELECT data FROM algebra_view_state WHERE notebook_id=?1";
// The upsert relies on notebook_id being the primary key: the first save inserts the row and later
// ones replace its data, which keeps one row per notebook.
constexpr std::string_view kWriteView =
    "INSERT INTO algebra_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

using view_state::refused;
using view_state::text_member;

// A selection other than null, checked against the current document: its
// group, the group's member line and the document's system of that group.
app::Status check_selection(base::Connection& connection, std::string_view notebook_id, const json::Value& selection) {
  using lumaro::foundation::ScopeRef;
  using lumaro::foundation::SystemRef;
  // The whole check works on this one reading of the document, so the group and the system are
  // both looked up in the same lists.
  const lumaro::foundation::Document document =
      LUMARO_TRY(view_state::current_document(connection, notebook_id, "Open a document first."));
  const view_state::Selected<ScopeRef> group =
      LUMARO_TRY(view_state::selected(connection, notebook_id, selection, "scopeId", document.algebra_scopes,
                                      &ScopeRef::scope_id, Table::AlgebraScopeVersions, "Select an active algebra group."));
  LUMARO_CHECK(view_state::selected_member(group.version, selection, "itemId", "Select an item in this group."));

  // The system is optional. A "systemId" that is absent or is not a text gives nullptr here, and
  // the selection then stands on its group and item alone.
  if (text_member(selection, "systemId") != nullptr) {
    const view_state::Selected<SystemRef> selected_system =
        LUMARO_TRY(view_state::selected(connection, notebook_id, selection, "systemId", document.algebra_systems,
                                        &SystemRef::system_id, Table::AlgebraSystemVersions, "Select an active system."));
    const json::Value& system = selected_system.version;
    // Being listed in the document is not enough: the system's stored "scope" must equal the
    // group's reference as a whole, not just its scopeId. A system still posed over an earlier
    // version of the same group is refused. The && order keeps system["scope"] from being read
    // before it is known to exist.
    const bool same_group = system.is_object() && system.contains("scope") && [&] {
      // An owner that cannot be read as a ScopeRef counts as a different group, so it ends in the
      // refusal below and not in an error of its own.
      const auto owner = json::from_value<ScopeRef>(system["scope"]);
      return owner && *owner == *group.ref;
    }();
    if (!same_group) return std::unexpected(refused("The system belongs to another group."));
  }
  return {};
}


// A stored selection that names what the document no longer lists falls back
// to the group's first member, or to nothing.
void repair_selection(json::Value& selection, const json::Value& groups, const json::Value& systems) {
  // Groups are matched by scopeId, without the version, so a selection survives its group getting
  // a new version. The "ref" and "members" keys read here are those group_summaries writes, and
  // the two must stay in step.
  const json::Value* group = nullptr;
  for (const json::Value& entry : groups) {
    if (selection.is_object() && selection.contains("scopeId") && entry["ref"]["scopeId"] == selection["scopeId"]) {
      group = &entry;
      break;
    }
  }
  // Without its group an item or system choice means nothing, so the whole selection goes,
  // including whatever else the panel kept in it.
  if (group == nullptr || !selection.is_object()) {
    selection = nullptr;
    return;
  }
  const json::Value& members = (*group)["members"];
  // An empty group has no members[0] to read, so the fallback is null for it.
  const json::Value first = members.empty() ? json::Value(nullptr) : members[0]["itemId"];
  // Only an item that was named and is gone gets replaced; an absent or null "itemId" stays as it
  // is. With members a and b, a selected c becomes a, while a selected b is kept.
  if (selection.contains("itemId") && !selection["itemId"].is_null()) {
    bool listed = false;
    for (const json::Value& member : members) listed = listed || member["itemId"] == selection["itemId"];
    if (!listed) selection["itemId"] = first;
  }
  if (selection.contains("systemId") && !selection["systemId"].is_null()) {
    bool listed = false;
    for (const json::Value& system : systems)
      listed = listed || (selection["systemId"].is_string() && system["systemId"] == selection["systemId"]);
    // Losing the system also resets the item, even one the check above has just accepted. With
    // members a and b, item b and a vanished system, the result is item a and no system.
    if (!listed) {
      selection["systemId"] = nullptr;
      selection["itemId"] = first;
    }
  }
}

}  // namespace

// Returns the state as stored, with no repair of its selection; project does that on its own copy.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read(connection, kView, notebook_id);
}

// The merging and the generation rule live in view_state::save. What is particular to algebra is
// passed in: its two statements, the selection check, and the names of the drafts held to the size
// limit.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch) {
  return view_state::save(connection, notebook_id, patch, kView, kWriteView, &check_selection,
                          {"reviewDraft", "systemDraft", "operationDraft", "lens", "scrollTop"},
                          "Keep this view draft within 32 KiB.");
}

// Unlike the repair in project, which touches only the returned value, this changes the stored
// row, and it picks no fallback member.
app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id) {
  return view_state::drop_stale_selection(connection, notebook_id, kView, kWriteView, &check_selection);
}

// Each entry combines the reference from the document with the stored version it points to. An
// empty list gives an empty array, not null.
app::Result<json::Value> group_summaries(base::Connection& connection, std::string_view notebook_id,
                                         const std::vector<lumaro::foundation::ScopeRef>& references) {
  json::Value groups = json::Value::array();
  for (const lumaro::foundation::ScopeRef& ref : references) {
    const lumaro::foundation::connected::Scope scope = LUMARO_TRY(v3::object<lumaro::foundation::connected::Scope>(
        connection, Table::AlgebraScopeVersions, notebook_id, ref.version_id));
    json::Value entry = json::Value::object();
    entry["branchOf"] = scope.branch_of ? json::to_value(*scope.branch_of) : json::Value(nullptr);
    entry["contextVersionId"] = scope.context_version_id;
    entry["members"] = json::to_value(scope.members);
    entry["ref"] = json::to_value(ref);
    entry["title"] = scope.title;
    groups.push_back(std::move(entry));
  }
  return groups;
}

app::Result<std::vector<lumaro::foundation::connected::System>> system_versions(
    base::Connection& connection, std::string_view notebook_id,
    const std::vector<lumaro::foundation::SystemRef>& references) {
  // The lambda reads one version, and foundation::resolved applies it along the list. The notebook
  // id goes into each read, so a version id alone does not reach another notebook's rows.
  return foundation::resolved(references, [&](const lumaro::foundation::SystemRef& ref) {
    return v3::object<lumaro::foundation::connected::System>(connection, Table::AlgebraSystemVersions, notebook_id,
                                                             ref.version_id);
  });
}

// Reads the groups and systems before the view state, because the repair needs both lists to judge
// the selection. Nothing is written: a repaired selection exists only in the answer.
app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 const lumaro::foundation::Document& document) {
  json::Value groups = LUMARO_TRY(group_summaries(connection, notebook_id, document.algebra_scopes));
  const std::vector<lumaro::foundation::connected::System> versions =
      LUMARO_TRY(system_versions(connection, notebook_id, document.algebra_systems));
  json::Value systems = json::Value::array();
  for (const lumaro::foundation::connected::System& system : versions) systems.push_back(system.to_value());
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  // The repair has to come before the moves below, which leave groups and systems without their
  // contents.
  if (state.is_object() && state.contains("selection") && !state["selection"].is_null())
    repair_selection(state["selection"], groups, systems);
  json::Value out = json::Value::object();
  out["groups"] = std::move(groups);
  out["systems"] = std::move(systems);
  out["viewState"] = std::move(state);
  return out;
}

}  // namespace lumaro::store::connected

namespace lumaro::store::connected {
namespace {

// Counted in bytes of the JSON text, 256 * 1024 = 262,144. A text of exactly that size is stored,
// and one byte more is refused.
constexpr std::size_t kRecordLimit = 262'144;

model::AppError too_long() { return model::AppError("result_limit", "The algebra record exceeds 256 KiB."); }

// Shared by the group, system and context tables, so each of them must keep the column order id,
// notebook_id, data that the bare VALUES list depends on. It is a plain INSERT: an id already in
// the table fails on the primary key and leaves the older version untouched.
app::Status insert_text(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id,
                        const std::string& text) {
  if (text.size() > kRecordLimit) return std::unexpected(too_long());
  // SQL cannot bind a table name as a parameter, so it is joined into the text from the Table
  // value, while the id, notebook and data are bound.
  std::string sql = "INSERT INTO ";
  sql += table_name(table);
  sql += " VALUES(?1,?2,?3)";
  LUMARO_CHECK(connection.execute_kept(sql, {id, notebook_id, text}));
  return {};
}

// Reads a list of item references out of a stored record. A record that is not an object is given
// end() as its search result, so it, a missing key and an unreadable list all end as the same
// invalid data error.
app::Result<std::vector<lumaro::foundation::ItemRef>> item_refs(const json::Value& record, std::string_view key) {
  const auto found = record.is_object() ? record.find(key) : record.end();
  if (found == record.end()) return std::unexpected(invalid_data());
  json::Result<std::vector<lumaro::foundation::ItemRef>> refs =
      json::from_value<std::vector<lumaro::foundation::ItemRef>>(*found);
  if (!refs) return std::unexpected(invalid_data());
  return std::move(*refs);
}

// Looks for the line whatever its version, which is how an old reference finds its current one.
// The pointer leads into refs and is good only while that vector lives unchanged; nullptr means
// the line is not listed.
const lumaro::foundation::ItemRef* with_item(const std::vector<lumaro::foundation::ItemRef>& refs,
                                             std::string_view item_id) {
  for (const lumaro::foundation::ItemRef& ref : refs)
    if (ref.item_id == item_id) return &ref;
  return nullptr;
}

// A new version of a stored algebra record: fresh id, the old one its parent.
json::Value next_version(const json::Value& record, const std::string& old_id) {
  // Every field starts as a copy of the old version, so callers set only what differs. Working on
  // the JSON and not on a typed record also carries along fields this code does not know.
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
    // Systems of other groups, and those posed over another version of this group, keep their
    // references.
    if (!owner || !(*owner == old_scope)) continue;
    std::vector<lumaro::foundation::ItemRef> equations = LUMARO_TRY(item_refs(system, "equations"));
    // An equation whose line is no longer a member keeps its old reference. With members a at
    // version 2 and b gone, the equations a1, b1 become a2, b1.
    for (lumaro::foundation::ItemRef& equation : equations)
      if (const lumaro::foundation::ItemRef* member = with_item(members, equation.item_id)) equation = *member;
    json::Value next = next_version(system, system_ref.version_id);
    next["scope"] = json::to_value(new_scope);
    next["equations"] = json::to_value(equations);
    const std::string next_id = next["id"].get<std::string>();
    LUMARO_CHECK(insert(connection, notebook_id, next_id, Record::System, next));
    // The row is inserted first, so the document is pointed only at a version that exists. The
    // change is made in the caller's document, which this function does not store.
    system_ref.version_id = next_id;
  }
  return {};
}

}  // namespace

// Everything but Record::Scope goes to the system table, so a further kind would need a case of
// its own here.
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, Record kind,
                   const json::Value& record) {
  return insert_text(connection, kind == Record::Scope ? Table::AlgebraScopeVersions : Table::AlgebraSystemVersions,
                     notebook_id, id, json::write(record));
}

app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document, bool cleared, foundation::SourceCheck& sources) {
  // Only the references are dropped; the version rows stay in their tables. The answer is true
  // only if there was something to drop, so clearing an already empty document reports no change.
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
    // Rebuilt in the old order, taking each line's reference from the document's items. Old
    // members a1, b1, c1 against items a2 and c1 give a2, c1: a moves on, b leaves and c is
    // unchanged. Items new to the document are not added to the group.
    std::vector<lumaro::foundation::ItemRef> members;
    for (const lumaro::foundation::ItemRef& member : old_members)
      if (const lumaro::foundation::ItemRef* now = with_item(document.items, member.item_id)) members.push_back(*now);

    const std::string* context_id = text_member(group, "contextVersionId");
    if (context_id == nullptr) return std::unexpected(invalid_data());
    lumaro::foundation::Context context =
        LUMARO_TRY(v3::object<lumaro::foundation::Context>(connection, Table::MathContexts, notebook_id, *context_id));
    // Filters the list inside the local context copy, and that shortened list is what gets written
    // below if anything was dropped.
    const bool dropped = LUMARO_TRY(sources.filter_given_values(context.given_values));
    // Leaving here without writing keeps an untouched group on its version, so reconciling the
    // same document again does not pile up rows.
    if (members == old_members && !dropped) continue;

    json::Value next = next_version(group, scope_ref.version_id);
    next["members"] = json::to_value(members);
    if (dropped) {
      // The parent must be taken before the id is replaced, or the context would name itself as
      // its parent. The old context row stays, since earlier group versions still refer to it.
      context.parent_id = context.id;
      context.id = store::id();
      LUMARO_CHECK(insert_text(connection, Table::MathContexts, notebook_id, context.id, context.to_text()));
      next["contextVersionId"] = context.id;
    }
    const std::string next_id = next["id"].get<std::string>();
    LUMARO_CHECK(insert(connection, notebook_id, next_id, Record::Scope, next));
    // A copy, because scope_ref is overwritten on the next line and follow_group needs the old
    // reference to recognise the systems posed over it. That call changes only algebra_systems, so
    // this loop over algebra_scopes stays valid.
    const lumaro::foundation::ScopeRef old_scope = scope_ref;
    scope_ref.version_id = next_id;
    LUMARO_CHECK(follow_group(connection, notebook_id, document, old_scope, scope_ref, members));
    changed = true;
  }
  return changed;
}

}  // namespace lumaro::store::connected

namespace lumaro::store::connected {
namespace {

// The database's current time in UTC, written in ISO form with milliseconds.
constexpr std::string_view kCommitTime = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";

using lumaro::foundation::Snapshot;
using lumaro::foundation::connected::Scope;
using lumaro::foundation::connected::System;

std::unexpected<model::AppError> mismatch(std::string message) {
  return std::unexpected(model::AppError("invalid_request", std::move(message)));
}

}  // namespace

app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::connected::ConnectedPrepared& part) {
  // A part with only a selection goes on but skips the clock, and a part with nothing in it
  // touches no table.
  if (part.scopes.empty() && part.systems.empty() && !part.selection) return {};
  if (!part.scopes.empty() || !part.systems.empty()) {
    const std::string now = LUMARO_TRY(
        connection.query_row(kCommitTime, {}, [](const base::Row& row) { return row.get<std::string>(0); }));
    // The loop variables are copies, so the stamp goes into the stored text and the caller's part
    // keeps its own created_at.
    for (Scope scope : part.scopes) {
      scope.created_at = now;
      LUMARO_CHECK(insert_text(connection, Table::AlgebraScopeVersions, notebook_id, scope.id, scope.to_text()));
    }
    for (System system : part.systems) {
      system.created_at = now;
      LUMARO_CHECK(insert_text(connection, Table::AlgebraSystemVersions, notebook_id, system.id, system.to_text()));
    }
  }
  // This comes last because the selection is checked against stored versions, which may be the
  // rows just inserted. The document listing them must already be the current one, or set_view
  // refuses. The patch carries no generation, so the rule that drops older patches does not apply
  // to it.
  if (part.selection) LUMARO_CHECK(set_view(connection, notebook_id, json::Value{{"selection", *part.selection}}));
  return {};
}

app::Status load_scope(base::Connection& connection, Snapshot& snapshot,
                       const lumaro::foundation::ScopeRef& reference) {
  // The version is part of the match, so two versions of one group can sit in the snapshot side by
  // side, for example the listed one and an older one a system is posed over.
  for (const Scope& held : snapshot.connected.scopes)
    if (held.scope_id == reference.scope_id && held.id == reference.version_id) return {};
  const std::string& notebook_id = snapshot.notebook_id;
  const Scope scope = LUMARO_TRY(v3::object<Scope>(connection, Table::AlgebraScopeVersions, notebook_id, reference.version_id));
  // The row was found by its version id alone, so this catches a reference that pairs one group's
  // scopeId with another group's version.
  if (scope.scope_id != reference.scope_id || scope.id != reference.version_id)
    return mismatch("The group identity differs from its version.");
  lumaro::foundation::Context context = LUMARO_TRY(
      v3::object<lumaro::foundation::Context>(connection, Table::MathContexts, notebook_id, scope.context_version_id));
  if (context.scope_id != scope.scope_id) return mismatch("The context belongs to another group.");
  // Groups can share a context or a line, so both are looked up by id first to keep each version
  // in the snapshot once.
  bool held_context = false;
  for (const lumaro::foundation::Context& held : snapshot.contexts) held_context = held_context || held.id == context.id;
  if (!held_context) snapshot.contexts.push_back(std::move(context));
  for (const lumaro::foundation::ItemRef& member : scope.members) {
    lumaro::foundation::Item item =
        LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, member.version_id));
    // The item rebuilds its own reference, which must equal the one the group recorded, and it
    // must belong to the same group.
    if (!(item.reference() == member) || item.scope_id != scope.scope_id)
      return mismatch("The group contains an invalid member.");
    bool held_item = false;
    for (const lumaro::foundation::Item& held : snapshot.items) held_item = held_item || held.id == item.id;
    if (!held_item) snapshot.items.push_back(std::move(item));
  }
  // Added last, so the early return at the top finds only groups whose context and lines were
  // loaded by then. After a failure, contexts and items already added remain in the snapshot.
  snapshot.connected.scopes.push_back(scope);
  return {};
}

app::Status load_system(base::Connection& connection, Snapshot& snapshot,
                        const lumaro::foundation::SystemRef& reference) {
  for (const System& held : snapshot.connected.systems)
    if (held.system_id == reference.system_id && held.id == reference.version_id) return {};
  const System system =
      LUMARO_TRY(v3::object<System>(connection, Table::AlgebraSystemVersions, snapshot.notebook_id, reference.version_id));
  if (system.system_id != reference.system_id || system.id != reference.version_id)
    return mismatch("The system identity differs from its version.");
  // The group is loaded from the system's own reference, which need not be in the document's list,
  // and before the system itself, so a system is not added without its group.
  LUMARO_CHECK(load_scope(connection, snapshot, system.scope));
  snapshot.connected.systems.push_back(system);
  return {};
}

app::Status augment(base::Connection& connection, Snapshot& snapshot, const json::Value& payload) {
  LUMARO_CHECK(augment_listed(connection, snapshot));
  return augment_named(connection, snapshot, payload);
}

app::Status augment_listed(base::Connection& connection, Snapshot& snapshot) {
  // A notebook without a document is no error; there is simply nothing listed to load.
  if (!snapshot.document) return {};
  const std::vector<lumaro::foundation::ScopeRef> scopes = snapshot.document->algebra_scopes;
  const std::vector<lumaro::foundation::SystemRef> systems = snapshot.document->algebra_systems;
  for (const lumaro::foundation::ScopeRef& scope : scopes) LUMARO_CHECK(load_scope(connection, snapshot, scope));
  for (const lumaro::foundation::SystemRef& system : systems) LUMARO_CHECK(load_system(connection, snapshot, system));
  return {};
}

app::Status augment_named(base::Connection& connection, Snapshot& snapshot, const json::Value& payload) {
  if (!payload.is_object()) return {};
  // The two keys are treated differently: a "scope" that is not an object, such as a text, is
  // passed over, while any "system" other than null must read as a SystemRef or the call fails.
  if (const auto scope = payload.find("scope"); scope != payload.end() && scope->is_object()) {
    json::Result<lumaro::foundation::ScopeRef> reference = json::from_value<lumaro::foundation::ScopeRef>(*scope);
    if (!reference) return std::unexpected(invalid_data());
    LUMARO_CHECK(load_scope(connection, snapshot, *reference));
  }
  if (const auto system = payload.find("system"); system != payload.end() && !system->is_null()) {
    json::Result<lumaro::foundation::SystemRef> reference = json::from_value<lumaro::foundation::SystemRef>(*system);
    if (!reference) return std::unexpected(invalid_data());
    LUMARO_CHECK(load_system(connection, snapshot, *reference));
  }
  return {};
}

namespace {

constexpr std::size_t kMaxClosure = 100;

std::unexpected<model::AppError> missing(std::string message) {
  return std::unexpected(model::AppError("missing_dependency", std::move(message)));
}

// The selection must already be known to be an object. A missing key and an unreadable value give
// the same invalid data error.
template <class T>
app::Result<T> reference_in(const json::Value& selection, std::string_view key) {
  const auto found = selection.find(std::string(key));
  if (found == selection.end()) return std::unexpected(invalid_data());
  json::Result<T> read = json::from_value<T>(*found);
  if (!read) return std::unexpected(invalid_data());
  return *read;
}

// Null counts as absent, so {"scope": null, "system": {...}} is handled as a question that names
// only a system.
bool present(const json::Value& selection, std::string_view key) {
  const auto found = selection.find(std::string(key));
  return found != selection.end() && !found->is_null();
}

}  // namespace

// Works in stages: settle the group version, load its context and all its lines, choose the
// requested lines, follow definitions from there, and pack the facts. Every line of the group must
// load, even those the closure ends up not using.
app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const json::Value& selection) {
  using lumaro::foundation::Item;
  using lumaro::foundation::ItemRef;
  if (!selection.is_object()) return std::unexpected(invalid_data());

  // The group: named, or the one the system is posed over.
  lumaro::foundation::ScopeRef reference;
  if (present(selection, "scope")) {
    reference = LUMARO_TRY(reference_in<lumaro::foundation::ScopeRef>(selection, "scope"));
  } else {
    const lumaro::foundation::SystemRef named = LUMARO_TRY(reference_in<lumaro::foundation::SystemRef>(selection, "system"));
    const System system =
        LUMARO_TRY(v3::object<System>(connection, Table::AlgebraSystemVersions, notebook_id, named.version_id));
    if (system.system_id != named.system_id || system.id != named.version_id)
      return mismatch("The system identity differs from its version.");
    reference = system.scope;
  }
  // The group is checked the same way whether the selection named it or a system led to it.
  const Scope scope = LUMARO_TRY(v3::object<Scope>(connection, Table::AlgebraScopeVersions, notebook_id, reference.version_id));
  if (scope.scope_id != reference.scope_id || scope.id != reference.version_id)
    return mismatch("The group identity differs from its version.");
  const lumaro::foundation::Context context = LUMARO_TRY(
      v3::object<lumaro::foundation::Context>(connection, Table::MathContexts, notebook_id, scope.context_version_id));

  std::vector<Item> items;
  items.reserve(scope.members.size());
  for (const ItemRef& member : scope.members) {
    Item item = LUMARO_TRY(v3::object<Item>(connection, Table::MathItems, notebook_id, member.version_id));
    if (!(item.reference() == member) || item.scope_id != scope.scope_id)
      return mismatch("The recorded group member is unavailable.");
    items.push_back(std::move(item));
  }

  // What was asked about: the system's equations, else one member line.
  std::vector<ItemRef> requested;
  if (present(selection, "system")) {
    const json::Value& named = selection.at("system");
    const std::string version_id(LUMARO_TRY(store::text(named, "versionId")));
    const System system = LUMARO_TRY(v3::object<System>(connection, Table::AlgebraSystemVersions, notebook_id, version_id));
    requested = system.equations;
  } else {
    const ItemRef item = LUMARO_TRY(reference_in<ItemRef>(selection, "item"));
    // Compares whole references, so an earlier version of a line that is still in the group is
    // refused too.
    if (std::find(scope.members.begin(), scope.members.end(), item) == scope.members.end())
      return mismatch("Choose an item from this exact group.");
    requested.push_back(item);
  }

  // The closure: each line the stack reaches, then the lines that define its
  // free symbols, each visited once.
  std::vector<ItemRef> stack = requested;
  // Assumptions go on top of the stack and are therefore visited first, the last one leading. With
  // requested A, assumptions P and Q, and A using a symbol defined by D, the order is Q, P, A, D.
  stack.insert(stack.end(), context.assumptions.begin(), context.assumptions.end());
  std::vector<ItemRef> visited;
  std::set<std::string> used;
  while (!stack.empty()) {
    const ItemRef next = stack.back();
    stack.pop_back();
    // A line can be pushed several times before it is visited. This test also ends the walk when
    // definitions refer to each other in a circle.
    if (std::find(visited.begin(), visited.end(), next) != visited.end()) continue;
    // The search covers only the group's own lines, so an assumption or equation from outside this
    // group version ends here as a missing dependency.
    const auto item = std::find_if(items.begin(), items.end(), [&](const Item& held) { return held.reference() == next; });
    if (item == items.end()) return missing("A requested equation or definition is absent.");
    const algebra::Meaning meaning = LUMARO_TRY(lumaro::foundation::connected::meaning(*item));
    for (const std::string& symbol : meaning.free_symbols()) {
      // Recorded before the binding is looked up, so symbols without a definition count as used as
      // well. Their given values are picked out through this set further down.
      used.insert(symbol);
      const auto binding = std::find_if(scope.bindings.begin(), scope.bindings.end(),
                                        [&](const lumaro::foundation::connected::Binding& b) { return b.symbol_id == symbol; });
      // No binding means the symbol is simply free, which is fine. A binding whose provider line
      // has left the group is an error, since the answer would lack a definition.
      if (binding == scope.bindings.end()) continue;
      const auto provider = std::find_if(scope.members.begin(), scope.members.end(),
                                         [&](const ItemRef& member) { return member.item_id == binding->provider_item_id; });
      if (provider == scope.members.end()) return missing("A selected definition was removed.");
      stack.push_back(*provider);
    }
    visited.push_back(next);
    // Tested after the push: one hundred lines pass and the hundred and first fails. Assumptions
    // and definitions count along with the requested lines.
    if (visited.size() > kMaxClosure) return mismatch("The context exceeds one hundred mathematical items.");
  }

  json::Value closure = json::Value::array();
  // The outer loop runs over visited, so the full items come out in the same order as the
  // references in inputs["closure"].
  for (const ItemRef& at : visited)
    for (const Item& held : items)
      if (held.reference() == at) closure.push_back(json::to_value(held));
  json::Value givens = json::Value::array();
  // Keeps only given values whose "symbolId" is a text and was met during the walk; malformed
  // entries are skipped without an error. The complete list is still in the answer under
  // "context".
  for (const json::Value& given : context.given_values) {
    const auto id = given.is_object() ? given.find("symbolId") : given.end();
    if (given.is_object() && id != given.end() && id->is_string() && used.contains(id->get<std::string>()))
      givens.push_back(given);
  }
  json::Value inputs = json::Value::object();
  inputs["assumptions"] = json::to_value(context.assumptions);
  inputs["closure"] = json::to_value(visited);
  inputs["contextVersionId"] = context.id;
  // The resolved reference, so a question that named only a system still states which group
  // version it was answered from. The selection itself is returned unchanged under "requested".
  inputs["scope"] = json::to_value(reference);
  inputs["usedGivens"] = std::move(givens);

  json::Value fact = json::Value::object();
  fact["closure"] = std::move(closure);
  fact["context"] = json::to_value(context);
  fact["inputs"] = std::move(inputs);
  fact["requested"] = selection;
  fact["scope"] = json::to_value(scope);
  return fact;
}

}  // namespace lumaro::store::connected
