/*
 * Applies prepared mathematics to a notebook and moves its selection through the undo history.
 * Each entry point takes its input from the shared Application and writes through its connection;
 * what happened is left in fields such as `changed` and `diagnostic`. guided_case ends in
 * prepared_math unless a prepared edit was supplied, and prepared_math runs its checks before it
 * stores anything. Undo and redo mirror each other: undo pushes a frame that says what it moved,
 * redo pops it, and both finish in cache_moved.
 */
#include "app/store/math/expressions.hpp"

#include <variant>

#include "app/base/connection.hpp"
#include "app/model/math.hpp"
#include "app/store/document/document_edits.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::expressions {
namespace {

// An existing row with the same identifier stays as it is, so restoring an old revision does not
// rewrite its text or its last column.
constexpr std::string_view kInsertRevision = "INSERT OR IGNORE INTO mathematics VALUES(?1,?2,?3,?4)";
constexpr std::string_view kInsertOrigin = "INSERT OR IGNORE INTO math_input_origins VALUES(?1,?2,?3)";
constexpr std::string_view kSelectRevision = "UPDATE notebooks SET current_math_id=?1 WHERE id=?2";
// An UPDATE creates nothing, so the notebook's editing_heads row must exist before the head can
// move.
constexpr std::string_view kMoveHead = "UPDATE editing_heads SET head_id=?1,redo=?2 WHERE notebook_id=?3";

model::AppError invalid_request(std::string_view message) {
  return model::AppError("invalid_request", std::string(message));
}

// The undoable action each kind records.
std::string_view action_word(std::string_view kind) {
  // Kinds not listed here fall through to "evaluation"; set_evaluation_argument relies on that.
  if (kind == "accept_expression") return "accept";
  if (kind == "restore_revision") return "restore";
  if (kind == "set_domain") return "domain";
  if (kind == "set_parameter") return "parameter";
  if (kind == "apply_guided_case") return "guided_case";
  return "evaluation";
}

// What a learner sees as the revision's input.
const std::string& input_of(const model::MathRevision& revision) {
  // Returns a reference into `revision`, so the result must not outlive it.
  return revision.accepted_input ? *revision.accepted_input : revision.expression;
}

// Two revisions are the same mathematics when these parts agree.
bool same_mathematics(const model::MathRevision& a, const model::MathRevision& b) {
  // Identifier and creation time are left out, so two separately stored revisions can count as the
  // same mathematics.
  return a.expression == b.expression && a.accepted_input == b.accepted_input && a.parameter == b.parameter &&
         a.domain == b.domain && a.evaluation_argument == b.evaluation_argument;
}

// An origin from photographed pages must name a page collection version of
// the notebook and hold passages that match their readings on active pages;
// every other origin passes.
app::Status check_pages_origin(Application& app, const model::InputOrigin& origin) {
  return pages::check_origin(app.connection, app.mutation.notebook_id, origin);
}

// Adds a freshness check for ink to the pages check; an origin of another type is done after the
// first step.
app::Status check_accepted_origin(Application& app, const model::InputOrigin& origin) {
  LUMARO_CHECK(check_pages_origin(app, origin));
  const auto* ink = std::get_if<model::InputOrigin::Ink>(&origin);
  if (ink == nullptr) return {};
  // Ink must have been read from the writing that is current now. If the origin names source s1
  // and the notebook has moved on to s2, the command is refused.
  if (ink->source_revision_id != app.source_before.id)
    return std::unexpected(model::AppError("stale_candidate", "Review the current writing before accepting."));
  // The candidate is optional, but a named one must be found in this notebook and come from the
  // same source revision as the origin.
  if (ink->candidate_id) {
    const model::Candidate candidate =
        LUMARO_TRY(v3::object<model::Candidate>(app.connection, Table::Candidates, app.mutation.notebook_id, *ink->candidate_id));
    if (candidate.source_revision_id != ink->source_revision_id)
      return std::unexpected(model::AppError("stale_candidate", "The candidate source changed."));
  }
  return {};
}

// Whether the expression draft follows the revision the command selects.
app::Result<bool> draft_follows(Application& app, const model::DraftVersion& draft,
                                const std::optional<model::MathRevision>& before) {
  // Only a text draftVersionId that names another draft says no. With "d1" in the payload and d2
  // current, the draft is left alone, which keeps what was written after the command was made. A
  // missing or non-text member counts as agreement.
  if (app.kind == "accept_expression") {
    const json::Value& payload = app.mutation.payload;
    if (!payload.is_object()) return true;
    const auto named = payload.find("draftVersionId");
    return named == payload.end() || !named->is_string() || named->get_ref<const std::string&>() == draft.id;
  }
  // The draft follows a restore only while it still reads exactly as the input of the revision
  // being left; a draft edited since then stays.
  if (app.kind == "restore_revision") return before && draft.text == input_of(*before);
  return false;
}

// The revision row is written first because the origin, the result and the notebook's selection
// all refer to its identifier.
app::Status store_and_select(Application& app, const v3::PreparedMath& prepared) {
  base::Connection& db = app.connection;
  const std::string& notebook_id = app.mutation.notebook_id;
  const model::MathRevision& revision = prepared.revision;
  const std::string text = json::to_text(revision);
  LUMARO_CHECK(db.execute_kept(kInsertRevision, {revision.id, notebook_id, text, app.new_revision}));
  // Must be the same text that was bound to the insert, since it is remembered together with the
  // revision it stands for.
  remember_written(text, revision);
  LUMARO_CHECK(db.execute_kept(kInsertOrigin, {revision.id, notebook_id, json::to_text(prepared.origin)}));
  // A preparation without a result is still stored and selected; prepared_math passes its failure
  // on as the diagnostic.
  if (prepared.result) LUMARO_CHECK(v3::cache_result(db, revision.id, *prepared.result, prepared.evaluation));
  LUMARO_CHECK(db.execute_kept(kSelectRevision, {revision.id, notebook_id}));
  app.changed = true;
  return {};
}

// After undo or redo: the prepared mathematics must be what the move selected;
// its result is cached.
app::Status cache_moved(Application& app) {
  // A move without prepared mathematics has nothing to compare or cache and succeeds.
  if (!app.inputs.math) return {};
  const v3::PreparedMath& prepared = *app.inputs.math;
  // Read afresh from the database, because `app.before` still holds the selection from before the
  // move.
  const model::Selection selected = LUMARO_TRY(v3::selection(app.connection, app.mutation.notebook_id));
  if (selected.math_revision_id != prepared.revision.id)
    return std::unexpected(model::AppError("revision_conflict", "The selected mathematics changed."));
  app.diagnostic = prepared.failure;
  if (prepared.result)
    LUMARO_CHECK(v3::cache_result(app.connection, prepared.revision.id, *prepared.result, prepared.evaluation));
  return {};
}

// An empty `head_id` places the history before its first action. The whole frame list is replaced,
// so callers pass the complete new list.
app::Status write_head(Application& app, const std::optional<std::string>& head_id, const model::RedoFrames& frames) {
  LUMARO_CHECK(app.connection.execute_kept(kMoveHead, {head_id, json::to_text(frames), app.mutation.notebook_id}));
  app.changed = true;
  return {};
}

}  // namespace

