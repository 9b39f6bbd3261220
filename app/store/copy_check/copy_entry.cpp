// What a copy's notebooks must be before they enter the live store (see
// copy_entry.hpp).
#include "app/store/copy_check/copy_entry.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/wide_cache.hpp"
#include "app/digest/digest.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/geometry/operations/read.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/foundation/records/logic/records.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "app/model/editing.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/model/view.hpp"
#include "app/pages/records.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/export.hpp"
#include "app/store/forget.hpp"
#include "app/store/copy_check/named_ids.hpp"
#include "app/store/copy_check/plain_json.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::copy {
namespace {

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// Texts looked up by a view of them.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The keys of a live table that no two of its rows share: its primary key and
// the columns of each unique index that is neither partial nor over an
// expression.
app::Result<std::vector<std::vector<std::string>>> unique_keys(base::Connection& connection, const std::string& table) {
  std::vector<std::vector<std::string>> out;
  bool primary_indexed = false;
  base::Statement indexes = LUMARO_TRY(
      connection.prepare("SELECT name,origin FROM pragma_index_list(?1,'main') WHERE \"unique\"=1 AND partial=0"));
  base::Statement columns =
      LUMARO_TRY(connection.prepare("SELECT name FROM pragma_index_info(?1,'main') ORDER BY seqno"));
  std::vector<std::pair<std::string, std::string>> listed;
  {
    base::Rows rows = LUMARO_TRY(indexes.query({table}));
    while (const base::Row* row = rows.next())
      listed.emplace_back(LUMARO_TRY(row->get<std::string>(0)), LUMARO_TRY(row->get<std::string>(1)));
  }
  for (const auto& [index, origin] : listed) {
    if (origin == "pk") primary_indexed = true;
    std::vector<std::string> key;
    bool plain = true;
    base::Rows rows = LUMARO_TRY(columns.query({index}));
    while (const base::Row* row = rows.next()) {
      std::optional<std::string> name = LUMARO_TRY(row->get<std::optional<std::string>>(0));
      if (name)
        key.push_back(std::move(*name));
      else
        plain = false;
    }
    if (plain && !key.empty()) out.push_back(std::move(key));
  }
  // A rowid table keyed by an INTEGER PRIMARY KEY has no index for it.
  if (!primary_indexed) {
    base::Statement primary =
        LUMARO_TRY(connection.prepare("SELECT name FROM pragma_table_info(?1,'main') WHERE pk>0 ORDER BY pk"));
    std::vector<std::string> key = LUMARO_TRY(base::collect(LUMARO_TRY(primary.query_map({table}, text_cell))));
    if (!key.empty()) out.push_back(std::move(key));
  }
  return out;
}

}  // namespace

app::Result<bool> clashes(Store& store, const std::filesystem::path& copy, const std::vector<std::string>& entering) {
  if (entering.empty()) return false;
  base::Connection& db = store.connection();
  LUMARO_CHECK(db.execute("ATTACH DATABASE ?1 AS copy", {copy.string()}));
  const app::Result<bool> found = [&]() -> app::Result<bool> {
    const Shape live = LUMARO_TRY(shape(db, "main"));
    const Shape theirs = LUMARO_TRY(shape(db, "copy"));
    const auto plan = LUMARO_TRY(entering_rows(live));
    // The notebooks entering are bound to each question, never written: a
    // store read only for want of room answers it too.
    const std::string listed = json::write(json::Value(entering));
    for (const auto& [table, condition] : plan) {
      const auto copied = theirs.columns.find(table);
      if (copied == theirs.columns.end()) continue;
      const std::string name = forget::quoted_name(table);
      for (const std::vector<std::string>& key : LUMARO_TRY(unique_keys(db, table))) {
        // A key column the copy lacks takes its default in every entering
        // row: the insert itself is left to meet such a key.
        std::string same;
        for (const std::string& column : key) {
          if (std::find(copied->second.begin(), copied->second.end(), column) == copied->second.end()) {
            same.clear();
            break;
          }
          if (!same.empty()) same += " AND ";
          same += "m." + forget::quoted_name(column) + "=c." + forget::quoted_name(column);
        }
        if (same.empty()) continue;
        const std::string sql = "SELECT EXISTS(SELECT 1 FROM copy." + name + " AS c WHERE (" + condition +
                                ") AND EXISTS(SELECT 1 FROM main." + name + " AS m WHERE " + same + "))";
        const bool held =
            LUMARO_TRY(db.query_row(sql, {listed}, [](const base::Row& row) { return row.get<bool>(0); }));
        if (held) return true;
      }
    }
    return false;
  }();
  LUMARO_CHECK(db.execute_batch("DETACH DATABASE copy;"));
  return found;
}

namespace {

using Texts = std::vector<std::string>;

// The first column of each row `sql` answers for the notebook (bound as ?1).
app::Result<Texts> texts_of(base::Connection& db, std::string_view sql, const std::string& notebook) {
  base::Statement statement = LUMARO_TRY(db.prepare(sql));
  return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({notebook}, text_cell))));
}

app::Status fails() { return std::unexpected(invalid_data()); }

// What export_notebook reads of the notebook, refusing what it refuses,
// without building its answer.
app::Status exported(Store& store, const std::string& id) { return read_export(store.connection(), id, nullptr); }

// open_notebook, then what export_notebook reads.
app::Status shown(Store& store, const std::string& id) {
  LUMARO_CHECK(store.view(id, std::nullopt, std::nullopt));
  return exported(store, id);
}

// Each version of the mathematical document listed with its items and working
// steps, as the page lists the current one and as undo and redo make an older
// one current again.
app::Status documents(Store& store, const std::string& id) {
  for (const std::string& document :
       LUMARO_TRY(texts_of(store.connection(), "SELECT id FROM math_documents WHERE notebook_id=?1 ORDER BY rowid", id)))
    for (const char* list : {"list_math_items", "list_working_steps"})
      LUMARO_CHECK(store.foundation_read(list, json::Value{{"notebookId", id}, {"documentId", document}}));
  // Each working step as read_working_step reads it: its evidence and its
  // conclusion, found in this notebook.
  for (const std::string& step :
       LUMARO_TRY(texts_of(store.connection(), "SELECT id FROM math_steps WHERE notebook_id=?1 ORDER BY rowid", id)))
    LUMARO_CHECK(store.foundation_read("read_working_step", json::Value{{"notebookId", id}, {"stepId", step}}));
  return {};
}

