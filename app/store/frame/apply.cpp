// The command frame: the one way a command changes a notebook.
//
// One command, one transaction. In order: a command identifier already applied
// answers its stored answer and nothing else happens; the envelope is read
// strictly and the notebook's revision must be the one the page saw; the arm
// of the command's kind writes its rows; when it changed something the
// undoable action is recorded and the revision advances by exactly one; the
// answer is built, stored as a receipt under the command identifier, and the
// transaction commits. Any failure on the way rolls the whole command back, so
// no partial change, action, revision or receipt survives, and the same
// command can be sent again.
//
// A command that changed nothing is still stored (its identifier replays)
// and leaves the revision and `updated_at` as they were.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/model/view.hpp"
#include "app/store/document/document_edits.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/run_reads.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/view_commands.hpp"
#include "app/store/frame/apply.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/notebooks.hpp"
#include "app/store/frame/receipts.hpp"
#include "app/store/frame/source_cache.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/expressions.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/requests/requests.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

constexpr std::string_view kNow = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
constexpr std::string_view kInsertAction = "INSERT INTO notebook_actions VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kMoveHead = "UPDATE editing_heads SET head_id=?1,redo='[]' WHERE notebook_id=?2";
constexpr std::string_view kAdvance =
    "UPDATE notebooks SET revision=?1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?2";
constexpr std::string_view kInsertCommand = "INSERT INTO commands VALUES(?1,?2,?3,?4)";
constexpr std::string_view kNewestBatch =
    "SELECT id FROM math_review_batches WHERE notebook_id=?1 ORDER BY rowid DESC LIMIT 1";
constexpr std::string_view kCandidate =
    "SELECT data FROM candidates WHERE notebook_id=?1 AND source_id=?2 ORDER BY ordinal DESC LIMIT 1";
constexpr std::string_view kQuestionId = "SELECT draft_id FROM current_questions WHERE notebook_id=?1";
constexpr std::string_view kRequestMessages = "SELECT data FROM messages WHERE request_id=?1 ORDER BY ordinal";

// Admits a run of probability trials: a pending request and a pending run
// record, and the request's id for the answer. No undoable action is kept.
app::Status trials_arm(Application& app) {
  app.request_id = LUMARO_TRY(probability::admit(app.connection, app.mutation.notebook_id, app.mutation.payload));
  app.changed = true;
  return {};
}

// Every kind the frame knows, with its arm; a kind whose arm is not built
// answers "unknown_command" like a kind the frame does not know at all.
struct Kind {
  std::string_view name;
  Arm arm;
};