// Decides whether the prepared revision must be stored, then whether the draft follows, and
// finally describes the resulting selection and action for the caller.
app::Status prepared_math(Application& app) {
  if (!app.inputs.math) return std::unexpected(invalid_request("Mathematical preparation is required."));
  v3::PreparedMath& prepared = *app.inputs.math;
  base::Connection& db = app.connection;
  const std::string& notebook_id = app.mutation.notebook_id;

  // A restored revision keeps its own creation time; the other kinds take the time of the command.
  if (app.kind != "restore_revision") prepared.revision.created_at = LUMARO_TRY(command_time(app));
  app.diagnostic = prepared.failure;
  if (app.kind == "accept_expression") LUMARO_CHECK(check_accepted_origin(app, prepared.origin));

  // Stays empty when the notebook has no selected mathematics, and then the prepared revision is
  // always stored.
  std::optional<model::MathRevision> current;
  if (app.notebook.current_math_revision_id)
    current = LUMARO_TRY(
        v3::object<model::MathRevision>(db, Table::Mathematics, notebook_id, *app.notebook.current_math_revision_id));
  bool store = true;
  // Repeating the current mathematics with the same origin stores nothing: setting the domain it
  // already has leaves m5 selected. Restoring m3 when it matches m5 still selects m3, because the
  // identifiers differ. A different origin, or none stored, leads to a store even when the
  // mathematics agree.
  if (current && same_mathematics(*current, prepared.revision)) {
    const std::optional<model::InputOrigin> stored = LUMARO_TRY(v3::origin(db, current->id));
    if (stored == prepared.origin)
      store = app.kind == "restore_revision" && prepared.revision.id != current->id;
  }
  if (store) {
    LUMARO_CHECK(store_and_select(app, prepared));
    // A restored revision keeps its identifier, so its rows may be older ones
    // that the inserts left in place; every other kind wrote a new identifier.
    app.wrote_new_math = app.kind != "restore_revision";
  }

  model::DraftVersion draft = LUMARO_TRY(v3::draft(db, notebook_id));
  // `current` is the revision from before this command, which the restore rule needs; the
  // notebook's selection may already have moved.
  if (LUMARO_TRY(draft_follows(app, draft, current))) {
    draft = LUMARO_TRY(
        v3::new_draft(db, notebook_id, draft, input_of(prepared.revision), prepared.origin, app.new_revision));
    // A draft that kept its identifier does not count as a change.
    if (draft.id != app.before.draft_version_id) app.changed = true;
  }
  // Only the mathematics and the draft can have moved.
  app.selection_after = app.before;
  // When nothing was stored, the selection keeps the earlier revision and not the prepared
  // identifier, which has no row of its own from this command.
  if (store) app.selection_after->math_revision_id = prepared.revision.id;
  app.selection_after->draft_version_id = draft.id;
  app.draft_after = std::move(draft);
  app.action_kind = std::string(action_word(app.kind));
  return {};
}

