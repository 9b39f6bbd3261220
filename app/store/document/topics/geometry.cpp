/*
 * Keeps construction versions and the geometry view state in the notebook database, and follows
 * references between constructions, items and scopes into a snapshot. load_construction and
 * load_item call each other to collect a closure; augment starts them from the document, the
 * function items already held and a payload. reconcile and question both fill a snapshot this way,
 * but reconcile goes on to store the propagated versions through commit, while question only
 * reads. Selections written by set_view or commit and those tested by drop_stale_selection pass
 * the same check_selection. The writes belong to the caller's transaction, which has to be rolled
 * back when a later step fails.
 */
#include "app/store/document/topics/geometry.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/preview.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::geometry {
namespace {

constexpr std::uint32_t kVersion = 9;

// Rows are only inserted; a version is always looked up with its notebook, so
// the notebook index serves every read.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS geometry_constructions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL "
    "REFERENCES notebooks(id),data TEXT NOT NULL); CREATE INDEX IF NOT EXISTS geometry_constructions_book ON "
    "geometry_constructions(notebook_id); CREATE TABLE IF NOT EXISTS geometry_view_state(notebook_id TEXT PRIMARY KEY "
    "REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA user_version=9; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

namespace {

// Each view state keeps a table of its own; the statements differ only in its name.
constexpr std::string_view kView = "SELECT data FROM geometry_view_state WHERE notebook_id=?1";
// The notebook id is the table's primary key, so a second write for a notebook replaces the data
// of its row instead of adding another.
constexpr std::string_view kWriteView =
    "INSERT INTO geometry_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

using view_state::refused;
using view_state::text_member;

// A selection other than null, checked against the current document: the
// first construction it names and, when an object is named, that
// construction's members.
app::Status check_selection(base::Connection& connection, std::string_view notebook_id, const json::Value& selection) {
  using lumaro::foundation::ConstructionRef;
  const lumaro::foundation::Document document =
      LUMARO_TRY(view_state::current_document(connection, notebook_id, "Open a mathematical document."));
  const view_state::Selected<ConstructionRef> construction = LUMARO_TRY(
      view_state::selected(connection, notebook_id, selection, "constructionId", document.constructions,
                           &ConstructionRef::construction_id, Table::GeometryConstructions, "Choose an active construction."));
  // The object is sought among the members of the version found just above, so an object that
  // belongs only to another construction of the notebook is refused.
  return view_state::selected_member(construction.version, selection, "objectId", "Select an object in this construction.");
}

}  // namespace

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read(connection, kView, notebook_id);
}

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch) {
  // The names listed here are the members held to the size limit; a new draft or display setting
  // needs its name added.
  return view_state::save(connection, notebook_id, patch, kView, kWriteView, &check_selection,
                          {"functionDraft", "constructionDraft", "inputDraft", "operationDraft", "lens", "compare",
                           "bounds", "tableRows", "scrollTop"},
                          "Keep each view draft within 32 KiB.");
}

app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id) {
  // Passing the same check as set_view keeps one rule for both: a selection is dropped as stale
  // exactly when it could no longer be written.
  return view_state::drop_stale_selection(connection, notebook_id, kView, kWriteView, &check_selection);
}

namespace {

constexpr std::string_view kNow = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
constexpr std::string_view kInsertConstruction = "INSERT INTO geometry_constructions VALUES(?1,?2,?3)";
// 256 × 1024 bytes, measured on the serialized text. commit applies it to constructions and
// reconcile to items; a record of exactly this size still passes.
constexpr std::size_t kMaxRecordBytes = 262'144;

}  // namespace

app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::geometry::GeometryPrepared& part) {
  // The clock is read once, and only when there is something to stamp, so all constructions of one
  // edit carry the same created_at.
  if (!part.constructions.empty()) {
    const std::string now =
        LUMARO_TRY(connection.query_row(kNow, {}, [](const base::Row& row) { return row.get<std::string>(0); }));
    for (const lumaro::foundation::geometry::Construction& prepared : part.constructions) {
      // The prepared part is const, so the time goes on a copy. The size is measured after
      // stamping, on the very text that is stored.
      lumaro::foundation::geometry::Construction stamped = prepared;
      stamped.created_at = now;
      const std::string text = stamped.to_text();
      if (text.size() > kMaxRecordBytes)
        return std::unexpected(refused("Keep a construction record within 256 KiB."));
      LUMARO_CHECK(connection.execute_kept(kInsertConstruction, {stamped.id, std::string(notebook_id), text}));
    }
  }
  // This follows the inserts because the selection check looks up the construction's stored
  // version, which may have been added by this same commit. The patch carries no "generation", so
  // it is not dropped as an older one.
  if (part.selection) LUMARO_CHECK(set_view(connection, notebook_id, json::Value{{"selection", *part.selection}}));
  return {};
}