// Every version of an algebra group as read_algebra_scope reads it, of a
// system as read_algebra_system reads it, of a logic proof as
// read_logic_proof reads it (its premises, goal and context) and of a
// construction as read_geometry_construction reads it, the older ones as
// well: undo and redo make them current again.
app::Status versions(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  struct Named {
    std::string root;
    std::string version;
    std::string scope;
  };
  const auto named = [&](std::string_view sql) -> app::Result<std::vector<Named>> {
    base::Statement statement = LUMARO_TRY(db.prepare(sql));
    return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({id}, [](const base::Row& row) -> base::Result<Named> {
      return Named{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                   LUMARO_TRY(row.get<std::string>(2))};
    }))));
  };
  for (const Named& group : LUMARO_TRY(named("SELECT coalesce(json_extract(data,'$.scopeId'),''),id,'' FROM "
                                             "algebra_scope_versions WHERE notebook_id=?1 ORDER BY rowid")))
    LUMARO_CHECK(store.connected_read(
        "read_algebra_scope",
        json::Value{{"notebookId", id}, {"scope", {{"scopeId", group.root}, {"versionId", group.version}}}}));
  constexpr std::string_view kSystems =
      "SELECT coalesce(json_extract(data,'$.systemId'),''),id,CASE json_type(data,'$.scope') "
      "WHEN 'object' THEN json_extract(data,'$.scope') ELSE 'null' END "
      "FROM algebra_system_versions WHERE notebook_id=?1 ORDER BY rowid";
  for (const Named& system : LUMARO_TRY(named(kSystems))) {
    const json::Value scope = LUMARO_TRY(read_json_value(system.scope));
    LUMARO_CHECK(store.connected_read("read_algebra_system",
                                      json::Value{{"notebookId", id},
                                                  {"scope", scope},
                                                  {"system", {{"systemId", system.root}, {"versionId", system.version}}}}));
  }
  for (const Named& proof : LUMARO_TRY(named("SELECT coalesce(json_extract(data,'$.proofId'),''),id,'' FROM "
                                             "logic_proof_versions WHERE notebook_id=?1 ORDER BY rowid"))) {
    LUMARO_CHECK(store.logic_read(
        "read_logic_proof",
        json::Value{{"notebookId", id}, {"proofRef", {{"proofId", proof.root}, {"versionId", proof.version}}}}));
    // The read above finds in the current document the lines it holds
    // already; under another document, which undo makes current, each of its
    // formulas and lines is looked up and held to the proof: so here.
    lumaro::foundation::Snapshot alone;
    alone.notebook_id = id;
    LUMARO_CHECK(logic::load_proof(
        db, alone,
        LUMARO_TRY(v3::object<lumaro::foundation::logic::Proof>(db, Table::LogicProofVersions, id, proof.version))));
  }
  // Each version of a construction as read_geometry_construction reads it:
  // the record whole, its group and its members found in this notebook.
  for (const Named& construction : LUMARO_TRY(named("SELECT coalesce(json_extract(data,'$.constructionId'),''),id,'' "
                                                    "FROM geometry_constructions WHERE notebook_id=?1 ORDER BY rowid"))) {
    const json::Value args{{"notebookId", id},
                           {"item", nullptr},
                           {"constructionRef", {{"constructionId", construction.root}, {"versionId", construction.version}}}};
    const lumaro::foundation::Snapshot snapshot = LUMARO_TRY(store.geometry_snapshot(args));
    LUMARO_CHECK(lumaro::foundation::geometry::operations::read(snapshot, args));
  }
  return {};
}

}  // namespace

app::Result<json::Value> read_item(Store& store, std::string_view notebook_id, std::string_view version_id) {
  using Owns = app::Result<bool> (Store::*)(const json::Value&);
  using Snap = app::Result<lumaro::foundation::Snapshot> (Store::*)(const json::Value&);
  using Read = app::Result<json::Value> (*)(const lumaro::foundation::Snapshot&, const json::Value&);
  struct Topic {
    Owns owns;
    Snap snapshot;
    Read read;
    bool whole_arguments;
  };
  static constexpr Topic kTopics[] = {
      {&Store::is_data_item, &Store::data_snapshot, &lumaro::foundation::data::read, false},
      {&Store::is_probability_item, &Store::probability_snapshot, &lumaro::foundation::probability::read, false},
      {&Store::is_counting_item, &Store::counting_snapshot, &lumaro::foundation::counting::read, false},
      {&Store::is_integer_item, &Store::integer_snapshot, &lumaro::foundation::integers::read, false},
      {&Store::is_sequence_item, &Store::sequence_snapshot, &lumaro::foundation::sequences::read, false},
      {&Store::is_function_item, &Store::geometry_snapshot, &lumaro::foundation::geometry::operations::read, true},
  };
  const std::string id(notebook_id);
  const std::string version(version_id);
  const auto item = LUMARO_TRY(v3::object<lumaro::foundation::Item>(store.connection(), Table::MathItems, id, version));
  const json::Value args{{"notebookId", id}, {"itemId", item.item_id}, {"versionId", version}};
  const Topic* owner = nullptr;
  for (const Topic& topic : kTopics)
    if (LUMARO_TRY((store.*topic.owns)(args))) {
      owner = &topic;
      break;
    }
  if (owner != nullptr) {
    const lumaro::foundation::Snapshot snapshot = LUMARO_TRY((store.*owner->snapshot)(args));
    const lumaro::foundation::Item* held = nullptr;
    for (const lumaro::foundation::Item& known : snapshot.items)
      if (known.id == version) held = &known;
    if (held == nullptr) return std::unexpected(invalid_data());
    json::Value request = owner->whole_arguments ? args : json::Value::object();
    request["item"] = json::to_value(held->reference());
    return owner->read(snapshot, request);
  }
  if (LUMARO_TRY(store.is_connected_item(args))) {
    app::Result<json::Value> read = store.connected_read("read_math_item", args);
    if (read || read.error().code != "invalid_request") return read;
    // A line of a group that has left the current document (the thought
    // cleared, the group removed) is read as a caller reads it: with the
    // group version that holds it, the first one stored.
    base::Statement holders = LUMARO_TRY(store.connection().prepare(
        "SELECT coalesce(json_extract(a.data,'$.scopeId'),''),a.id FROM algebra_scope_versions a,"
        "json_each(a.data,'$.members') m WHERE a.notebook_id=?1 AND json_extract(m.value,'$.itemId')=?2 AND "
        "json_extract(m.value,'$.versionId')=?3 ORDER BY a.rowid LIMIT 1"));
    const std::vector<json::Value> found = LUMARO_TRY(base::collect(LUMARO_TRY(holders.query_map(
        {id, item.item_id, version}, [](const base::Row& row) -> base::Result<json::Value> {
          return json::Value{{"scopeId", LUMARO_TRY(row.get<std::string>(0))},
                             {"versionId", LUMARO_TRY(row.get<std::string>(1))}};
        }))));
    if (found.empty()) return read;
    json::Value scoped = args;
    scoped["scope"] = found.front();
    return store.connected_read("read_math_item", scoped);
  }
  if (LUMARO_TRY(store.is_logic_item(args))) return store.logic_item_read(args);
  return store.foundation_read("read_math_item", args);
}

