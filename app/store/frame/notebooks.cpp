#include "app/store/frame/notebooks.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/origin.hpp"
#include "app/model/view.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/pages/pages.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/view.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::notebooks {
namespace {

constexpr std::string_view kInsertNotebook =
    "INSERT INTO notebooks(id,title,revision,updated_at,notation) "
    "VALUES(?1,?2,1,strftime('%Y-%m-%dT%H:%M:%fZ','now'),?3)";
constexpr std::string_view kInsertFirstSource = "INSERT INTO sources VALUES(?1,?2,?3,1)";
constexpr std::string_view kSetSource = "UPDATE notebooks SET current_source_id=?1 WHERE id=?2";
constexpr std::string_view kInsertCommand = "INSERT INTO commands VALUES(?1,?2,?3,?4)";
constexpr std::string_view kRename = "UPDATE notebooks SET title=?1 WHERE id=?2";
constexpr std::string_view kStoredStroke = "SELECT data FROM strokes WHERE notebook_id=?1 AND id=?2";
constexpr std::string_view kInsertStroke = "INSERT INTO strokes VALUES(?1,?2,?3)";
constexpr std::string_view kGrowPaper =
    "UPDATE paper_extents SET width=CASE WHEN width>?1 THEN width ELSE ?1 END,"
    "height=CASE WHEN height>?2 THEN height ELSE ?2 END WHERE notebook_id=?3";
constexpr std::string_view kHeldStrokes =
    "SELECT id FROM strokes WHERE notebook_id=?1 AND id IN (SELECT value FROM json_each(?2))";
constexpr std::string_view kHeldCount =
    "SELECT COUNT(*) FROM json_each(?2) j WHERE EXISTS(SELECT 1 FROM strokes WHERE notebook_id=?1 AND id=j.value)";
constexpr std::string_view kUnsetMath = "UPDATE notebooks SET current_math_id=NULL WHERE id=?1";
constexpr std::string_view kDropRedo = "UPDATE editing_heads SET redo='[]' WHERE notebook_id=?1";

model::AppError refusal(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }

// A payload member; absent and null both count as absent.
template <class V>
V* optional_member(V& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const auto found = payload.find(key);
  if (found == payload.end() || found->is_null()) return nullptr;
  return &*found;
}

template <class T>
app::Result<T> decode(const json::Value& value) {
  json::Result<T> record = json::from_value<T>(value);
  if (!record) return std::unexpected(invalid_data());
  return std::move(*record);
}

bool is_ink(const model::InputOrigin& origin) { return std::holds_alternative<model::InputOrigin::Ink>(origin); }

// Whether a stroke's JSON, already read as a Stroke, is exactly the value the
// record writes back. The reading refuses unknown members and needs every
// known one, so the surface and each sample are objects of numbers alone: it
// remains that each number is a floating-point one, as the record's are.
bool all_floats(const json::Value& object) {
  for (const json::Value& member : object) {
    if (!member.is_number_float()) return false;
  }
  return true;
}

bool written_form(const json::Value& value) {
  const auto surface = value.find("surface");
  const auto samples = value.find("samples");
  if (surface == value.end() || !surface->is_object() || !all_floats(*surface)) return false;
  if (samples == value.end() || !samples->is_array()) return false;
  for (const json::Value& sample : *samples) {
    if (!sample.is_object() || !all_floats(sample)) return false;
  }
  return true;
}

// Keeps a stroke sent for the first time; a stroke sent again must be byte for
// byte the one kept. The receipt lists a stroke kept here as its JSON record:
// the payload's own value when that is already exactly the record's JSON (it
// is taken out of the payload, which nothing reads afterwards), else the
// record written as JSON.
app::Status keep_stroke(Application& app, json::Value& value) {
  // The frame has read and written the stroke already when it came in its
  // record form.
  std::optional<StrokeTexts>& read = app.added_stroke;
  const bool record_form = read.has_value();
  const model::Stroke stroke = record_form ? std::move(read->stroke) : LUMARO_TRY(decode<model::Stroke>(value));
  LUMARO_CHECK(validate_stroke(stroke));
  const std::string data = record_form ? std::move(read->record) : json::to_text(stroke);
  base::Connection& db = app.connection;
  const std::string_view notebook_id = app.mutation.notebook_id;
  const std::optional<std::string> stored = LUMARO_TRY(optional_row(
      db.query_row(kStoredStroke, {notebook_id, stroke.id}, [](const base::Row& row) { return row.get<std::string>(0); })));
  if (!stored) {
    LUMARO_CHECK(db.execute_kept(kInsertStroke, {notebook_id, stroke.id, data}));
    app.added_strokes.push_back(stroke.id);
    LUMARO_CHECK(db.execute_kept(kGrowPaper, {stroke.surface.width, stroke.surface.height, notebook_id}));
    app.written_strokes.push_back(record_form || written_form(value) ? std::move(value) : json::to_value(stroke));
    return {};
  }
  if (*stored != data)
    return std::unexpected(model::AppError("immutable_stroke", "Original ink samples cannot be overwritten."));
  return {};
}

// Whether the listed identifiers are distinct and each names a stroke of the
// notebook. This is the usual case (the page's strokes, the new one among
// them); the checks in order are needed only to name the first fault of a
// list that fails. Strokes are never deleted, so an identifier the current
// source lists or this command just kept is held; the others are counted in
// one statement, and usually there are none.
app::Result<bool> all_held_once(Application& app, const std::vector<std::string>& ids) {
  IdSet listed(ids.size());
  for (const std::string& id : ids) {
    if (!listed.insert(id)) return false;
  }
  const std::vector<std::string>& current = app.source_before.active_stroke_ids;
  IdSet known(current.size() + app.added_strokes.size());
  for (const std::string& id : current) known.insert(id);
  for (const std::string& id : app.added_strokes) known.insert(id);
  std::vector<std::string> others;
  for (const std::string& id : ids) {
    if (!known.contains(id)) others.push_back(id);
  }
  if (others.empty()) return true;
  const std::int64_t held = LUMARO_TRY(app.connection.query_row(
      kHeldCount, {app.mutation.notebook_id, json::to_text(others)},
      [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  return held == static_cast<std::int64_t>(others.size());
}

app::Result<std::vector<std::string>> active_strokes(Application& app) {
  const json::Value* listed = optional_member(app.mutation.payload, "activeStrokeIds");
  if (listed == nullptr) return std::unexpected(refusal("An ink edit needs its active strokes."));
  std::vector<std::string> ids = LUMARO_TRY(decode<std::vector<std::string>>(*listed));
  if (LUMARO_TRY(all_held_once(app, ids))) {
    for (const std::string& id : ids) LUMARO_CHECK(validate_id(id));
    return ids;
  }
  const std::string listed_text = json::to_text(ids);
  // Which of them the notebook holds, in one statement; the checks below then
  // go through the list in order, so the first fault is the one reported.
  base::Statement statement = LUMARO_TRY(app.connection.prepare(kHeldStrokes));
  const std::vector<std::string> held_list = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
      {app.mutation.notebook_id, listed_text}, [](const base::Row& row) { return row.get<std::string>(0); }))));
  const std::unordered_set<std::string_view> held(held_list.begin(), held_list.end());
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    LUMARO_CHECK(validate_id(id));
    if (!seen.insert(id).second) return std::unexpected(refusal("A stroke can only appear once."));
    if (!held.contains(id)) return std::unexpected(refusal("An active stroke does not belong to this notebook."));
  }
  return ids;
}