app::Status guided_case(Application& app) {
  // A case that changes the mathematical document or a topic's view comes as
  // a prepared edit, checked by the service against the guide's own capture.
  if (app.inputs.edit) return document_edits::prepared_edit(app);
  if (!app.inputs.math) return std::unexpected(invalid_request("Mathematical preparation is required."));
  // Runs before prepared_math, so a refused case returns before any revision is stored or
  // selected.
  LUMARO_CHECK(guides::check_apply(app.connection, app.mutation.notebook_id, app.mutation.payload,
                                   app.notebook.current_math_revision_id));
  return prepared_math(app);
}

// Moves the selection to the head action's `before` and the head to that action's parent. Without
// a head action there is nothing to undo, and only cache_moved runs.
app::Status undo_edit(Application& app) {
  base::Connection& db = app.connection;
  const std::string& notebook_id = app.mutation.notebook_id;
  if (app.head.action_id) {
    const model::NotebookAction action =
        LUMARO_TRY(v3::object<model::NotebookAction>(db, Table::NotebookActions, notebook_id, *app.head.action_id));
    const model::Selection& current = app.before;
    model::Selection target = action.before;
    // The draft goes back only if it is still the one the action left. For an action that took d1
    // to d2, a current d2 returns to d1, while a later d3 stays.
    const bool moved_draft = action.draft_changed && current.draft_version_id == action.after.draft_version_id;
    if (!moved_draft) target.draft_version_id = current.draft_version_id;
    // The same rule for the page review, where a difference between `before` and `after` shows
    // that the action changed it.
    const bool moved_page_review = action.before.page_review_state_id != action.after.page_review_state_id &&
                                   current.page_review_state_id == action.after.page_review_state_id;
    if (!moved_page_review) target.page_review_state_id = current.page_review_state_id;
    LUMARO_CHECK(v3::select(db, notebook_id, target));

    model::RedoFrames frames = app.head.redo;
    // The frame keeps what was moved and where it landed, so that redo can tell whether the
    // learner has changed it since.
    frames.push_back(model::RedoFrame{action.id, moved_draft, target.draft_version_id, moved_page_review,
                                      target.page_review_state_id});
    // With a1 as parent of a2 and the head at a2, the head becomes a1 and a2's frame goes to the
    // end of the redo list.
    LUMARO_CHECK(write_head(app, action.parent_action_id, frames));
  }
  return cache_moved(app);
}

// Takes the newest frame and moves the selection to its action's `after`. With no frames the
// selection stays, and only cache_moved runs.
app::Status redo_edit(Application& app) {
  base::Connection& db = app.connection;
  const std::string& notebook_id = app.mutation.notebook_id;
  if (!app.head.redo.empty()) {
    // Works on a copy, so `app.head` keeps the frames as they were before the command.
    model::RedoFrames frames = app.head.redo;
    const model::RedoFrame frame = std::move(frames.back());
    frames.pop_back();
    const model::NotebookAction action =
        LUMARO_TRY(v3::object<model::NotebookAction>(db, Table::NotebookActions, notebook_id, frame.action_id));
    const model::Selection& current = app.before;
    model::Selection target = action.after;
    // The draft moves forward only if undo moved it back and it is still where undo left it. If
    // undo went from d2 to d1, a current d1 returns to d2, but a newer d4 stays.
    if (!(frame.moved_draft && current.draft_version_id == frame.resulting_draft_id))
      target.draft_version_id = current.draft_version_id;
    if (!(frame.moved_page_review && current.page_review_state_id == frame.resulting_page_review_id))
      target.page_review_state_id = current.page_review_state_id;
    LUMARO_CHECK(v3::select(db, notebook_id, target));
    LUMARO_CHECK(write_head(app, action.id, frames));
  }
  return cache_moved(app);
}

}  // namespace lumaro::store::expressions