app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id,
                            lumaro::foundation::Document& document, bool cleared) {
  // Clearing removes only the references from the document; the construction rows stay in their
  // table. A document that listed none reports no change.
  if (cleared) {
    const bool had = !document.constructions.empty();
    document.constructions.clear();
    return had;
  }
  // A cheap test before the full load: the loop stops at the first function item, and does not run
  // at all when the document lists a construction. With three items of which the second is a
  // function, the third is not read here.
  bool dependants = !document.constructions.empty();
  for (std::size_t i = 0; !dependants && i < document.items.size(); ++i) {
    // An item that does not read is kept for the full pass below, which
    // reads it again and answers its failure.
    app::Result<lumaro::foundation::Item> item = v3::object<lumaro::foundation::Item>(
        connection, Table::MathItems, notebook_id, document.items[i].version_id);
    dependants = !item || lumaro::foundation::geometry::is_function(*item);
  }
  if (!dependants) return false;

  // The lines the earlier reconciliations moved (a group's new version, a
  // member line re-versioned) are followed by the constructions and
  // functions that read them, as after any edit of the document.
  lumaro::foundation::Snapshot snapshot;
  // The loaders look rows up under the snapshot's own notebook id, so it has to be set before the
  // first load.
  snapshot.notebook_id = std::string(notebook_id);
  snapshot.document = document;
  snapshot.draft = LUMARO_TRY(v3::draft(connection, notebook_id));
  snapshot.source_revision_id = LUMARO_TRY(v3::source_id(connection, notebook_id));
  snapshot.notation = LUMARO_TRY(notation::of(connection, notebook_id));
  for (const lumaro::foundation::ItemRef& reference : document.items)
    LUMARO_CHECK(load_item(connection, snapshot, reference, 0));
  // An empty payload names nothing, so augment brings in only what the document lists and what the
  // held function items depend on.
  const json::Value nothing_named = json::Value::object();
  LUMARO_CHECK(store::connected::augment(connection, snapshot, nothing_named));
  LUMARO_CHECK(augment(connection, snapshot, nothing_named));

  lumaro::foundation::Prepared prepared;
  prepared.document = document;
  // The propagation reads the old versions from the snapshot and leaves the new ones in
  // `prepared`; nothing has been stored up to here.
  LUMARO_CHECK(lumaro::foundation::geometry::review::propagate(snapshot, prepared));
  for (const lumaro::foundation::Item& item : prepared.items) {
    const std::string text = item.to_text();
    if (text.size() > kMaxRecordBytes) return std::unexpected(refused("Keep a construction record within 256 KiB."));
    LUMARO_CHECK(store::foundation::insert_text(connection, Table::MathItems, notebook_id, item.id, text));
  }
  LUMARO_CHECK(commit(connection, notebook_id, prepared.geometry));
  const bool changed = !prepared.items.empty() || !prepared.geometry.constructions.empty();
  // The caller's document is replaced last, after every insert has succeeded; an early return
  // above therefore leaves it untouched.
  if (prepared.document) document = std::move(*prepared.document);
  return changed;
}

// Reads each listed version into an entry, then fits the stored selection to those entries in the
// returned state alone. A version that cannot be read fails the whole projection instead of being
// left out.
app::Result<json::Value> project(base::Connection& connection, std::string_view notebook_id,
                                 std::span<const lumaro::foundation::ConstructionRef> references) {
  using lumaro::foundation::geometry::Construction;
  json::Value entries = json::Value::array();
  for (const lumaro::foundation::ConstructionRef& reference : references) {
    const Construction version =
        LUMARO_TRY(v3::object<Construction>(connection, Table::GeometryConstructions, notebook_id, reference.version_id));
    entries.push_back(json::Value{{"ref", json::to_value(reference)},
                                  {"title", version.title},
                                  {"scopeRef", json::to_value(version.scope_ref)},
                                  {"members", json::to_value(version.members)},
                                  {"parameters", json::to_value(version.parameters)},
                                  {"currentValues", json::to_value(version.current_values)},
                                  {"branchOf", json::to_value(version.branch_of)}});
  }
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  if (state.is_object() && state.contains("selection") && !state["selection"].is_null()) {
    json::Value& selection = state["selection"];
    // A selection that is not an object, or lacks "constructionId", leaves this null; then no
    // entry matches and the selection becomes null.
    const json::Value* wanted = selection.is_object() && selection.contains("constructionId") ? &selection["constructionId"] : nullptr;
    const json::Value* entry = nullptr;
    for (const json::Value& candidate : entries) {
      if (wanted != nullptr && json::equal(candidate["ref"]["constructionId"], *wanted)) {
        entry = &candidate;
        break;
      }
    }
    if (entry == nullptr) {
      selection = nullptr;
    } else {
      const json::Value& members = (*entry)["members"];
      // A missing "objectId" counts as null. With members a and b, a selected c or no object at
      // all turns into a, a selected b stays, and a construction without members gives null.
      const json::Value object = selection.contains("objectId") ? selection["objectId"] : json::Value(nullptr);
      const bool kept = std::any_of(members.begin(), members.end(),
                                    [&](const json::Value& m) { return json::equal(m["itemId"], object); });
      if (!kept) selection["objectId"] = members.empty() ? json::Value(nullptr) : members.front()["itemId"];
    }
  }
  // `selection`, `entry` and `members` point into these two values, so the moves must come after
  // their last use.
  return json::Value{{"constructions", std::move(entries)}, {"viewState", std::move(state)}};
}

}  // namespace lumaro::store::geometry