namespace {

// Every item version read as read_math_item reads it; each data item's as
// read_data_rows reads it too before it counts a row: its context, found in
// this notebook and of the data profile, that context's dataset version and
// the rows its chunks hold. (An item the engine read with a diagnostic is
// kept so: no command reads its rows.)
app::Status items(Store& store, const std::string& id) {
  namespace data = lumaro::foundation::data;
  for (const std::string& version :
       LUMARO_TRY(texts_of(store.connection(), "SELECT id FROM math_items WHERE notebook_id=?1 ORDER BY rowid", id))) {
    LUMARO_CHECK(read_item(store, id, version));
    const auto item = LUMARO_TRY(v3::object<lumaro::foundation::Item>(store.connection(), Table::MathItems, id, version));
    const json::Value args{{"notebookId", id}, {"itemId", item.item_id}, {"versionId", version}};
    if (!LUMARO_TRY(store.is_data_item(args))) continue;
    const lumaro::foundation::Snapshot snapshot = LUMARO_TRY(store.data_snapshot(args));
    const lumaro::foundation::Item* held = LUMARO_TRY(lumaro::foundation::item_for(
        snapshot, json::Value{{"item", {{"itemId", item.item_id}, {"versionId", version}}}}));
    if (held->interpretation_diagnostic) continue;
    const data::DataContext* context = LUMARO_TRY(data::context(snapshot, *held));
    LUMARO_CHECK(data::specification(*held));
    if (!json::equal(context->profile, data::profile())) return fails();
    LUMARO_CHECK(data::version(snapshot, *context));
    LUMARO_CHECK(data::rows(snapshot, *context));
    // Every answer of a data operation holds what it captured of the item,
    // its context and its dataset: past the answer's bound, no window of
    // rows can be read.
    const json::Value captured = LUMARO_TRY(
        data::capture(snapshot, json::Value{{"item", {{"itemId", item.item_id}, {"versionId", version}}}}));
    if (json::write(captured).size() > data::kMaxRecordBytes) return fails();
  }
  return {};
}

// What undo and redo bring back: each action of the editing history, the
// mathematics, source (each of its strokes) and document its selections name
// and the action its undo makes the head; and each selection made current as
// undo and redo make it (its group, system and construction checked against
// the document it names, its page collection, review and draft found), then
// projected as the move's answer shows it (the document with every version
// of a topic record it names, a proof's, a construction's, a group's, and
// the pages), then taken back.
//
// Every record is read once, however many actions name it: a notebook of
// ink holds one action a stroke, and each of those names a source that
// lists every stroke then on the page, so reading each selection's strokes
// again would cost the square of the strokes. What was found whole is kept
// as the history is walked: the actions, sources, strokes, mathematics and
// documents read, and the selections made current. Each source's text is
// fetched once and read by the parser itself, not through the memo of texts
// read before: the check reads each only once, and keeping them would only
// push out what the live store reads again. A selection is made
// current and projected once for each distinct value of its other heads:
// the source and mathematics it names are only looked up by that (nothing
// it projects reads them), and are read whole here on their own.
app::Status history(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  const auto selectable = [&](const model::Selection& selection) -> app::Status {
    LUMARO_CHECK(db.execute_batch("SAVEPOINT copy_check_selection;"));
    const app::Status made = [&]() -> app::Status {
      LUMARO_CHECK(v3::select(db, id, selection));
      LUMARO_CHECK(foundation::projection(db, id));
      LUMARO_CHECK(pages::projection(db, id));
      return {};
    }();
    LUMARO_CHECK(db.execute_batch("ROLLBACK TO copy_check_selection; RELEASE copy_check_selection;"));
    return made;
  };
  std::unordered_set<std::string> actions;
  std::unordered_set<std::string> sources;
  TextSet strokes;
  std::unordered_set<std::string> mathematics;
  std::unordered_set<std::string> documents;
  // The selections made current, less their source and mathematics, by
  // their text (two equal ones may write differently: then both are made
  // current, as before).
  std::unordered_map<std::string, std::vector<model::Selection>> selected;
  const auto made_current = [&](const model::Selection& selection) -> app::Status {
    model::Selection others = selection;
    others.source_revision_id.clear();
    others.math_revision_id.reset();
    std::vector<model::Selection>& alike = selected[json::write(json::to_value(others))];
    if (std::find(alike.begin(), alike.end(), others) != alike.end()) return {};
    LUMARO_CHECK(selectable(selection));
    alike.push_back(std::move(others));
    return {};
  };
  // The ink a move brings back is shown stroke by stroke. A page written
  // stroke by stroke names, action after action, a source that lists the
  // strokes of the one before it and one more: the strokes the source read
  // last listed, which were all found, are compared in order with the next
  // one's, and only those past where the two part are looked up.
  // A source written as the store writes one is read in place, its strokes
  // views of its text (held, with the record read otherwise, as long as the
  // views of it are compared): no string is made for each stroke it lists.
  struct Held {
    std::unique_ptr<const std::string> text;
    std::vector<std::string> read;
  };
  Held held_last;
  std::vector<std::string_view> listed_last;
  std::vector<std::string_view> listed;
  PlainSource plain;
  const auto ink = [&](const std::string& source_id, std::string text) -> app::Status {
    if (sources.contains(source_id)) return {};
    Held held{std::make_unique<const std::string>(std::move(text)), {}};
    if (!plain_source(*held.text, plain)) {
      json::Result<model::SourceRevision> read = json::from_text<model::SourceRevision>(*held.text);
      if (!read) return fails();
      held.read = std::move(read->active_stroke_ids);
      listed.assign(held.read.begin(), held.read.end());
    } else {
      listed.swap(plain.active_stroke_ids);
    }
    std::size_t same = 0;
    while (same < listed.size() && same < listed_last.size() && listed[same] == listed_last[same]) ++same;
    for (std::size_t i = same; i < listed.size(); ++i) {
      const std::string_view stroke = listed[i];
      if (strokes.contains(stroke)) continue;
      // Looked up in this notebook as a move looks it up; its text was read
      // as a stroke already by the export, the first reader of the
      // notebook, which reads every stroke of it.
      LUMARO_CHECK(v3::object_text(db, Table::Strokes, id, stroke));
      strokes.emplace(stroke);
    }
    listed_last.swap(listed);
    held_last = std::move(held);
    sources.insert(source_id);
    return {};
  };
  for (const std::string& action_id :
       LUMARO_TRY(texts_of(db, "SELECT id FROM notebook_actions WHERE notebook_id=?1 ORDER BY rowid", id))) {
    const auto action = LUMARO_TRY(v3::object<model::NotebookAction>(db, Table::NotebookActions, id, action_id));
    actions.insert(action_id);
    // Undo makes the action's parent the head, which the notebook then shows.
    if (action.parent_action_id && !actions.contains(*action.parent_action_id)) {
      LUMARO_CHECK(v3::object<model::NotebookAction>(db, Table::NotebookActions, id, *action.parent_action_id));
      actions.insert(*action.parent_action_id);
    }
    for (const model::Selection* selection : {&action.before, &action.after}) {
      // Made current, a selection's source is looked up whatever it names;
      // the text found is the one its ink is read from.
      std::string source_text;
      if (!sources.contains(selection->source_revision_id))
        source_text = LUMARO_TRY(v3::object_text(db, Table::Sources, id, selection->source_revision_id));
      LUMARO_CHECK(made_current(*selection));
      if (selection->math_revision_id && !mathematics.contains(*selection->math_revision_id)) {
        LUMARO_CHECK(v3::object<model::MathRevision>(db, Table::Mathematics, id, *selection->math_revision_id));
        mathematics.insert(*selection->math_revision_id);
      }
      if (!selection->source_revision_id.empty())
        LUMARO_CHECK(ink(selection->source_revision_id, std::move(source_text)));
      if (selection->document_revision_id && !documents.contains(*selection->document_revision_id)) {
        LUMARO_CHECK(store.foundation_read(
            "list_math_items", json::Value{{"notebookId", id}, {"documentId", *selection->document_revision_id}}));
        documents.insert(*selection->document_revision_id);
      }
    }
  }
  return {};
}

// The topics' own views, as each topic's screen reads it.
app::Status views(Store& store, const std::string& id) {
  const json::Value args{{"notebookId", id}};
  LUMARO_CHECK(store.integer_view(args));
  LUMARO_CHECK(store.counting_view(args));
  LUMARO_CHECK(store.sequence_view(args));
  LUMARO_CHECK(store.probability_view(args));
  LUMARO_CHECK(store.data_read("read_data_view", args));
  LUMARO_CHECK(store.logic_read("list_logic_models", args));
  return {};
}

// Every page of the runs, as the history is paged through; then each run.
app::Status runs(Store& store, const std::string& id) {
  for (json::Value offset = 0; !offset.is_null();) {
    const json::Value page = LUMARO_TRY(store.probability_runs(json::Value{{"notebookId", id}, {"offset", offset}}));
    offset = page.at("nextOffset");
  }
  for (const std::string& run :
       LUMARO_TRY(texts_of(store.connection(), "SELECT id FROM probability_runs WHERE notebook_id=?1 ORDER BY rowid", id)))
    LUMARO_CHECK(store.probability_run(json::Value{{"notebookId", id}, {"runId", run}}));
  return {};
}

// Each upload as read_data_import reads it, and each original whole, as
// read_data_original reads it (its pieces against the digest it was sealed
// with).
app::Status uploads(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  for (const std::string& upload : LUMARO_TRY(texts_of(db, "SELECT id FROM data_imports WHERE notebook_id=?1 ORDER BY rowid", id)))
    LUMARO_CHECK(store.data_read("read_data_import", json::Value{{"notebookId", id}, {"importId", upload}}));
  for (const std::string& asset : LUMARO_TRY(texts_of(db, "SELECT id FROM data_assets WHERE notebook_id=?1 ORDER BY rowid", id)))
    LUMARO_CHECK(store.data_read("read_data_original", json::Value{{"notebookId", id}, {"assetId", asset}}));
  return {};
}

// An image as read_page_asset reads it; its bytes, unless a copy without
// photographs left them out, those its record names by length and digest.
app::Status image(Store& store, const std::string& id, const std::string& asset_id) {
  const app::Result<json::Value> read =
      store.page_read("read_page_asset", json::Value{{"notebookId", id}, {"assetId", asset_id}});
  if (!read && read.error().code == "image_left_out") return {};
  LUMARO_CHECK(read);
  base::Connection& db = store.connection();
  const auto asset = LUMARO_TRY(v3::object<::lumaro::pages::ImageAsset>(db, Table::ImageAssets, id, asset_id));
  struct Kept {
    std::string sha256;
    std::vector<std::uint8_t> bytes;
  };
  const Kept kept = LUMARO_TRY(db.query_row(
      "SELECT sha256,bytes FROM image_assets WHERE id=?1 AND notebook_id=?2", {asset_id, id},
      [](const base::Row& row) -> base::Result<Kept> {
        return Kept{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::vector<std::uint8_t>>(1))};
      }));
  const std::string digest =
      digest::sha256_hex(std::string_view(reinterpret_cast<const char*>(kept.bytes.data()), kept.bytes.size()));
  if (asset.byte_length != kept.bytes.size() || asset.sha256 != kept.sha256 || digest != kept.sha256) return fails();
  return {};
}

