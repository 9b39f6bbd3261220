/*
 * Reads and moves the pointers that say which versions and view selections are current for a
 * notebook. A change of draft, question or source inserts a new row that names the former version
 * as its parent, then points the notebook at it; when nothing differs, the current version comes
 * back and nothing is written. selection takes a snapshot of the current identifiers and select
 * puts such a snapshot back. The writers run several statements without opening a transaction, so
 * after a failure midway the earlier writes are left for the caller's transaction to undo.
 */
#include "app/store/frame/heads.hpp"

#include <utility>

#include "app/base/connection.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/pages.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::v3 {
namespace {

// The current version is found through a pointer, not by the newest ordinal, since select can
// point back at an older version. Drafts and questions have pointer tables of their own; the
// source's pointer is a column of the notebook's row.
constexpr std::string_view kDraft =
    "SELECT d.data FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1";
constexpr std::string_view kQuestion =
    "SELECT d.data FROM question_draft_versions d JOIN current_questions h ON h.draft_id=d.id WHERE h.notebook_id=?1";
constexpr std::string_view kSource =
    "SELECT s.data FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1";
// A row's id is its record's id.
constexpr std::string_view kSourceId =
    "SELECT s.id FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1";
// head_id is NULL when there is no action to undo; redo is JSON text, which head parses.
constexpr std::string_view kHead = "SELECT head_id,redo FROM editing_heads WHERE notebook_id=?1";
constexpr std::string_view kExtent = "SELECT width,height FROM paper_extents WHERE notebook_id=?1";

// The inserts name no columns, so the bound values have to follow the column order of each table,
// and a column added to a table needs a value added here.
constexpr std::string_view kInsertDraft = "INSERT INTO draft_versions VALUES(?1,?2,?3,?4,?5)";
// A plain UPDATE: the notebook's pointer row must already exist, or no row changes and no error is
// raised.
constexpr std::string_view kMoveDraft = "UPDATE current_drafts SET draft_id=?1 WHERE notebook_id=?2";
// Keeps a second copy of the current draft's text, one row per notebook. Whatever moves
// current_drafts has to run this too, or drafts.expression keeps the text of the draft selected
// before.
constexpr std::string_view kMirrorDraft =
    "INSERT INTO drafts VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET expression=excluded.expression";
constexpr std::string_view kInsertQuestion = "INSERT INTO question_draft_versions VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kMoveQuestion = "UPDATE current_questions SET draft_id=?1 WHERE notebook_id=?2";
constexpr std::string_view kInsertQuestionContext = "INSERT INTO question_contexts VALUES(?1,?2,?3)";
constexpr std::string_view kInsertSource = "INSERT INTO sources VALUES(?1,?2,?3,?4)";
// Leaves current_math_id as it is: a new source does not drop the current mathematics. Restoring a
// snapshot uses the statement below, which sets both columns together.
constexpr std::string_view kMoveSource = "UPDATE notebooks SET current_source_id=?1 WHERE id=?2";
constexpr std::string_view kRestoreSourceAndMath =
    "UPDATE notebooks SET current_source_id=?1,current_math_id=?2 WHERE id=?3";

// The snapshot of every head in one statement: commands take one before and
// one after their writes, so it is read often. It takes the identifiers of the
// current versions only; a row's id is its record's id, so there is no need to
// parse the versions themselves (the source of a page with much ink is a long
// list). A notebook without a current source or draft yields NULL there.
constexpr std::string_view kSelection =
    "SELECT n.current_math_id,"
    "(SELECT data FROM geometry_view_state WHERE notebook_id=n.id),"
    "(SELECT data FROM algebra_view_state WHERE notebook_id=n.id),"
    "(SELECT document_id FROM math_document_heads WHERE notebook_id=n.id),"
    "(SELECT s.id FROM sources s WHERE s.id=n.current_source_id),"
    "(SELECT d.id FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=n.id),"
    "(SELECT p.id FROM page_collections p JOIN page_collection_heads h ON h.collection_id=p.id "
    "WHERE h.notebook_id=n.id),"
    "(SELECT p.id FROM page_review_state p JOIN page_review_heads h ON h.state_id=p.id WHERE h.notebook_id=n.id) "
    "FROM notebooks n WHERE n.id=?1";

// One row of kSelection. A member is empty where its column is NULL.
struct SelectionRow {
  std::optional<std::string> math_id;
  std::optional<std::string> geometry_view;
  std::optional<std::string> algebra_view;
  std::optional<std::string> document_id;
  std::optional<std::string> source_id;
  std::optional<std::string> draft_id;
  std::optional<std::string> collection_id;
  std::optional<std::string> review_id;
};

base::Result<SelectionRow> selection_row(const base::Row& row) {
  SelectionRow out;
  std::optional<std::string>* cells[] = {&out.math_id,   &out.geometry_view, &out.algebra_view,  &out.document_id,
                                         &out.source_id, &out.draft_id,      &out.collection_id, &out.review_id};
  // Cells are matched to columns by position only. A column added to or moved in kSelection needs
  // the same change in this list; since most cells hold identifiers of the same type, a mismatch
  // would put an id in the wrong member without an error.
  for (std::size_t i = 0; i < std::size(cells); ++i) *cells[i] = LUMARO_TRY(row.get<std::optional<std::string>>(i));
  return out;
}

// The `selection` member of a stored view state; null without a state, or
// when the state has none.
app::Result<json::Value> view_selection(const std::optional<std::string>& state) {
  if (!state) return json::Value(nullptr);
  const json::Value view = LUMARO_TRY(read_json_value(*state));
  // A stored state that is valid JSON but not an object, such as a list, counts as having no
  // selection; text that does not parse has already failed above.
  if (!view.is_object()) return json::Value(nullptr);
  const auto found = view.find("selection");
  return found == view.end() ? json::Value(nullptr) : *found;
}

// Turns a cursor, the id of a draft version, into its place in the history. The notebook is part
// of the condition, so an id from another notebook finds no row.
constexpr std::string_view kCursor = "SELECT ordinal,rowid FROM draft_versions WHERE id=?1 AND notebook_id=?2";
// Newest first, with rowid deciding between versions of equal ordinal. After a cursor at ordinal
// 7, rowid 12, the row (7,11) and all of ordinal 6 follow, while (7,12) itself and (7,13) are left
// out. The limit has to stay above kHistoryPage, because the surplus row is how draft_versions
// learns that there is more.
constexpr std::string_view kHistory =
    "SELECT data FROM draft_versions WHERE notebook_id=?1 AND (?2 IS NULL OR ordinal<?2 OR (ordinal=?2 AND rowid<?3)) "
    "ORDER BY ordinal DESC,rowid DESC LIMIT 101";

base::Result<std::string> text(const base::Row& row) { return row.get<std::string>(0); }

// Runs one of the pointer queries above and parses the record it finds. A notebook without a
// current row is a failure here, not an empty value.
template <class T>
app::Result<T> current(base::Connection& connection, std::string_view sql, std::string_view notebook_id) {
  const std::string data = LUMARO_TRY(connection.query_row_kept(sql, notebook_id, text));
  return read_json<T>(data);
}

model::ActionDescriptor descriptor(const model::NotebookAction& action) { return {action.id, action.kind}; }

}  // namespace