// The intent of a draft edit decides its origin.
enum class Intent { UserEdit, Detach, AdoptCandidate };

app::Result<Intent> intent_of(const json::Value& payload) {
  const json::Value* intent = optional_member(payload, "intent");
  if (intent == nullptr) return Intent::UserEdit;
  if (intent->is_string()) {
    const std::string& name = intent->get_ref<const std::string&>();
    if (name == "user-edit") return Intent::UserEdit;
    if (name == "detach") return Intent::Detach;
    if (name == "adopt-candidate") return Intent::AdoptCandidate;
  }
  return std::unexpected(refusal("Choose a supported draft edit intent."));
}

// Steps 3 to 6 shared by save_expression_draft and recover_draft, once the
// text and the origin before the intent are known.
app::Status save_draft(Application& app, const model::DraftVersion& current, const std::string& text,
                       model::InputOrigin origin) {
  if (core::utf8_scalar_count(text) > kMaxExpression)
    return std::unexpected(refusal("Keep this expression within 1024 characters."));
  const json::Value& payload = app.mutation.payload;
  const Intent intent = LUMARO_TRY(intent_of(payload));
  switch (intent) {
    case Intent::UserEdit:
      if (auto* ink = std::get_if<model::InputOrigin::Ink>(&origin)) ink->corrected = true;
      if (auto* pages = std::get_if<model::InputOrigin::Pages>(&origin)) pages->corrected = true;
      break;
    case Intent::Detach:
      origin = model::InputOrigin::Typed{};
      break;
    case Intent::AdoptCandidate: {
      const std::string candidate_id(LUMARO_TRY(store::text(payload, "candidateId")));
      const model::Candidate candidate = LUMARO_TRY(
          v3::object<model::Candidate>(app.connection, Table::Candidates, app.mutation.notebook_id, candidate_id));
      if (candidate.source_revision_id != app.source_before.id)
        return std::unexpected(model::AppError("stale_candidate", "This interpretation belongs to earlier writing."));
      origin = model::InputOrigin::Ink{candidate.source_revision_id, candidate_id, text != candidate.latex};
      break;
    }
  }
  const model::DraftVersion saved =
      LUMARO_TRY(v3::new_draft(app.connection, app.mutation.notebook_id, text, origin, app.new_revision));
  if (saved.id != current.id) app.changed = true;
  // An edit of the learner's own makes the undone actions unreachable; taking
  // a recognised candidate does not.
  if (intent != Intent::AdoptCandidate && !app.head.redo.empty()) {
    LUMARO_CHECK(app.connection.execute_kept(kDropRedo, app.mutation.notebook_id));
    app.changed = true;
  }
  return {};
}

}  // namespace