// The open imports as list_page_imports lists them; every photograph and
// derivative as read_page_asset reads it, each page import's and each page
// version's own among them, found in this notebook; every page through its
// versions as list_page_versions pages them; and each reading as
// read_page_reading reads it.
app::Status pages(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  LUMARO_CHECK(store.page_read("list_page_imports", json::Value{{"notebookId", id}}));
  constexpr std::string_view kNamed =
      "SELECT id FROM image_assets WHERE notebook_id=?1 "
      "UNION SELECT asset_id FROM page_imports WHERE notebook_id=?1 AND asset_id IS NOT NULL "
      "UNION SELECT d.asset_id FROM page_derivatives d JOIN page_versions v ON v.id=d.page_version_id "
      "WHERE v.notebook_id=?1 ORDER BY 1";
  for (const std::string& asset : LUMARO_TRY(texts_of(db, kNamed, id))) LUMARO_CHECK(image(store, id, asset));
  for (const std::string& version :
       LUMARO_TRY(texts_of(db, "SELECT id FROM page_versions WHERE notebook_id=?1 ORDER BY rowid", id))) {
    const auto page = LUMARO_TRY(v3::object<::lumaro::pages::PageVersion>(db, Table::PageVersions, id, version));
    LUMARO_CHECK(image(store, id, page.original_asset_id));
    LUMARO_CHECK(store.page_read("read_page_reading", json::Value{{"notebookId", id}, {"pageVersionId", version}}));
  }
  for (const std::string& page :
       LUMARO_TRY(texts_of(db, "SELECT DISTINCT page_id FROM page_versions WHERE notebook_id=?1 ORDER BY page_id", id))) {
    json::Value args{{"notebookId", id}, {"pageId", page}};
    for (;;) {
      const json::Value listed = LUMARO_TRY(store.page_read("list_page_versions", args));
      const json::Value& next = listed.at("nextOrdinal");
      if (next.is_null()) break;
      args["beforeOrdinal"] = next;
    }
  }
  for (const std::string& reading :
       LUMARO_TRY(texts_of(db, "SELECT id FROM page_reading_versions WHERE notebook_id=?1 ORDER BY rowid", id)))
    LUMARO_CHECK(store.page_read("read_page_reading", json::Value{{"notebookId", id}, {"readingId", reading}}));
  // The pieces of a photograph still arriving, each against the digest it
  // was received with, as the import's finish reads them.
  struct Piece {
    std::string sha256;
    std::vector<std::uint8_t> bytes;
  };
  base::Statement pieces = LUMARO_TRY(db.prepare(
      "SELECT c.sha256,c.bytes FROM page_import_chunks c JOIN page_imports p ON p.id=c.import_id WHERE p.notebook_id=?1"));
  base::Rows rows = LUMARO_TRY(pieces.query({id}));
  while (const base::Row* row = rows.next()) {
    const Piece piece{LUMARO_TRY(row->get<std::string>(0)), LUMARO_TRY(row->get<std::vector<std::uint8_t>>(1))};
    if (digest::sha256_hex(std::string_view(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size())) !=
        piece.sha256)
      return fails();
  }
  return {};
}