app::Result<model::DraftVersion> draft(base::Connection& connection, std::string_view notebook_id) {
  return current<model::DraftVersion>(connection, kDraft, notebook_id);
}

app::Result<model::QuestionDraftVersion> question(base::Connection& connection, std::string_view notebook_id) {
  model::QuestionDraftVersion version = LUMARO_TRY(current<model::QuestionDraftVersion>(connection, kQuestion, notebook_id));
  // The context has a table of its own, keyed by the version, so it is fetched separately and
  // replaces whatever the parsed record holds there.
  version.context = LUMARO_TRY(guides::question_context(connection, notebook_id, version.id));
  return version;
}

app::Result<model::SourceRevision> source(base::Connection& connection, std::string_view notebook_id) {
  return current<model::SourceRevision>(connection, kSource, notebook_id);
}

// For callers that need the identifier alone: the record, which may list many strokes, is neither
// fetched nor parsed.
app::Result<std::string> source_id(base::Connection& connection, std::string_view notebook_id) {
  std::string id = LUMARO_TRY(connection.query_row_kept(kSourceId, notebook_id, text));
  return id;
}

app::Result<Head> head(base::Connection& connection, std::string_view notebook_id) {
  auto row = LUMARO_TRY(connection.query_row_kept(
      kHead, notebook_id, [](const base::Row& r) -> base::Result<std::pair<std::optional<std::string>, std::string>> {
        return std::pair{LUMARO_TRY(r.get<std::optional<std::string>>(0)), LUMARO_TRY(r.get<std::string>(1))};
      }));
  // Read before the head is built: g++ 12 leaves the members already made
  // undestroyed when a failure returns from inside the braces.
  model::RedoFrames redo = LUMARO_TRY(read_json<model::RedoFrames>(row.second));
  return Head{std::move(row.first), std::move(redo)};
}