constexpr Kind kKinds[] = {
    // Notebook, ink and drafts.
    {"rename_notebook", notebooks::rename_notebook},
    {"apply_ink_edit", notebooks::apply_ink_edit},
    {"clear_thought", notebooks::clear_thought},
    {"save_expression_draft", notebooks::save_expression_draft},
    {"recover_draft", notebooks::recover_draft},
    {"save_question_draft", notebooks::save_question_draft},
    // Prepared mathematics.
    {"accept_expression", expressions::prepared_math},
    {"restore_revision", expressions::prepared_math},
    {"set_domain", expressions::prepared_math},
    {"set_parameter", expressions::prepared_math},
    {"set_evaluation_argument", expressions::prepared_math},
    {"apply_guided_case", expressions::guided_case},
    // Editing history.
    {"undo_edit", expressions::undo_edit},
    {"redo_edit", expressions::redo_edit},
    // Requests and guides.
    {"ask_tutor", requests::ask_tutor},
    {"continue_tutor", requests::continue_tutor},
    {"recognize_source", requests::recognize_source},
    {"start_guide", requests::start_guide},
    {"retry_guide", requests::retry_guide},
    {"set_guide_view", requests::set_guide_view},
    // Prepared document edits.
    {"accept_geometry_construction", document_edits::prepared_edit},
    {"branch_geometry_construction", document_edits::prepared_edit},
    {"accept_algebra_scope", document_edits::prepared_edit},
    {"branch_algebra_scope", document_edits::prepared_edit},
    {"accept_counting", document_edits::prepared_edit},
    {"branch_counting", document_edits::prepared_edit},
    {"accept_sequence", document_edits::prepared_edit},
    {"branch_sequence", document_edits::prepared_edit},
    {"accept_integer", document_edits::prepared_edit},
    {"branch_integer", document_edits::prepared_edit},
    {"accept_probability", document_edits::prepared_edit},
    {"branch_probability", document_edits::prepared_edit},
    {"accept_data", document_edits::prepared_edit},
    {"branch_data", document_edits::prepared_edit},
    {"accept_algebra_system", document_edits::prepared_edit},
    {"remove_algebra_system", document_edits::prepared_edit},
    {"accept_function_specification", document_edits::prepared_edit},
    {"set_geometry_inputs", document_edits::prepared_edit},
    {"remove_geometry_object", document_edits::prepared_edit},
    {"set_algebra_context", document_edits::prepared_edit},
    {"prepare_math_items", document_edits::prepared_edit},
    {"accept_math_items", document_edits::prepared_edit},
    {"remove_math_item", document_edits::prepared_edit},
    {"reorder_math_items", document_edits::prepared_edit},
    {"set_math_context", document_edits::prepared_edit},
    {"append_working_step", document_edits::prepared_edit},
    {"remove_working_step", document_edits::prepared_edit},
    {"set_integer_values", document_edits::prepared_edit},
    {"set_probability_inputs", document_edits::prepared_edit},
    {"set_counting_parameters", document_edits::prepared_edit},
    {"set_sequence_parameters", document_edits::prepared_edit},
    {"create_logic_proof", document_edits::prepared_edit},
    {"edit_logic_proof", document_edits::prepared_edit},
    {"remove_logic_proof", document_edits::prepared_edit},
    {"edit_data_rows", document_edits::prepared_edit},
    {"append_data_import", document_edits::prepared_edit},
    // Probability trials.
    {"start_probability_trials", trials_arm},
    // Pages.
    {"remove_page", pages::arm},
    {"rotate_page", pages::arm},
    {"reorder_pages", pages::arm},
    {"finish_page_import", pages::arm},
    {"adopt_page_extraction", pages::arm},
    {"save_page_reading", pages::arm},
    {"save_page_review_state", pages::arm},
    {"prepare_page_draft", pages::arm},
    // Data imports.
    {"begin_data_import", views::data_import},
    {"write_data_import_chunk", views::data_import},
    {"finish_data_import", views::data_import},
    {"discard_data_import", views::data_import},
    // View states.
    {"set_math_view", views::arm},
    {"set_logic_view", views::arm},
    {"set_algebra_view", views::arm},
    {"set_geometry_view", views::arm},
    {"set_integer_view", views::arm},
    {"set_counting_view", views::arm},
    {"set_sequence_view", views::arm},
    {"set_probability_view", views::arm},
    {"set_data_view", views::arm},
};

// The expression kinds that act on the notebook's own mathematics, which a
// notebook whose mathematics lives in a document changes through its items.
constexpr std::string_view kExpressionKinds[] = {"set_domain", "set_parameter", "restore_revision",
                                                 "accept_expression", "set_evaluation_argument"};

// Kinds whose receipt always carries the document projection.
constexpr std::string_view kDocumentViewKinds[] = {
    "set_math_view",     "set_data_view",     "set_logic_view",     "set_algebra_view",       "set_integer_view",
    "set_geometry_view", "set_counting_view", "set_sequence_view",  "set_probability_view",   "begin_data_import",
    "write_data_import_chunk", "finish_data_import", "discard_data_import"};