// Values the store never writes, though they read: a revision below 1 or past
// the last one a change reaches, a title the store would refuse.
app::Status bounds(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  struct Kept {
    std::int64_t revision;
    std::string title;
  };
  const Kept kept = LUMARO_TRY(db.query_row("SELECT revision,title FROM notebooks WHERE id=?1", {id},
                                            [](const base::Row& row) -> base::Result<Kept> {
                                              return Kept{LUMARO_TRY(row.get<std::int64_t>(0)),
                                                          LUMARO_TRY(row.get<std::string>(1))};
                                            }));
  if (kept.revision < 1 || kept.revision > kLastRevision) return fails();
  const app::Result<std::string> title = store::title(kept.title);
  if (!title || *title != kept.title) return fails();
  return {};
}

// The notebooks a check of whole tables counts the rows of: one, or every
// notebook of the store at once, so that a check of many notebooks compiles
// and runs each count once rather than once a notebook.
struct Among {
  std::optional<std::string> one;

  // The condition that the notebook column `column` names one of them.
  std::string holds(std::string_view column) const {
    return std::string(column) + (one ? "=?1" : " IN (SELECT id FROM notebooks)");
  }
};

app::Result<std::int64_t> count_among(base::Connection& db, const std::string& sql, const Among& among) {
  const auto read = [](const base::Row& row) { return row.get<std::int64_t>(0); };
  if (among.one) return LUMARO_TRY(db.query_row(sql, {*among.one}, read));
  return LUMARO_TRY(db.query_row(sql, {}, read));
}

// Whether the table of the schema has the column.
bool has_column(const Shape& found, const std::string& table, std::string_view column) {
  const auto columns = found.columns.find(table);
  return columns != found.columns.end() &&
         std::find(columns->second.begin(), columns->second.end(), column) != columns->second.end();
}

// Every record as the store writes one, table by table from the schema: a
// record kept by its identifier holds that identifier as its own "id" (the
// page imports, whose record is their upload's, are only objects), any other
// record text is an object, and a row names through its foreign keys only
// rows of its own notebook (a record of another notebook reads as a missing
// one).
app::Status records(Store& store, const Among& among, const Shape& found) {
  base::Connection& db = store.connection();
  const auto has = [&](const std::string& table, std::string_view column) { return has_column(found, table, column); };
  for (const auto& [table, columns] : found.columns) {
    const std::string name = forget::quoted_name(table);
    const bool own = has(table, "notebook_id");
    if (own && has(table, "data")) {
      const bool keyed = has(table, "id") && table != "page_imports";
      const std::string sql = "SELECT count(*) FROM " + name + " t WHERE " + among.holds("t.notebook_id") +
                              " AND (json_type(t.data) IS NOT 'object'" +
                              (keyed ? " OR json_extract(t.data,'$.id') IS NOT t.id)" : ")");
      if (LUMARO_TRY(count_among(db, sql, among)) != 0) return fails();
    }
    const auto keys = found.foreign_keys.find(table);
    if (keys == found.foreign_keys.end()) continue;
    std::vector<const ForeignKey*> kept;
    for (const ForeignKey& key : keys->second)
      if (key.parent != "notebooks" && has(key.parent, "notebook_id")) kept.push_back(&key);
    if (kept.empty()) continue;
    // The notebook of the row: its own column, else that of its first parent.
    const ForeignKey& first = *kept.front();
    const std::string notebook = own ? "t.notebook_id" : "f.notebook_id";
    const std::string from = own ? name + " t WHERE " + among.holds(notebook)
                                 : name + " t JOIN " + forget::quoted_name(first.parent) + " f ON f." +
                                       forget::quoted_name(first.to) + "=t." + forget::quoted_name(first.from) +
                                       " WHERE " + among.holds(notebook);
    if (!own && has(table, "data") &&
        LUMARO_TRY(count_among(db, "SELECT count(*) FROM " + from + " AND json_type(t.data) IS NOT 'object'", among)) != 0)
      return fails();
    for (std::size_t i = own ? 0 : 1; i < kept.size(); ++i) {
      const ForeignKey& key = *kept[i];
      const std::string sql = "SELECT count(*) FROM " + from + " AND t." + forget::quoted_name(key.from) +
                              " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + forget::quoted_name(key.parent) +
                              " p WHERE p." + forget::quoted_name(key.to) + "=t." + forget::quoted_name(key.from) +
                              " AND p.notebook_id=" + notebook + ")";
      if (LUMARO_TRY(count_among(db, sql, among)) != 0) return fails();
    }
  }
  return {};
}

// The copy's identifiers (temp.copy_owners) by their text, each with its
// notebook's value: a text, or bytes where a damaged copy wrote them so.
struct Owner {
  bool text;
  std::string value;
};
using Owners = std::unordered_map<std::string, Owner, TextHash, std::equal_to<>>;

app::Result<Owners> owners_of(base::Connection& db) {
  Owners out;
  base::Statement statement = LUMARO_TRY(
      db.prepare("SELECT CAST(id AS BLOB),typeof(notebook_id)='text',CAST(notebook_id AS BLOB) FROM temp.copy_owners "
                 "WHERE typeof(id)='text'"));
  base::Rows rows = LUMARO_TRY(statement.query());
  // Read as bytes: a text is read back as it was written, whatever it holds.
  while (const base::Row* row = rows.next()) {
    const std::vector<std::uint8_t> id = LUMARO_TRY(row->get<std::vector<std::uint8_t>>(0));
    const std::vector<std::uint8_t> value = LUMARO_TRY(row->get<std::vector<std::uint8_t>>(2));
    out.emplace(std::string(id.begin(), id.end()),
                Owner{LUMARO_TRY(row->get<bool>(1)), std::string(value.begin(), value.end())});
  }
  return out;
}

// A statement of the raw connection, finalized when dropped.
struct Compiled {
  sqlite3_stmt* statement = nullptr;
  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { sqlite3_finalize(statement); }
};