namespace lumaro::store::geometry {
namespace {

using lumaro::foundation::ConstructionRef;
using lumaro::foundation::Item;
using lumaro::foundation::ItemRef;
using lumaro::foundation::ScopeRef;
using lumaro::foundation::Snapshot;
using lumaro::foundation::geometry::Construction;

// Dependencies are followed at most this deep from what a command or the
// document names: a closure deeper than any real construction is refused.
constexpr std::size_t kMaxDepth = 64;

// A line of a topic family keeps its context in its topic's own records.
bool keeps_own_context(const Item& item) { return lumaro::foundation::topic::family_of(item) != nullptr; }

// A reference the payload names: none when absent or null, "invalid_data"
// when it is not one.
template <class T>
app::Result<std::optional<T>> named(const json::Value* value) {
  // Absent and null both give an empty optional, which callers treat as nothing to load; a
  // malformed reference is an error, so it cannot pass for an absent one.
  if (value == nullptr || value->is_null()) return std::optional<T>();
  json::Result<T> read = json::from_value<T>(*value);
  if (!read) return std::unexpected(invalid_data());
  return std::optional<T>(std::move(*read));
}

const json::Value* member_of(const json::Value& payload, std::string_view key) { return json::member(payload, key); }

}  // namespace

app::Status load_construction(base::Connection& connection, Snapshot& snapshot, const ConstructionRef& reference,
                              std::size_t depth) {
  // Being held is tested before the depth, so a construction already in the snapshot is accepted
  // at any depth. This also ends a cycle: a member function that measures this same construction
  // finds it here.
  for (const Construction& held : snapshot.geometry.constructions)
    if (held.construction_id == reference.construction_id && held.id == reference.version_id) return {};
  if (depth > kMaxDepth) return std::unexpected(refused("The construction closure is too deep."));
  Construction read = LUMARO_TRY(
      v3::object<Construction>(connection, Table::GeometryConstructions, snapshot.notebook_id, reference.version_id));
  // The row is found by version id alone, so its construction id must be compared too; otherwise a
  // reference could pair one construction's id with another's version.
  if (read.construction_id != reference.construction_id || read.id != reference.version_id)
    return std::unexpected(refused("The construction identity differs from its version."));
  // Appended before its members are followed, as the cycle test above needs. `read` stays a
  // separate copy because loading members may append more constructions and move the vector's
  // storage while the loop still runs over `read.members`.
  snapshot.geometry.constructions.push_back(read);
  LUMARO_CHECK(store::connected::load_scope(connection, snapshot, read.scope_ref));
  for (const ItemRef& member : read.members) LUMARO_CHECK(load_item(connection, snapshot, member, depth + 1));
  return {};
}

app::Status load_item(base::Connection& connection, Snapshot& snapshot, const ItemRef& reference, std::size_t depth) {
  namespace fg = lumaro::foundation::geometry;
  // An item's dependencies are followed even when it is held, so for items that call one another
  // this limit is what ends the recursion. Depths 0 to 64 are loaded and 65 is refused.
  if (depth > kMaxDepth) return std::unexpected(refused("The captured dependency closure is too deep."));
  const Item item = LUMARO_TRY(v3::object<Item>(connection, Table::MathItems, snapshot.notebook_id, reference.version_id));
  if (item.item_id != reference.item_id || item.id != reference.version_id)
    return std::unexpected(refused("The item identity differs from its version."));
  const bool held = std::any_of(snapshot.items.begin(), snapshot.items.end(),
                                [&](const Item& listed) { return listed.id == item.id; });
  // Being held prevents only a second entry. The steps below still run, since the item may have
  // been put in the snapshot by code that did not follow its dependencies.
  if (!held) snapshot.items.push_back(item);
  // Items of a topic family are skipped because their context id does not lead to a row of the
  // scalar context table read below.
  if (item.context_version_id && !keeps_own_context(item)) {
    const std::string& id = *item.context_version_id;
    const bool known = std::any_of(snapshot.contexts.begin(), snapshot.contexts.end(),
                                   [&](const lumaro::foundation::Context& listed) { return listed.id == id; });
    if (!known) {
      // A line kept as text beside a topic's items may name that topic's
      // context (a logic argument's): it is no scalar context to hold.
      const json::Value stored =
          LUMARO_TRY(v3::object<json::Value>(connection, Table::MathContexts, snapshot.notebook_id, id));
      if (!lumaro::foundation::topic::topic_context(stored)) {
        json::Result<lumaro::foundation::Context> read = lumaro::foundation::Context::from_value(stored);
        if (!read) return std::unexpected(invalid_data());
        snapshot.contexts.push_back(std::move(*read));
      }
    }
  }
  // A function is complete once its scope and any measured construction are loaded, so it returns
  // before the "functionRef" lookup, which serves other items.
  if (fg::is_function(item)) {
    const ScopeRef scope = LUMARO_TRY(fg::function_scope(item));
    LUMARO_CHECK(store::connected::load_scope(connection, snapshot, scope));
    const std::optional<fg::Measurement> measured = LUMARO_TRY(fg::measurement(item));
    if (measured) LUMARO_CHECK(load_construction(connection, snapshot, measured->construction_ref, depth + 1));
    return {};
  }
  // The payload is consulted only for an item with a meaning; one kept without it has no call to
  // follow.
  if (item.meaning) {
    const std::optional<ItemRef> called = LUMARO_TRY(named<ItemRef>(member_of(fg::payload_of(item), "functionRef")));
    if (called) LUMARO_CHECK(load_item(connection, snapshot, *called, depth + 1));
  }
  return {};
}

app::Status augment(base::Connection& connection, Snapshot& snapshot, const json::Value& payload) {
  namespace fg = lumaro::foundation::geometry;
  if (snapshot.document) {
    // Iterates over a copy, since the loaders change the snapshot during the loop.
    const std::vector<ConstructionRef> listed = snapshot.document->constructions;
    for (const ConstructionRef& reference : listed) LUMARO_CHECK(load_construction(connection, snapshot, reference, 0));
  }
  // The references are gathered first because load_item may append to snapshot.items, which would
  // invalidate an iterator over it. These items are already held; loading them again is what
  // brings in their scopes and measured constructions.
  std::vector<ItemRef> functions;
  for (const Item& held : snapshot.items)
    if (fg::is_function(held)) functions.push_back(held.reference());
  for (const ItemRef& function : functions) LUMARO_CHECK(load_item(connection, snapshot, function, 0));

  // Everything the payload names starts at depth 0, so each name has the full depth to itself,
  // whatever the earlier loads used.
  if (const std::optional<ConstructionRef> reference =
          LUMARO_TRY(named<ConstructionRef>(member_of(payload, "constructionRef"))))
    LUMARO_CHECK(load_construction(connection, snapshot, *reference, 0));
  for (std::string_view key : {"item", "sourceItem", "sourceFunction"})
    if (const std::optional<ItemRef> reference = LUMARO_TRY(named<ItemRef>(member_of(payload, key))))
      LUMARO_CHECK(load_item(connection, snapshot, *reference, 0));
  if (const json::Value* measurement = member_of(payload, "measurement"))
    if (const std::optional<ConstructionRef> reference =
            LUMARO_TRY(named<ConstructionRef>(member_of(*measurement, "constructionRef"))))
      LUMARO_CHECK(load_construction(connection, snapshot, *reference, 0));
  if (const std::optional<ScopeRef> scope = LUMARO_TRY(named<ScopeRef>(member_of(payload, "scopeRef"))))
    LUMARO_CHECK(store::connected::load_scope(connection, snapshot, *scope));
  return {};
}

app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const json::Value& payload) {
  // No document: the question reads only what its payload names.
  Snapshot snapshot;
  snapshot.notebook_id = std::string(notebook_id);
  snapshot.draft = LUMARO_TRY(v3::draft(connection, notebook_id));
  snapshot.source_revision_id = LUMARO_TRY(v3::source_id(connection, notebook_id));
  snapshot.notation = LUMARO_TRY(notation::of(connection, notebook_id));
  // With no document and no items held, the first two parts of augment find nothing to do, and
  // only the payload's references are loaded.
  LUMARO_CHECK(augment(connection, snapshot, payload));
  return lumaro::foundation::geometry::operations::question(snapshot, payload);
}

}  // namespace lumaro::store::geometry