template <std::size_t N>
bool among(std::string_view kind, const std::string_view (&kinds)[N]) {
  return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

const Kind* find_kind(std::string_view kind) {
  for (const Kind& known : kKinds) {
    if (known.name == kind) return &known;
  }
  return nullptr;
}

model::AppError unknown_command() { return model::AppError("unknown_command", "This notebook command is unavailable."); }

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// After the arms that change the notebook's sources, the document follows them.
app::Status reconcile(Application& app) {
  const std::string_view kind = app.kind;
  if (kind == "apply_ink_edit" || kind == "remove_page" || kind == "finish_page_import")
    return foundation::reconcile(app.connection, app.mutation.notebook_id, false);
  if (kind == "clear_thought") return foundation::reconcile(app.connection, app.mutation.notebook_id, true);
  return {};
}

// Records the undoable action and makes it the editing head; answers what the
// editing state then is: the new action as `undo`, no redo frame left.
app::Result<model::EditingState> record_action(Application& app, const model::Selection& after) {
  model::NotebookAction action;
  action.id = store::id();
  action.notebook_id = app.mutation.notebook_id;
  action.parent_action_id = app.head.action_id;
  action.kind = *app.action_kind;
  action.before = app.before;
  action.after = after;
  action.draft_changed = app.before.draft_version_id != after.draft_version_id;
  action.created_at = LUMARO_TRY(command_time(app));
  const std::string data = json::to_text(action);
  LUMARO_CHECK(app.connection.execute_kept(
      kInsertAction, {action.id, action.notebook_id, app.head.action_id, data, app.new_revision}));
  // The view after the command reads the action at the editing head.
  remember_written(data, action);
  LUMARO_CHECK(app.connection.execute_kept(kMoveHead, {action.id, action.notebook_id}));
  model::EditingState editing;
  editing.head_action_id = action.id;
  editing.undo = model::ActionDescriptor{action.id, action.kind};
  return editing;
}

// The current draft after the arm when the arm left it in the frame; versions
// never change once written, so it is current exactly when the selection
// after names it.
app::Result<model::DraftVersion> draft_after(Application& app, const model::Selection& after) {
  if (app.draft_after && app.draft_after->id == after.draft_version_id) return *app.draft_after;
  return v3::draft(app.connection, app.mutation.notebook_id);
}

// The current source after the arm when the frame already holds it. Versions
// never change once written, so a revision the arm holds is the current one
// exactly when it bears the identifier the selection after names.
model::SourceRevision* held_source(Application& app, const model::Selection& after) {
  if (app.source_after && app.source_after->id == after.source_revision_id) return &*app.source_after;
  if (app.source_before.id == after.source_revision_id) return &app.source_before;
  return nullptr;
}

// The ink part of a receipt: the current source, the strokes it holds that the
// source before did not (then any other stroke the arm added), its newest
// candidate and the recognition state.
app::Result<json::Value> source_change(Application& app, const model::Selection& after) {
  base::Connection& db = app.connection;
  const std::string_view notebook_id = app.mutation.notebook_id;
  std::optional<model::SourceRevision> read;
  const model::SourceRevision* held = held_source(app, after);
  if (held == nullptr) read = LUMARO_TRY(v3::source(db, notebook_id));
  const model::SourceRevision& current = held != nullptr ? *held : *read;
  std::vector<std::string> added = not_held(current.active_stroke_ids, app.source_before.active_stroke_ids);
  for (const std::string& id : not_held(app.added_strokes, added)) added.push_back(id);

  json::Value source = json::Value::object();
  source["revision"] = json::to_value(current);
  // A stroke this command wrote is listed as written (and handed over: the
  // receipt is its last use); the others come from the table.
  json::Value strokes = json::Value::array();
  for (const std::string& id : added) {
    const auto written = std::find_if(app.written_strokes.begin(), app.written_strokes.end(), [&](const json::Value& stroke) {
      const auto found = stroke.find("id");
      return found != stroke.end() && found->is_string() && found->get_ref<const std::string&>() == id;
    });
    strokes.push_back(written != app.written_strokes.end()
                          ? std::move(*written)
                          : json::to_value(LUMARO_TRY(v3::object<model::Stroke>(db, Table::Strokes, notebook_id, id))));
  }
  source["addedStrokes"] = std::move(strokes);
  const std::optional<std::string> candidate =
      LUMARO_TRY(optional_row(db.query_row_kept(kCandidate, {notebook_id, current.id}, text_cell)));
  source["candidate"] = candidate ? json::to_value(LUMARO_TRY(read_json<model::Candidate>(*candidate)))
                                  : json::Value(nullptr);
  source["recognition"] = json::to_value(LUMARO_TRY(recognition_state(db, notebook_id, current.id)));
  return source;
}

app::Result<json::Value> mathematics_change(Application& app, const model::Selection& after) {
  base::Connection& db = app.connection;
  json::Value mathematics = json::Value::object();
  mathematics["revision"] = nullptr;
  mathematics["result"] = nullptr;
  mathematics["evaluation"] = nullptr;
  const v3::PreparedMath* written =
      app.wrote_new_math && app.inputs.math && after.math_revision_id == app.inputs.math->revision.id
          ? &*app.inputs.math
          : nullptr;
  if (written != nullptr) {
    mathematics["revision"] = json::to_value(written->revision);
    if (written->result) mathematics["result"] = json::to_value(*written->result);
    if (written->result && written->evaluation) mathematics["evaluation"] = json::to_value(*written->evaluation);
    mathematics["origin"] = json::to_value(written->origin);
    mathematics["computationDiagnostic"] = app.diagnostic ? json::to_value(*app.diagnostic) : json::Value(nullptr);
    return mathematics;
  }
  std::optional<std::string_view> math_id;
  if (after.math_revision_id) {
    math_id = *after.math_revision_id;
    mathematics["revision"] = json::to_value(LUMARO_TRY(
        v3::object<model::MathRevision>(db, Table::Mathematics, app.mutation.notebook_id, *after.math_revision_id)));
    const v3::CachedResult cached = LUMARO_TRY(v3::cached_result(db, math_id));
    if (cached.result) mathematics["result"] = json::to_value(*cached.result);
    if (cached.evaluation) mathematics["evaluation"] = json::to_value(*cached.evaluation);
  }
  const std::optional<model::InputOrigin> origin = LUMARO_TRY(v3::origin(db, math_id));
  mathematics["origin"] = origin ? json::to_value(*origin) : json::Value(nullptr);
  mathematics["computationDiagnostic"] = app.diagnostic ? json::to_value(*app.diagnostic) : json::Value(nullptr);
  return mathematics;
}

// `editing` is the editing state when the command recorded an action (the
// frame wrote it just now), none otherwise.
app::Result<json::Value> changes(Application& app, const model::Selection& after,
                                 const std::optional<model::EditingState>& editing) {
  base::Connection& db = app.connection;
  const std::string_view notebook_id = app.mutation.notebook_id;
  const std::string_view kind = app.kind;
  const model::Selection& before = app.before;
  json::Value out = json::Value::object();

  if (before.document_revision_id != after.document_revision_id || among(kind, kDocumentViewKinds))
    out["mathDocument"] = LUMARO_TRY(foundation::projection(db, notebook_id));
  if (kind == "prepare_math_items") {
    const std::optional<std::string> batch = LUMARO_TRY(optional_row(db.query_row_kept(kNewestBatch, notebook_id, text_cell)));
    out["mathReviewBatchId"] = batch ? json::Value(*batch) : json::Value(nullptr);
  }
  if (before.page_collection_revision_id != after.page_collection_revision_id ||
      before.page_review_state_id != after.page_review_state_id || kind == "adopt_page_extraction" ||
      kind == "save_page_reading")
    out["pages"] = LUMARO_TRY(pages::projection(db, notebook_id));
  if (before.source_revision_id != after.source_revision_id || !app.added_strokes.empty() ||
      kind == "recognize_source") {
    out["source"] = LUMARO_TRY(source_change(app, after));
    out["paperExtent"] = json::to_value(LUMARO_TRY(v3::paper_extent(db, notebook_id)));
  }
  if (before.math_revision_id != after.math_revision_id) out["mathematics"] = LUMARO_TRY(mathematics_change(app, after));
  if (before.draft_version_id != after.draft_version_id || kind == "recover_draft" || kind == "save_expression_draft")
    out["draft"] = json::to_value(LUMARO_TRY(draft_after(app, after)));
  const std::string question_id = LUMARO_TRY(db.query_row_kept(kQuestionId, notebook_id, text_cell));
  if (question_id != app.question_before_id || kind == "save_question_draft")
    out["questionDraft"] = json::to_value(LUMARO_TRY(v3::question(db, notebook_id)));
  if (app.changed) out["editing"] = json::to_value(editing ? *editing : LUMARO_TRY(v3::editing(db, notebook_id)));
  if (app.request_id && kind != "recognize_source") {
    base::Statement statement = LUMARO_TRY(db.prepare_kept(kRequestMessages));
    const std::vector<std::string> texts =
        LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(*app.request_id, text_cell))));
    json::Value messages = json::Value::array();
    for (const std::string& data : texts) messages.push_back(LUMARO_TRY(read_json_value(data)));
    out["messages"] = std::move(messages);
  }
  if (kind == "set_guide_view") out["guideView"] = LUMARO_TRY(guides::position(db, notebook_id));
  return out;
}