// Whether a record `sql` answers (the row's notebook, then the record's
// text) names, among the strings json_tree would find in it (see
// named_ids.hpp), an identifier of another notebook: what
//   SELECT count(*) FROM ..., json_tree(CASE WHEN json_valid(cell) THEN cell
//   ELSE '[]' END) j JOIN temp.copy_owners o ON o.id=j.atom WHERE ... AND
//   j.type='text' AND (j.key='id' OR j.key GLOB '*Id' OR j.key GLOB '*Key' OR
//   j.path GLOB '*Ids') AND o.notebook_id<>notebook
// counts, read in one walk of each text, without SQLite building it. The
// rows are stepped through, not gathered: a copy's records are most of its
// bytes. A string or a member name written with an escape is decoded by
// SQLite itself.
app::Result<bool> names_another(base::Connection& db, const Owners& owned, const std::string& sql, const Among& among) {
  sqlite3* handle = db.handle();
  Compiled compiled;
  if (const int code = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &compiled.statement, nullptr);
      code != SQLITE_OK)
    return std::unexpected(base::Error::from_connection(handle, code));
  if (among.one) {
    if (const int code = sqlite3_bind_text(compiled.statement, 1, among.one->data(), static_cast<int>(among.one->size()),
                                           SQLITE_TRANSIENT);
        code != SQLITE_OK)
      return std::unexpected(base::Error::from_connection(handle, code));
  }
  const auto decoded = [&](std::string_view written) -> app::Result<std::string> {
    const std::vector<std::uint8_t> bytes = LUMARO_TRY(db.query_row(
        "SELECT CAST(coalesce(json_extract(?1,'$'),'') AS BLOB)", {"\"" + std::string(written) + "\""},
        [](const base::Row& row) { return row.get<std::vector<std::uint8_t>>(0); }));
    return std::string(bytes.begin(), bytes.end());
  };
  const auto name_names = [&](std::string_view written) -> app::Result<bool> {
    return LUMARO_TRY(db.query_row(
        "SELECT coalesce(k='id' OR k GLOB '*Id' OR k GLOB '*Key',0) FROM (SELECT json_extract(?1,'$') AS k)",
        {"\"" + std::string(written) + "\""}, [](const base::Row& row) { return row.get<bool>(0); }));
  };
  std::vector<NamedId> named;
  for (;;) {
    const int step = sqlite3_step(compiled.statement);
    if (step == SQLITE_DONE) return false;
    if (step != SQLITE_ROW) return std::unexpected(base::Error::from_connection(handle, step));
    const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(compiled.statement, 1));
    if (cell == nullptr ||
        !named_ids(std::string_view(cell, static_cast<std::size_t>(sqlite3_column_bytes(compiled.statement, 1))), named))
      continue;
    if (named.empty()) continue;
    const bool text = sqlite3_column_type(compiled.statement, 0) == SQLITE_TEXT;
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(compiled.statement, 0));
    const std::string_view notebook(bytes == nullptr ? "" : bytes,
                                    static_cast<std::size_t>(sqlite3_column_bytes(compiled.statement, 0)));
    for (const NamedId& id : named) {
      if (!id.escaped_name.empty() && !LUMARO_TRY(name_names(id.escaped_name))) continue;
      Owners::const_iterator owner;
      if (id.escaped) {
        owner = owned.find(LUMARO_TRY(decoded(id.text)));
      } else {
        owner = owned.find(id.text);
      }
      if (owner != owned.end() && (owner->second.text != text || owner->second.value != notebook)) return true;
    }
  }
}