app::Result<json::Value> create_notebook(base::Connection& connection, const json::Value& arguments,
                                         std::string_view command_id, std::string_view payload_hash) {
  const std::string notebook_id = store::id();
  const std::string name = LUMARO_TRY(title(LUMARO_TRY(store::text(arguments, "title"))));
  const std::string code = notation::asked(arguments);
  LUMARO_CHECK(connection.execute(kInsertNotebook, {notebook_id, name, code}));

  model::SourceRevision first;
  first.id = store::id();
  const std::string source_data = json::to_text(first);
  LUMARO_CHECK(connection.execute(kInsertFirstSource, {first.id, notebook_id, source_data}));
  LUMARO_CHECK(connection.execute(kSetSource, {first.id, notebook_id}));
  LUMARO_CHECK(v3::initialize(connection, notebook_id, false));
  LUMARO_CHECK(pages::initialize(connection, notebook_id));

  json::Value answer = json::to_value(LUMARO_TRY(view(connection, notebook_id, std::nullopt, std::nullopt)));
  const std::string stored = json::write(answer);
  LUMARO_CHECK(connection.execute(kInsertCommand, {command_id, notebook_id, payload_hash, stored}));
  return answer;
}

app::Status rename_notebook(Application& app) {
  const std::string name = LUMARO_TRY(title(LUMARO_TRY(store::text(app.mutation.payload, "title"))));
  if (name == app.notebook.title) return {};
  LUMARO_CHECK(app.connection.execute_kept(kRename, {name, app.mutation.notebook_id}));
  app.changed = true;
  return {};
}