app::Result<json::Value> answer(Application& app, const model::Selection& after,
                                const std::optional<model::EditingState>& editing) {
  json::Value receipt = json::Value::object();
  receipt["kind"] = "notebookMutation";
  receipt["version"] = 1;
  receipt["commandId"] = app.mutation.command_id;
  receipt["baseRevision"] = app.notebook.revision;
  receipt["changes"] = LUMARO_TRY(changes(app, after, editing));
  receipt["notebook"] = json::to_value(LUMARO_TRY(notebook(app.connection, app.mutation.notebook_id)));
  if (!app.request_id) return receipt;

  json::Value admission = json::Value::object();
  admission["requestId"] = *app.request_id;
  if (app.kind == "start_guide" || app.kind == "retry_guide") admission["guideId"] = *app.request_id;
  admission["admission"] = std::move(receipt);
  return admission;
}

}  // namespace

app::Result<std::string> command_time(Application& app) {
  if (!app.now) app.now = LUMARO_TRY(app.connection.query_row_kept(kNow, {}, text_cell));
  return *app.now;
}

namespace {

// Empties a value's lists before it is dropped. nlohmann's destructor moves
// every element of a list through a stack of its own before destroying it,
// which for the 64 Ki numbers of an upload's piece costs more than reading
// them; emptied first, a list of plain values goes element by element.
void drop_lists(json::Value& value) {
  if (value.is_object()) {
    for (auto& [key, member] : value.get_ref<json::Value::object_t&>()) drop_lists(member);
  } else if (value.is_array()) {
    json::Value::array_t& list = value.get_ref<json::Value::array_t&>();
    for (json::Value& element : list)
      if (element.is_structured()) drop_lists(element);
    list.clear();
  }
}

struct NotebookSource {
  std::string notebook_id;
  model::SourceRevision revision;
};

// Steps 6 to 17 for every kind but create_notebook, inside the transaction.
// The notebook's current source revision is taken from `sources` when it is
// kept there; `current_source` is given the current source after the command
// (with its notebook) when the frame holds it, for the caller to keep once the
// command commits.
app::Result<json::Value> apply_in(base::Connection& db, std::string_view kind, json::Value arguments,
                                  std::string_view payload_hash, ApplyInputs inputs,
                                  std::optional<StrokeTexts> added_stroke, std::optional<std::string> piece_text,
                                  SourceCache& sources, data::OriginalMemo& originals,
                                  std::optional<NotebookSource>& current_source) {
  json::Result<Mutation> envelope = read_mutation(std::move(arguments));
  if (!envelope) return std::unexpected(invalid_data());
  Application app{.connection = db,
                  .kind = kind,
                  .mutation = std::move(*envelope),
                  .inputs = std::move(inputs),
                  .added_stroke = std::move(added_stroke),
                  .piece_text = std::move(piece_text),
                  .originals = &originals};
  const std::string& notebook_id = app.mutation.notebook_id;
  LUMARO_CHECK(validate_id(notebook_id));
  app.notebook = LUMARO_TRY(notebook(db, notebook_id));

  if (app.notebook.revision != app.mutation.expected_revision)
    return std::unexpected(model::AppError(
        "revision_conflict", "The notebook changed. Reload its saved state before applying this edit."));
  if (app.notebook.revision >= static_cast<std::uint64_t>(kLastRevision))
    return std::unexpected(model::AppError("invalid_request", "Notebook revision limit reached."));
  app.new_revision = static_cast<std::int64_t>(app.notebook.revision) + 1;

  app.before = LUMARO_TRY(v3::selection(db, notebook_id));
  if (std::optional<model::SourceRevision> kept = sources.take(notebook_id, app.before.source_revision_id))
    app.source_before = std::move(*kept);
  else
    app.source_before = LUMARO_TRY(v3::source(db, notebook_id));
  app.question_before_id = LUMARO_TRY(db.query_row_kept(kQuestionId, notebook_id, text_cell));
  app.head = LUMARO_TRY(v3::head(db, notebook_id));

  if (app.before.document_revision_id && among(kind, kExpressionKinds))
    return std::unexpected(model::AppError("item_context_required",
                                           "Use the selected mathematical item's review and context controls."));
  const Kind* known = find_kind(kind);
  if (known == nullptr || known->arm == nullptr) return std::unexpected(unknown_command());
  LUMARO_CHECK(known->arm(app));
  LUMARO_CHECK(reconcile(app));

  const model::Selection after =
      app.selection_after ? std::move(*app.selection_after) : LUMARO_TRY(v3::selection(db, notebook_id));
  std::optional<model::EditingState> editing;
  if (app.changed && app.action_kind) editing = LUMARO_TRY(record_action(app, after));
  if (app.changed) LUMARO_CHECK(db.execute_kept(kAdvance, {app.new_revision, notebook_id}));

  json::Value result = LUMARO_TRY(answer(app, after, editing));
  const std::string receipt = LUMARO_TRY(v3::compact_text(result));
  LUMARO_CHECK(db.execute_kept(kInsertCommand, {app.mutation.command_id, notebook_id, payload_hash, receipt}));
  if (model::SourceRevision* held = held_source(app, after)) current_source = NotebookSource{notebook_id, std::move(*held)};
  drop_lists(app.mutation.payload);
  return result;
}

// The stroke an ink edit adds, in the object form of the envelope: its
// canonical text goes into the command's hash and its record text is what the
// arm stores, both written in one pass. None for every other command and
// form; the hash and the arm then write the stroke each on their own.
struct AddedStroke {
  const json::Value* value = nullptr;
  StrokeTexts texts;
};

// The member `key` of the payload of a `wanted` command; none for another
// command or an envelope without it.
const json::Value* payload_member(std::string_view kind, std::string_view wanted, const json::Value& arguments,
                                  const char* key) {
  if (kind != wanted || !arguments.is_object()) return nullptr;
  const auto payload = arguments.find("payload");
  if (payload == arguments.end() || !payload->is_object()) return nullptr;
  const auto member = payload->find(key);
  return member == payload->end() ? nullptr : &*member;
}

std::optional<AddedStroke> added_stroke(std::string_view kind, const json::Value& arguments) {
  const json::Value* stroke = payload_member(kind, "apply_ink_edit", arguments, "addStroke");
  if (stroke == nullptr) return std::nullopt;
  std::optional<StrokeTexts> texts = stroke_texts(*stroke);
  if (!texts) return std::nullopt;
  return AddedStroke{stroke, std::move(*texts)};
}

// The bytes of an upload's piece and their JSON text, written once for the
// command's hash and the piece's stored text. None for every other command
// and for bytes that are not a list of bytes (the arm refuses those).
struct PieceBytes {
  const json::Value* value = nullptr;
  std::string text;
};

std::optional<PieceBytes> piece_bytes(std::string_view kind, const json::Value& arguments) {
  const json::Value* bytes = payload_member(kind, "write_data_import_chunk", arguments, "bytes");
  if (bytes == nullptr) return std::nullopt;
  std::optional<std::string> text = data::byte_list_text(*bytes);
  if (!text) return std::nullopt;
  return PieceBytes{bytes, std::move(*text)};
}

}  // namespace