// No identifier a row holds, in a column of its own or inside its record,
// names a row of another notebook: a record that names one reads that
// notebook's work as its own. The identifiers looked at are those that alone
// key their table's rows, so the same text is never two rows' (a stroke's
// identifier is its notebook's own, and two notebooks may both have a stroke
// "s1").
app::Status leaning(Store& store, const Among& among, const Shape& found) {
  base::Connection& db = store.connection();
  const auto has = [&](const std::string& table, std::string_view column) { return has_column(found, table, column); };
  // Only the tables that hold rows are looked into: found in one statement,
  // where a statement a table would cost more to compile than to run.
  std::string any;
  for (const auto& [table, columns] : found.columns) {
    std::string literal = "'";
    for (const char c : table) literal += c == '\'' ? std::string("''") : std::string(1, c);
    any += std::string(any.empty() ? "" : " UNION ALL ") + "SELECT " + literal + "' WHERE EXISTS(SELECT 1 FROM " +
           forget::quoted_name(table) + ")";
  }
  std::vector<std::string> held;
  if (!any.empty()) {
    base::Statement statement = LUMARO_TRY(db.prepare(any));
    held = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell))));
  }
  const auto holds_rows = [&](const std::string& table) {
    return std::find(held.begin(), held.end(), table) != held.end();
  };
  LUMARO_CHECK(db.execute_batch(
      "CREATE TEMP TABLE IF NOT EXISTS copy_owners(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL) WITHOUT ROWID;"
      "DELETE FROM temp.copy_owners;"));
  LUMARO_CHECK(db.execute("INSERT OR IGNORE INTO temp.copy_owners SELECT id,id FROM notebooks", {}));
  // The columns of each table that key its rows alone.
  base::Statement keyed = LUMARO_TRY(db.prepare("SELECT name FROM pragma_table_info(?1) WHERE pk>0"));
  for (const auto& [table, columns] : found.columns) {
    if (table == "notebooks" || !holds_rows(table) || !has(table, "id") || !has(table, "notebook_id")) continue;
    const Texts keys = LUMARO_TRY(base::collect(LUMARO_TRY(keyed.query_map({table}, text_cell))));
    if (keys != Texts{"id"}) continue;
    LUMARO_CHECK(db.execute("INSERT OR IGNORE INTO temp.copy_owners SELECT id,notebook_id FROM " +
                                forget::quoted_name(table) + " WHERE id IS NOT NULL AND notebook_id IS NOT NULL",
                            {}));
  }
  // With the rows of one notebook at most, none can name another's.
  const std::int64_t owners = LUMARO_TRY(
      db.query_row("SELECT count(DISTINCT notebook_id) FROM temp.copy_owners", {},
                   [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  if (owners < 2) return {};
  // Whether the column's declared type gives it text affinity, as SQLite
  // reads a declared type: then its values are texts or bytes, compared with
  // the owners' as they are.
  base::Statement declared = LUMARO_TRY(db.prepare("SELECT upper(type) FROM pragma_table_info(?1) WHERE name=?2"));
  const auto text_column = [&](const std::string& table, const std::string& column) -> bool {
    const base::Result<std::vector<base::Result<std::string>>> types = declared.query_map({table, column}, text_cell);
    if (!types || types->size() != 1 || !types->front()) return false;
    const std::string& type = *types->front();
    return type.find("INT") == std::string::npos &&
           (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
            type.find("TEXT") != std::string::npos);
  };
  std::optional<Owners> owned;
  for (const auto& [table, columns] : found.columns) {
    if (!holds_rows(table)) continue;
    const std::string name = forget::quoted_name(table);
    // The notebook of the row: its own column, else that of its first parent
    // that has one.
    std::string from;
    std::string notebook;
    std::string notebook_table = table;
    std::string notebook_column = "notebook_id";
    if (table == "notebooks") {
      notebook = "t.id";
      notebook_column = "id";
      from = name + " t";
    } else if (has(table, "notebook_id")) {
      notebook = "t.notebook_id";
      from = name + " t";
    } else {
      const auto keys = found.foreign_keys.find(table);
      if (keys == found.foreign_keys.end()) continue;
      const auto parent = std::find_if(keys->second.begin(), keys->second.end(), [&](const ForeignKey& key) {
        return key.parent != "notebooks" && has(key.parent, "notebook_id");
      });
      if (parent == keys->second.end()) continue;
      notebook = "f.notebook_id";
      notebook_table = parent->parent;
      from = name + " t JOIN " + forget::quoted_name(parent->parent) + " f ON f." + forget::quoted_name(parent->to) +
             "=t." + forget::quoted_name(parent->from);
    }
    for (const std::string& column : columns) {
      if (column == "notebook_id" || (table == "notebooks" && column == "id")) continue;
      // A stored answer is only sent back, as it was, to the same command
      // sent again: no read takes the notebook's work from it, and the check
      // of its being an object is the stored answers' own.
      if (table == "commands" && column == "result") continue;
      const std::string cell = "t." + forget::quoted_name(column);
      std::string sql;
      if (column == "id" || column.ends_with("_id") || column.ends_with("_key")) {
        sql = "SELECT count(*) FROM " + from + " JOIN temp.copy_owners o ON o.id=" + cell + " WHERE " +
              among.holds(notebook) + " AND o.notebook_id<>" + notebook;
      } else if (text_column(notebook_table, notebook_column)) {
        // The records walked here, each text once, looked up among the
        // owners as the statement below would join them.
        if (!owned) owned = LUMARO_TRY(owners_of(db));
        if (LUMARO_TRY(names_another(db, *owned, "SELECT " + notebook + "," + cell + " FROM " + from + " WHERE " +
                                                  among.holds(notebook) + " AND typeof(" + cell + ")='text'",
                                     among)))
          return fails();
        continue;
      } else {
        // Inside a record, the members that name a row: "id", a member whose
        // name ends in "Id" or "Key", and the members of a list whose name
        // ends in "Ids". Other texts are the learner's and the work's own
        // words.
        sql = "SELECT count(*) FROM " + from + ", json_tree(CASE WHEN typeof(" + cell + ")='text' AND json_valid(" +
              cell + ") THEN " + cell + " ELSE '[]' END) j JOIN temp.copy_owners o ON o.id=j.atom WHERE " +
              among.holds(notebook) + " AND j.type='text' AND (j.key='id' OR j.key GLOB '*Id' OR j.key GLOB '*Key' OR "
              "j.path GLOB '*Ids') AND o.notebook_id<>" + notebook;
      }
      if (LUMARO_TRY(count_among(db, sql, among)) != 0) return fails();
    }
  }
  return {};
}

// The columns the store writes the same way in every table, and those of one
// table, held to what their writers write: each ordinal a whole number from 0
// on, and no more than the notebook's revision, twice over, and the number of
// its rows in that table (a change numbers its rows from its own revision,
// the messages of a question two to a revision, and the drafts of one change
// each one past the last), so that the next row's number is never past the
// largest whole number; a page turned by whole quarter turns; a photograph's
// pieces at offsets from 0; a sheet no smaller than the first one and finite.
app::Status columns(Store& store, const Among& among, const Shape& found) {
  base::Connection& db = store.connection();
  const auto has = [&](const std::string& table, std::string_view column) { return has_column(found, table, column); };
  std::vector<std::string> checks;
  for (const auto& [table, columns] : found.columns) {
    if (!has(table, "ordinal") || !has(table, "notebook_id")) continue;
    const std::string name = forget::quoted_name(table);
    checks.push_back("SELECT count(*) FROM " + name + " t JOIN notebooks n ON n.id=t.notebook_id JOIN (SELECT notebook_id,"
                     "count(*) AS k FROM " + name + " GROUP BY notebook_id) c ON c.notebook_id=t.notebook_id WHERE " +
                     among.holds("t.notebook_id") + " AND NOT (typeof(t.ordinal)='integer' AND t.ordinal>=0 AND "
                     "t.ordinal<=2.0*n.revision+c.k)");
  }
  if (has("page_derivatives", "quarter_turns"))
    checks.push_back("SELECT count(*) FROM page_derivatives d JOIN page_versions v ON v.id=d.page_version_id WHERE " +
                     among.holds("v.notebook_id") + " AND NOT (typeof(d.quarter_turns)='integer' AND "
                     "d.quarter_turns BETWEEN 0 AND 3)");
  if (has("page_import_chunks", "offset"))
    checks.push_back("SELECT count(*) FROM page_import_chunks c JOIN page_imports p ON p.id=c.import_id WHERE " +
                     among.holds("p.notebook_id") + " AND NOT (typeof(c.offset)='integer' AND c.offset>=0)");
  if (has("paper_extents", "width"))
    checks.push_back("SELECT count(*) FROM paper_extents WHERE " + among.holds("notebook_id") +
                     " AND NOT (typeof(width) IN ('real','integer') AND typeof(height) IN ('real','integer') AND "
                     "width>=300.0 AND height>=280.0 AND width<1e308 AND height<1e308)");
  for (const std::string& sql : checks)
    if (LUMARO_TRY(count_among(db, sql, among)) != 0) return fails();
  return {};
}

// Values the store never writes, though they read, counted table by table: a
// run of no status a run ends with or a count of trials none is asked for,
// an upload's length or count outside what begin and write admit, and a
// usage of the notebook's imported tables other than the bytes of the
// records it counts, which every write of those tables keeps it at.
app::Status written(Store& store, const Among& among, const Shape& found) {
  base::Connection& db = store.connection();
  // The statuses a run is written with: pending when it is admitted, then the
  // status its trials ended with, or interrupted when it was left pending.
  const std::string runs =
      "SELECT count(*) FROM probability_runs WHERE " + among.holds("notebook_id") + " AND NOT ("
      "json_extract(data,'$.status') IN ('pending','complete','canceled','workLimit','interrupted') AND "
      "typeof(json_extract(data,'$.recipe.requestedCount'))='integer' AND "
      "json_extract(data,'$.recipe.requestedCount') BETWEEN 1 AND 100000)";
  // An original of at most 8 MiB, received no further than its length.
  const std::string uploads =
      "SELECT (SELECT count(*) FROM data_imports WHERE " + among.holds("notebook_id") + " AND NOT ("
      "typeof(json_extract(data,'$.byteLength'))='integer' AND json_extract(data,'$.byteLength') BETWEEN 0 AND 8388608 "
      "AND typeof(json_extract(data,'$.received'))='integer' AND "
      "json_extract(data,'$.received') BETWEEN 0 AND json_extract(data,'$.byteLength')))"
      "+(SELECT count(*) FROM data_assets WHERE " + among.holds("notebook_id") + " AND NOT ("
      "typeof(json_extract(data,'$.byteLength'))='integer' AND json_extract(data,'$.byteLength') BETWEEN 0 AND 8388608))";
  // Counted as the writes count it: the bytes of each record's text.
  const std::string usage =
      "SELECT count(*) FROM data_usage u WHERE " + among.holds("u.notebook_id") +
      " AND NOT (typeof(u.bytes)='integer' AND u.bytes=(SELECT coalesce(sum(length(CAST(d.data AS BLOB))),0) FROM ("
      "SELECT notebook_id,data FROM data_assets UNION ALL SELECT notebook_id,data FROM data_asset_chunks "
      "UNION ALL SELECT notebook_id,data FROM data_chunks UNION ALL SELECT notebook_id,data FROM data_imports) d "
      "WHERE d.notebook_id=u.notebook_id))";
  for (const std::string* sql : {&runs, &uploads, &usage})
    if (LUMARO_TRY(count_among(db, *sql, among)) != 0) return fails();
  return columns(store, among, found);
}

// The checks of whole tables, for the notebooks `among` names.
app::Status tables(Store& store, const Among& among, const Shape& found) {
  LUMARO_CHECK(records(store, among, found));
  LUMARO_CHECK(leaning(store, among, found));
  return written(store, among, found);
}

struct Reader {
  std::string_view name;
  app::Status (*read)(Store&, const std::string&);
  std::span<const std::string_view> tables;
};

// A command sent again is answered from its stored answer: each one an
// object.
app::Status stored(Store& store, const std::string& id) {
  base::Connection& db = store.connection();
  for (const std::string& result : LUMARO_TRY(texts_of(db, "SELECT result FROM commands WHERE notebook_id=?1", id))) {
    // A plain text reads, and is an object when it opens with a brace.
    const std::size_t first = result.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && result[first] == '{' && plainly_json(result)) continue;
    const json::Value answer = LUMARO_TRY(read_json_value(result));
    if (!answer.is_object()) return fails();
  }
  return {};
}

// Each reader by the tables whose rows it reads; every table that holds a
// notebook's rows is read by one at least.
constexpr std::string_view kShown[] = {
    "notebooks", "strokes", "sources", "candidates", "mathematics", "math_results", "messages", "message_metadata",
    "drafts", "draft_versions", "current_drafts", "current_questions", "question_draft_versions", "question_contexts",
    "editing_heads", "math_input_origins", "paper_extents", "page_collection_heads", "page_collections",
    "page_review_heads", "page_review_state", "guide_positions", "guide_attempts", "guide_message_contexts",
    "math_document_heads", "math_review_batches", "math_evidence", "math_view_state", "requests", "tutor_contexts",
    "source_pages", "page_markings", "page_marking_heads", "page_extraction_jobs", "page_extraction_attempts",
    "data_source_dependencies", "page_reading_heads"};
constexpr std::string_view kDocuments[] = {"math_documents", "math_steps", "math_evidence"};
constexpr std::string_view kVersions[] = {"algebra_scope_versions", "algebra_system_versions", "logic_proof_versions",
                                          "geometry_constructions"};
constexpr std::string_view kItems[] = {"math_items", "math_contexts", "data_contexts", "data_versions", "data_chunks",
                                       "probability_contexts", "counting_contexts", "integer_contexts",
                                       "sequence_contexts", "geometry_constructions", "algebra_scope_versions",
                                       "algebra_system_versions", "logic_proof_versions", "logic_checks"};
constexpr std::string_view kHistory[] = {"notebook_actions"};
constexpr std::string_view kViews[] = {"integer_view_state", "counting_view_state", "sequence_view_state",
                                       "probability_view_state", "data_view_state", "logic_models",
                                       "logic_view_state", "algebra_view_state", "geometry_view_state"};
constexpr std::string_view kRuns[] = {"probability_runs"};
constexpr std::string_view kUploads[] = {"data_imports", "data_assets", "data_asset_chunks"};
constexpr std::string_view kPages[] = {"page_imports", "page_import_chunks", "image_assets", "page_versions",
                                       "page_derivatives", "page_reading_versions"};
constexpr std::string_view kBounds[] = {"notebooks"};
constexpr std::string_view kStored[] = {"commands"};
constexpr std::string_view kWritten[] = {"probability_runs", "data_imports", "data_assets", "data_usage"};
constexpr std::string_view kColumns[] = {"sources", "candidates", "mathematics", "messages", "draft_versions",
                                         "question_draft_versions", "notebook_actions", "page_collections",
                                         "page_review_state", "page_versions", "page_reading_versions",
                                         "page_extraction_jobs", "page_extraction_attempts", "page_derivatives",
                                         "page_import_chunks", "paper_extents"};

// In this order: the history's check leaves each stroke's reading to the
// export's.
constexpr Reader kReaders[] = {
    {"open_notebook and export_notebook", shown, kShown},
    {"list_math_items and list_working_steps of each document version, read_working_step of each step", documents, kDocuments},
    {"read_math_item of each item version, and what read_data_rows reads of each data item's", items, kItems},
    {"read_algebra_scope, read_algebra_system, read_logic_proof and read_geometry_construction of each version", versions,
     kVersions},
    {"undo_edit and redo_edit through the history", history, kHistory},
    {"the topics' views", views, kViews},
    {"list_probability_runs and read_probability_run", runs, kRuns},
    {"read_data_import and read_data_original", uploads, kUploads},
    {"the page reads and each image against its digest", pages, kPages},
    {"the notebook's revision and title", bounds, kBounds},
    {"stored answers", stored, kStored},
};
// Read by `tables`, for every notebook at once.
constexpr std::pair<std::string_view, std::span<const std::string_view>> kTableReaders[] = {
    {"the values the store writes, table by table", kWritten},
    {"the ordinals, turns, offsets and sheets the store writes", kColumns},
};

// More than the distinct statements one notebook's reading runs.
constexpr std::size_t kCheckStatements = 512;

app::Status read_one(Store& store, const std::string& id) {
  for (const Reader& reader : kReaders) LUMARO_CHECK(reader.read(store, id));
  return {};
}

}  // namespace

app::Status read_as_shown(Store& store, std::string_view notebook_id) {
  const std::string id(notebook_id);
  LUMARO_CHECK(tables(store, Among{id}, LUMARO_TRY(shape(store.connection(), "main"))));
  return read_one(store, id);
}

app::Status read_every_notebook(Store& store) {
  // Each notebook is read through the same few hundred statements: compiled
  // once for the whole check, not once a notebook.
  const base::WideCache wide(store.connection(), kCheckStatements);
  LUMARO_CHECK(tables(store, Among{}, LUMARO_TRY(shape(store.connection(), "main"))));
  std::vector<std::string> ids;
  {
    base::Statement statement = LUMARO_TRY(store.connection().prepare("SELECT id FROM notebooks ORDER BY id"));
    ids = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell))));
  }
  for (const std::string& id : ids) LUMARO_CHECK(read_one(store, id));
  return {};
}

std::vector<std::pair<std::string_view, std::string_view>> tables_read() {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const Reader& reader : kReaders)
    for (const std::string_view table : reader.tables) out.emplace_back(table, reader.name);
  for (const auto& [name, tables] : kTableReaders)
    for (const std::string_view table : tables) out.emplace_back(table, name);
  return out;
}

}  // namespace lumaro::store::copy