app::Status apply_ink_edit(Application& app) {
  json::Value* added = optional_member(app.mutation.payload, "addStroke");
  const bool adds = added != nullptr;
  if (adds) LUMARO_CHECK(keep_stroke(app, *added));
  std::vector<std::string> ids = LUMARO_TRY(active_strokes(app));
  const bool wiped = ids.empty() && !app.source_before.active_stroke_ids.empty();

  base::Connection& db = app.connection;
  const std::string_view notebook_id = app.mutation.notebook_id;
  app.source_after = LUMARO_TRY(v3::new_source(db, notebook_id, app.source_before, std::move(ids), app.new_revision));
  if (app.source_after->id == app.source_before.id && app.added_strokes.empty()) return {};
  app.changed = true;
  app.action_kind = adds ? "stroke" : "erase";
  // Only the source moved: a notebook without a document has nothing for the
  // document to follow, and a page that is not wiped keeps its mathematics.
  if (!wiped && !app.before.document_revision_id) {
    app.selection_after = app.before;
    app.selection_after->source_revision_id = app.source_after->id;
    return {};
  }

  // A wiped page takes along what was read from it.
  if (wiped) {
    std::optional<std::string_view> math_id;
    if (app.notebook.current_math_revision_id) math_id = *app.notebook.current_math_revision_id;
    const std::optional<model::InputOrigin> origin = LUMARO_TRY(v3::origin(db, math_id));
    if (origin && is_ink(*origin)) LUMARO_CHECK(db.execute_kept(kUnsetMath, notebook_id));
    const model::DraftVersion draft = LUMARO_TRY(v3::draft(db, notebook_id));
    if (is_ink(draft.origin))
      LUMARO_CHECK(v3::new_draft(db, notebook_id, "", model::InputOrigin::Typed{}, app.new_revision));
  }
  return {};
}

app::Status clear_thought(Application& app) {
  base::Connection& db = app.connection;
  const std::string_view notebook_id = app.mutation.notebook_id;
  LUMARO_CHECK(pages::clear(db, notebook_id, app.new_revision));
  LUMARO_CHECK(v3::new_source(db, notebook_id, {}, app.new_revision));
  LUMARO_CHECK(v3::new_draft(db, notebook_id, "", model::InputOrigin::Typed{}, app.new_revision));
  LUMARO_CHECK(db.execute_kept(kUnsetMath, notebook_id));
  const model::Selection after = LUMARO_TRY(v3::selection(db, notebook_id));
  app.changed = !(after == app.before);
  app.action_kind = "clear";
  return {};
}

app::Status save_expression_draft(Application& app) {
  const model::DraftVersion current = LUMARO_TRY(v3::draft(app.connection, app.mutation.notebook_id));
  const json::Value& payload = app.mutation.payload;
  LUMARO_CHECK(v3::check_base(payload, current.id));
  std::string text(LUMARO_TRY(store::text(payload, "expression")));
  model::InputOrigin origin = current.origin;
  if (const json::Value* from = optional_member(payload, "originDraftVersionId"); from != nullptr && from->is_string()) {
    origin = LUMARO_TRY(v3::object<model::DraftVersion>(app.connection, Table::DraftVersions, app.mutation.notebook_id,
                                                        from->get_ref<const std::string&>()))
                 .origin;
  }
  return save_draft(app, current, text, std::move(origin));
}

app::Status recover_draft(Application& app) {
  const model::DraftVersion current = LUMARO_TRY(v3::draft(app.connection, app.mutation.notebook_id));
  const json::Value& payload = app.mutation.payload;
  LUMARO_CHECK(v3::check_base(payload, current.id));
  const std::string version_id(LUMARO_TRY(store::text(payload, "draftVersionId")));
  model::DraftVersion version = LUMARO_TRY(
      v3::object<model::DraftVersion>(app.connection, Table::DraftVersions, app.mutation.notebook_id, version_id));
  return save_draft(app, current, version.text, std::move(version.origin));
}

app::Status save_question_draft(Application& app) {
  const json::Value& payload = app.mutation.payload;
  const model::QuestionDraftVersion current = LUMARO_TRY(v3::question(app.connection, app.mutation.notebook_id));
  LUMARO_CHECK(v3::check_base(payload, current.id));
  const std::string text(LUMARO_TRY(store::text(payload, "text")));
  if (core::utf8_scalar_count(text) > kMaxQuestion) return std::unexpected(refusal("Keep the question within 6000 characters."));
  lumaro::guides::QuestionContext context = current.context;
  if (const json::Value* given = optional_member(payload, "context"))
    context = LUMARO_TRY(decode<lumaro::guides::QuestionContext>(*given));
  LUMARO_CHECK(guides::step_context(app.connection, app.mutation.notebook_id, context));
  const model::QuestionDraftVersion saved = LUMARO_TRY(v3::new_question_with_context(
      app.connection, app.mutation.notebook_id, text, app.new_revision, context));
  if (saved.id != current.id) app.changed = true;
  return {};
}

}  // namespace lumaro::store::notebooks