// Describes what undo and redo would act on next. The head action is the one to undo, and the last
// redo frame is the one to redo: with head A and frames C, B, undo names A and redo names B.
// Either stays unset when there is nothing to act on.
app::Result<model::EditingState> editing(base::Connection& connection, std::string_view notebook_id) {
  const Head current_head = LUMARO_TRY(head(connection, notebook_id));
  model::EditingState state;
  state.head_action_id = current_head.action_id;
  if (current_head.action_id) {
    state.undo = descriptor(LUMARO_TRY(
        object<model::NotebookAction>(connection, Table::NotebookActions, notebook_id, *current_head.action_id)));
  }
  if (!current_head.redo.empty()) {
    state.redo = descriptor(LUMARO_TRY(object<model::NotebookAction>(
        connection, Table::NotebookActions, notebook_id, current_head.redo.back().action_id)));
  }
  return state;
}

app::Result<model::Surface> paper_extent(base::Connection& connection, std::string_view notebook_id) {
  return LUMARO_TRY(connection.query_row_kept(kExtent, notebook_id, [](const base::Row& row) -> base::Result<model::Surface> {
    return model::Surface{LUMARO_TRY(row.get<double>(0)), LUMARO_TRY(row.get<double>(1))};
  }));
}

app::Result<model::DraftVersion> new_draft(base::Connection& connection, std::string_view notebook_id,
                                           std::string_view text, const model::InputOrigin& origin,
                                           std::int64_t ordinal) {
  // Reads the current draft for callers that do not hold it; those that do use the overload below
  // and save the query.
  const model::DraftVersion current_draft = LUMARO_TRY(draft(connection, notebook_id));
  return new_draft(connection, notebook_id, current_draft, text, origin, ordinal);
}

// `current` has to be the notebook's current draft: it decides whether anything is written, and
// its id becomes the new version's parent. A stale one would give the new version the wrong
// parent, as it is not compared with the database here.
app::Result<model::DraftVersion> new_draft(base::Connection& connection, std::string_view notebook_id,
                                           const model::DraftVersion& current, std::string_view text,
                                           const model::InputOrigin& origin, std::int64_t ordinal) {
  // Saving the same text again from the same origin adds no version, so the returned id equals
  // current.id. The same text from another origin does make a new version.
  if (current.text == text && current.origin == origin) return current;

  model::DraftVersion version;
  version.id = store::id();
  version.notebook_id = std::string(notebook_id);
  version.parent_id = current.id;
  version.text = std::string(text);
  version.origin = origin;
  const std::string data = json::to_text(version);
  LUMARO_CHECK(connection.execute_kept(kInsertDraft, {version.id, notebook_id, current.id, data, ordinal}));
  remember_written(data, version);
  // The version was written to this notebook just now: it is selected
  // without reading it back.
  LUMARO_CHECK(connection.execute_kept(kMoveDraft, {version.id, notebook_id}));
  LUMARO_CHECK(connection.execute_kept(kMirrorDraft, {notebook_id, version.text}));
  return version;
}

app::Status select_draft(base::Connection& connection, std::string_view notebook_id, std::string_view draft_id) {
  // The version is read before anything is written: its text is needed for the mirror, and a
  // failed lookup returns with both tables untouched.
  const model::DraftVersion version =
      LUMARO_TRY(object<model::DraftVersion>(connection, Table::DraftVersions, notebook_id, draft_id));
  LUMARO_CHECK(connection.execute_kept(kMoveDraft, {draft_id, notebook_id}));
  LUMARO_CHECK(connection.execute_kept(kMirrorDraft, {notebook_id, version.text}));
  return {};
}