app::Result<std::optional<json::Value>> Store::replay(std::string_view command, const json::Value& arguments) {
  if (command != "create_notebook" && arguments.is_array())
    return store::replay(*connection_, command, envelope_object(arguments));
  return store::replay(*connection_, command, arguments);
}

app::Result<json::Value> Store::apply_full(std::string_view command, json::Value arguments, ApplyInputs inputs) {
  base::Connection& db = *connection_;
  // Both forms of the envelope go on as its object form.
  if (command != "create_notebook") arguments = envelope_object(std::move(arguments));
  if (std::optional<json::Value> replayed = LUMARO_TRY(store::replay(db, command, arguments)))
    return std::move(*replayed);

  const std::string command_id(LUMARO_TRY(text(arguments, "commandId")));
  LUMARO_CHECK(validate_id(command_id));
  std::optional<AddedStroke> stroke = added_stroke(command, arguments);
  std::optional<PieceBytes> piece = piece_bytes(command, arguments);
  const std::string payload_hash =
      stroke  ? LUMARO_TRY(hash(command, arguments, *stroke->value, stroke->texts.canonical))
      : piece ? LUMARO_TRY(hash(command, arguments, *piece->value, piece->text))
              : LUMARO_TRY(hash(command, arguments));
  std::optional<std::string> piece_text;
  if (piece) piece_text = std::move(piece->text);
  piece.reset();  // nor is this one's
  std::optional<StrokeTexts> stroke_forms;
  if (stroke) stroke_forms = std::move(stroke->texts);
  stroke.reset();  // its pointer into the arguments is not used past here

  // Immediate: the command waits up to the busy time-out for another
  // connection's write lock instead of failing when its first write comes.
  base::Transaction transaction = LUMARO_TRY(db.transaction(base::Connection::Begin::Immediate));
  std::optional<NotebookSource> current_source;
  json::Value result =
      command == "create_notebook"
          ? LUMARO_TRY(notebooks::create_notebook(db, arguments, command_id, payload_hash))
          : LUMARO_TRY(apply_in(db, command, std::move(arguments), payload_hash, std::move(inputs),
                                std::move(stroke_forms), std::move(piece_text), *sources_, *originals_,
                                current_source));
  // A commit the disk refused may still be in the store's files whole: the
  // answer is what the store holds once it reads them afresh.
  const bool unconfirmed = LUMARO_TRY(commit_settled(
      transaction, [&](base::Connection& reopened) { return command_stored(reopened, command_id, payload_hash); }));
  if (unconfirmed) {
    mark_unconfirmed(result);
    return result;
  }
  // Only now is the revision certainly stored.
  if (current_source) sources_->keep(current_source->notebook_id, std::move(current_source->revision));
  // The snapshots kept for runs of a notebook this write changed are never
  // found again. Let go of now, they no longer hold the lists of records
  // that the next read takes over from the document's last read, so that
  // read moves them rather than copying every record of the document. Those
  // of the notebooks it left as they were stay.
  let_go_of_moved_runs();
  return result;
}

}  // namespace lumaro::store
