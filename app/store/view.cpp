/*
 * Assembles the whole notebook view by running a fixed series of reads and filling one struct as
 * it goes. The header and source revision come first because later reads take identifiers from
 * them: the current mathematics, the candidate, the recognition state and the active strokes. The
 * store's entry point checks the identifier and wraps the series in a transaction, whereas the
 * free function opens none and relies on its caller for a consistent state.
 */
#include "app/store/view.hpp"

#include <vector>

#include "app/base/connection.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_state.hpp"
#include "app/store/records.hpp"
#include "app/store/remembered_forms.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// A notebook without a current revision binds NULL to ?2; `id=NULL` holds for no row, so that case
// ends as "no row" without a branch of its own.
constexpr std::string_view kMathematics = "SELECT data FROM mathematics WHERE notebook_id=?1 AND id=?2";
// Candidates are tied to a source revision, so one made for an earlier source is not shown once
// the source has moved on.
constexpr std::string_view kCandidate =
    "SELECT data FROM candidates WHERE notebook_id=?1 AND source_id=?2 ORDER BY ordinal DESC LIMIT 1";
constexpr std::string_view kDraftExpression = "SELECT expression FROM drafts WHERE notebook_id=?1";
constexpr std::string_view kReviewBatch =
    "SELECT id FROM math_review_batches WHERE notebook_id=?1 ORDER BY rowid DESC LIMIT 1";

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// Keeps absence and damage apart: no text gives an empty optional, but text that does not read as
// a T is a failure.
template <class T>
app::Result<std::optional<T>> optional_record(std::optional<std::string> data) {
  if (!data) return std::nullopt;
  return LUMARO_TRY(read_json<T>(*data));
}

}  // namespace

app::Result<model::NotebookView> view(base::Connection& connection, std::string_view notebook_id,
                                      const std::optional<std::string>& message_cursor,
                                      const std::optional<std::string>& revision_cursor) {
  model::NotebookView view;
  view.notebook = LUMARO_TRY(notebook(connection, notebook_id));
  view.source_revision = LUMARO_TRY(v3::source(connection, notebook_id));

  // A current_math_id that names no revision of the notebook shows no mathematics.
  view.math_revision = LUMARO_TRY(optional_record<model::MathRevision>(LUMARO_TRY(optional_row(
      connection.query_row_kept(kMathematics, {notebook_id, view.notebook.current_math_revision_id}, text_cell)))));
  // The cached result is looked up by the revision actually read, so without one the result and
  // evaluation stay as the view was constructed.
  if (view.math_revision) {
    v3::CachedResult cached = LUMARO_TRY(v3::cached_result(connection, view.math_revision->id));
    view.result = std::move(cached.result);
    view.evaluation = std::move(cached.evaluation);
  }

  view.candidate = LUMARO_TRY(optional_record<model::Candidate>(
      LUMARO_TRY(optional_row(connection.query_row_kept(kCandidate, {notebook_id, view.source_revision.id}, text_cell)))));
  view.recognition = LUMARO_TRY(recognition_state(connection, notebook_id, view.source_revision.id));

  HistoryPage<model::TutorMessage> messages =
      LUMARO_TRY(paged<model::TutorMessage>(connection, Table::Messages, notebook_id, message_cursor));
  // The revisions are shown as they are: their JSON forms come from the memo
  // of immutable records, made once per stored text.
  const HistoryPage<std::string> history =
      LUMARO_TRY(paged_texts(connection, Table::Mathematics, notebook_id, revision_cursor));
  // From here on the messages live in the view; messages.records has been moved from and must not
  // be read again.
  view.messages = std::move(messages.records);
  view.messages_has_more = messages.has_more;
  view.history.forms.reserve(history.records.size());
  for (const std::string& text : history.records)
    view.history.forms.push_back(LUMARO_TRY(form_remembered<model::MathRevision>(text)));
  view.history_has_more = history.has_more;

  // Two layers of absence collapse into an empty string: the outer optional is empty when the
  // notebook has no draft row, the inner one when the row's expression is NULL.
  view.draft_expression =
      LUMARO_TRY(optional_row(connection.query_row_kept(kDraftExpression, notebook_id, [](const base::Row& row) {
        return row.get<std::optional<std::string>>(0);
      }))).value_or(std::nullopt).value_or(std::string());
  view.strokes = LUMARO_TRY(
      v3::objects<model::Stroke>(connection, Table::Strokes, notebook_id, view.source_revision.active_stroke_ids));

  // Guides are asked for by the messages of this page, so the identifiers are gathered after
  // paging, and from view.messages, where the records now are.
  std::vector<std::string> message_ids;
  message_ids.reserve(view.messages.size());
  for (const model::TutorMessage& message : view.messages) message_ids.push_back(message.id);
  view.guides = LUMARO_TRY(guides::summaries(connection, notebook_id, message_ids));
  view.guide_view = LUMARO_TRY(guides::position(connection, notebook_id));

  view.draft = LUMARO_TRY(v3::draft(connection, notebook_id));
  view.question_draft = LUMARO_TRY(v3::question(connection, notebook_id));
  view.editing = LUMARO_TRY(v3::editing(connection, notebook_id));

  // This is a view into the header's own string, so view.notebook must stay unchanged until the
  // origin is read. It follows the header rather than view.math_revision, and is therefore set
  // even when the header names a revision that was not found.
  std::optional<std::string_view> math_id;
  if (view.notebook.current_math_revision_id) math_id = *view.notebook.current_math_revision_id;
  view.math_origin = LUMARO_TRY(v3::origin(connection, math_id));
  view.paper_extent = LUMARO_TRY(v3::paper_extent(connection, notebook_id));
  view.pages = LUMARO_TRY(pages::projection(connection, notebook_id));
  view.math_document = LUMARO_TRY(foundation::projection(connection, notebook_id));
  // The newest batch by insertion order; the field stays empty when the notebook has none.
  view.math_review_batch_id = LUMARO_TRY(optional_row(connection.query_row_kept(kReviewBatch, notebook_id, text_cell)));
  return view;
}

}  // namespace lumaro::store

namespace lumaro::store {

app::Result<model::NotebookView> Store::view(std::string_view notebook_id,
                                             const std::optional<std::string>& message_cursor,
                                             const std::optional<std::string>& revision_cursor) {
  // Checked before the transaction begins, so a malformed identifier is refused without touching
  // the database.
  LUMARO_CHECK(validate_id(notebook_id));
  // One read transaction: the view's thirty-odd reads see one state of the
  // store, and take the database's shared lock once instead of once each.
  base::Transaction reading = LUMARO_TRY(connection_->transaction(base::Connection::Begin::Deferred));
  // A failed read returns from here, before the commit is reached.
  model::NotebookView view = LUMARO_TRY(store::view(*connection_, notebook_id, message_cursor, revision_cursor));
  // Although nothing was written, the commit ends the read, and should it fail its error is
  // returned in place of the finished view.
  LUMARO_CHECK(reading.commit());
  return view;
}

// Only the identifier is checked here; the cursor is passed on as received, and no transaction is
// opened around the call.
app::Result<json::Value> Store::draft_versions(std::string_view notebook_id,
                                               const std::optional<std::string>& cursor) {
  LUMARO_CHECK(validate_id(notebook_id));
  return v3::draft_versions(*connection_, notebook_id, cursor);
}

}  // namespace lumaro::store