app::Result<model::QuestionDraftVersion> new_question_with_context(base::Connection& connection,
                                                                   std::string_view notebook_id,
                                                                   std::string_view text, std::int64_t ordinal,
                                                                   const lumaro::guides::QuestionContext& context) {
  model::QuestionDraftVersion current_question = LUMARO_TRY(question(connection, notebook_id));
  // Both parts have to match for the current version to be kept. Changing the context alone, with
  // the text untouched, makes a new version, so each version keeps the context it was asked with.
  if (current_question.text == text && current_question.context == context) return current_question;

  model::QuestionDraftVersion version;
  version.context = context;
  version.id = store::id();
  version.notebook_id = std::string(notebook_id);
  version.parent_id = current_question.id;
  version.text = std::string(text);
  const std::string data = json::to_text(version);
  const std::string context_data = json::to_text(context);
  LUMARO_CHECK(connection.execute_kept(kInsertQuestion, {version.id, notebook_id, current_question.id, data, ordinal}));
  LUMARO_CHECK(connection.execute_kept(kMoveQuestion, {version.id, notebook_id}));
  // Stored under the new version's id, which is how question finds it again. The earlier version's
  // context row stays, so pointing back at that version brings its context back too.
  LUMARO_CHECK(connection.execute_kept(kInsertQuestionContext, {version.id, notebook_id, context_data}));
  return version;
}

app::Result<model::SourceRevision> new_source(base::Connection& connection, std::string_view notebook_id,
                                              const std::vector<std::string>& active_stroke_ids,
                                              std::int64_t ordinal) {
  const model::SourceRevision current_source = LUMARO_TRY(source(connection, notebook_id));
  // The list is copied for this call, because the overload takes it by value and moves it into the
  // new revision.
  return new_source(connection, notebook_id, current_source, active_stroke_ids, ordinal);
}

// `current` has to be the notebook's current source, for the same reasons as in new_draft.
app::Result<model::SourceRevision> new_source(base::Connection& connection, std::string_view notebook_id,
                                              const model::SourceRevision& current,
                                              std::vector<std::string> active_stroke_ids, std::int64_t ordinal) {
  // The lists are compared in order: a, b against b, a counts as a change and makes a new
  // revision, while an equal list returns the current one unwritten.
  if (current.active_stroke_ids == active_stroke_ids) return current;

  model::SourceRevision revision;
  revision.id = store::id();
  revision.parent_id = current.id;
  revision.active_stroke_ids = std::move(active_stroke_ids);
  const std::string data = json::to_text(revision);
  // The sources table gets no parent column, unlike the two draft tables; the parent is kept in
  // the record's JSON only.
  LUMARO_CHECK(connection.execute_kept(kInsertSource, {revision.id, notebook_id, data, ordinal}));
  LUMARO_CHECK(connection.execute_kept(kMoveSource, {revision.id, notebook_id}));
  return revision;
}

// Refuses a command written against a draft that is no longer current. The check applies only when
// the payload is an object with a string baseDraftId: with current draft d2, a base of d1 fails
// with draft_conflict, while d2, a missing member or a null passes.
app::Status check_base(const json::Value& payload, std::string_view current_id) {
  if (!payload.is_object()) return {};
  const auto base = payload.find("baseDraftId");
  if (base == payload.end() || !base->is_string() || base->get_ref<const std::string&>() == current_id) return {};
  return std::unexpected(model::AppError(
      "draft_conflict", "A newer draft is already saved. Keep the current text and refresh its saved version."));
}

app::Result<model::Selection> selection(base::Connection& connection, std::string_view notebook_id) {
  // optional_row sets a missing row apart from a failed query: the first becomes not_found below,
  // the second is returned as it is.
  const std::optional<SelectionRow> row =
      LUMARO_TRY(optional_row(connection.query_row_kept(kSelection, notebook_id, selection_row)));
  if (!row) return std::unexpected(model::AppError("not_found", "This notebook is unavailable."));
  // A notebook always has a current source and draft; one without is damage,
  // reported as the missing row it is.
  if (!row->source_id || !row->draft_id) return std::unexpected(model::AppError(base::Error::no_rows()));
  model::Selection snapshot;
  // A missing view state or selection is stored as JSON null, which select later writes back as a
  // cleared selection.
  snapshot.geometry_selection = LUMARO_TRY(view_selection(row->geometry_view));
  snapshot.algebra_selection = LUMARO_TRY(view_selection(row->algebra_view));
  snapshot.document_revision_id = row->document_id;
  snapshot.source_revision_id = *row->source_id;
  snapshot.math_revision_id = row->math_id;
  snapshot.draft_version_id = *row->draft_id;
  snapshot.page_collection_revision_id = row->collection_id;
  snapshot.page_review_state_id = row->review_id;
  return snapshot;
}

// Puts back a snapshot taken by selection. Each step returns on its first failure with the earlier
// ones already written, so it has to run inside a transaction.
app::Status select(base::Connection& connection, std::string_view notebook_id, const model::Selection& snapshot) {
  LUMARO_CHECK(foundation::select(connection, notebook_id, snapshot.document_revision_id));
  // Only the selection member is restored; a view's drafts and generation stay.
  const auto only_selection = [](const std::optional<json::Value>& selection) {
    json::Value patch = json::Value::object();
    // The member is written even when the snapshot has no selection: the null clears one made
    // since, which an empty patch would not mention.
    patch["selection"] = selection.value_or(json::Value(nullptr));
    return patch;
  };
  LUMARO_CHECK(connected::set_view(connection, notebook_id, only_selection(snapshot.algebra_selection)));
  LUMARO_CHECK(geometry::set_view(connection, notebook_id, only_selection(snapshot.geometry_selection)));
  // The text is not used. Reading the source, and the mathematics below, makes a failed lookup
  // stop the restore before the notebook's row points at either.
  LUMARO_CHECK(object_text(connection, Table::Sources, notebook_id, snapshot.source_revision_id));
  if (snapshot.math_revision_id) {
    LUMARO_CHECK(object_text(connection, Table::Mathematics, notebook_id, *snapshot.math_revision_id));
  }
  // Without mathematics in the snapshot this binds NULL, so mathematics that became current since
  // the snapshot is deselected again.
  LUMARO_CHECK(connection.execute_kept(kRestoreSourceAndMath,
                                       {snapshot.source_revision_id, snapshot.math_revision_id, notebook_id}));
  LUMARO_CHECK(pages::select(connection, notebook_id, snapshot.page_collection_revision_id,
                             snapshot.page_review_state_id));
  return select_draft(connection, notebook_id, snapshot.draft_version_id);
}

// Gives one page of the draft history, newest first. The cursor is the id of a version already
// seen and is itself left out, so passing the last id of one page continues with the next older
// version.
app::Result<json::Value> draft_versions(base::Connection& connection, std::string_view notebook_id,
                                        const std::optional<std::string>& cursor) {
  // Run for its failure only: a notebook that cannot be read ends the call here, where the history
  // query alone would give an empty page.
  LUMARO_CHECK(store::notebook(connection, notebook_id));
  // Both stay empty without a cursor and are bound as NULL, which turns off the position condition
  // in kHistory and starts at the newest version.
  std::optional<std::int64_t> ordinal;
  std::optional<std::int64_t> rowid;
  if (cursor) {
    auto position = LUMARO_TRY(optional_row(connection.query_row_kept(
        kCursor, {*cursor, notebook_id}, [](const base::Row& row) -> base::Result<std::pair<std::int64_t, std::int64_t>> {
          return std::pair{LUMARO_TRY(row.get<std::int64_t>(0)), LUMARO_TRY(row.get<std::int64_t>(1))};
        })));
    if (!position) return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
    ordinal = position->first;
    rowid = position->second;
  }
  base::Statement history = LUMARO_TRY(connection.prepare_kept(kHistory));
  std::vector<std::string> texts =
      LUMARO_TRY(base::collect(LUMARO_TRY(history.query_map({notebook_id, ordinal, rowid}, text))));
  // Decided before the surplus row is cut off. A history that exactly fills the page therefore
  // reports no more, and the caller is not sent to fetch an empty one.
  const bool has_more = texts.size() > kHistoryPage;
  if (has_more) texts.resize(kHistoryPage);
  json::Value versions = json::Value::array();
  // The stored records are passed on as plain JSON without going through DraftVersion; a single
  // one that does not parse fails the whole page.
  for (const std::string& data : texts) versions.push_back(LUMARO_TRY(read_json_value(data)));
  json::Value page = json::Value::object();
  page["hasMore"] = has_more;
  page["versions"] = std::move(versions);
  return page;
}

}  // namespace lumaro::store::v3
