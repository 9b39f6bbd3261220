// The working state a notebook keeps as chains of immutable versions: the
// expression draft, the question draft and the ink source, each with one
// current version per notebook; the editing head with its redo frames; the
// paper extent; and the snapshot of all heads that undo and redo move.
//
// Invariants:
//  - every notebook has a current draft, question draft and source revision,
//    an editing head and a paper extent from the transaction that creates it;
//    a missing one is a storage failure, never an empty value;
//  - versions are only ever inserted; a new version's parent is the version
//    current before it and its ordinal the revision of the command writing it;
//  - a write equal to the current version writes nothing and answers the
//    current version;
//  - the `drafts` row of a notebook always holds the current draft's text.
// Writers run inside the caller's command transaction and open none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/editing.hpp"
#include "app/model/error.hpp"
#include "app/model/notebook.hpp"
#include "app/model/origin.hpp"
#include "app/model/question_context.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::v3 {

// The editing head: the action undo would take back, and the redo frames (the
// last is the next to redo).
struct Head {
  std::optional<std::string> action_id;
  model::RedoFrames redo;
};

app::Result<model::DraftVersion> draft(base::Connection& connection, std::string_view notebook_id);
// With the context kept for the version in question_contexts (kind `current`
// when none is kept), whatever the version's own text says.
app::Result<model::QuestionDraftVersion> question(base::Connection& connection, std::string_view notebook_id);
app::Result<model::SourceRevision> source(base::Connection& connection, std::string_view notebook_id);
// The identifier of the revision `source` reads, failing where it fails for a
// missing row, without reading the record (which lists every active stroke).
app::Result<std::string> source_id(base::Connection& connection, std::string_view notebook_id);
app::Result<Head> head(base::Connection& connection, std::string_view notebook_id);
// The head action as `undo`, the action of the last redo frame as `redo`.
app::Result<model::EditingState> editing(base::Connection& connection, std::string_view notebook_id);
app::Result<model::Surface> paper_extent(base::Connection& connection, std::string_view notebook_id);

// The current draft after writing `text` with `origin` (unchanged when both
// equal the current draft's).
app::Result<model::DraftVersion> new_draft(base::Connection& connection, std::string_view notebook_id,
                                           std::string_view text, const model::InputOrigin& origin,
                                           std::int64_t ordinal);
// The same, for a caller that read the current draft already in this
// transaction.
app::Result<model::DraftVersion> new_draft(base::Connection& connection, std::string_view notebook_id,
                                           const model::DraftVersion& current, std::string_view text,
                                           const model::InputOrigin& origin, std::int64_t ordinal);
// Makes a draft version of the notebook current and mirrors its text.
app::Status select_draft(base::Connection& connection, std::string_view notebook_id, std::string_view draft_id);
app::Result<model::QuestionDraftVersion> new_question_with_context(base::Connection& connection,
                                                                   std::string_view notebook_id,
                                                                   std::string_view text, std::int64_t ordinal,
                                                                   const lumaro::guides::QuestionContext& context);
// A new current source when the list differs (order counts) from the current one.
app::Result<model::SourceRevision> new_source(base::Connection& connection, std::string_view notebook_id,
                                              const std::vector<std::string>& active_stroke_ids,
                                              std::int64_t ordinal);
// The same, for a caller that read the current source already in this
// transaction (a long page of ink is not read and parsed twice).
app::Result<model::SourceRevision> new_source(base::Connection& connection, std::string_view notebook_id,
                                              const model::SourceRevision& current,
                                              std::vector<std::string> active_stroke_ids, std::int64_t ordinal);

// A text `baseDraftId` of the payload must name the current draft:
// "draft_conflict" otherwise. An absent or non-text one passes.
app::Status check_base(const json::Value& payload, std::string_view current_id);

// The snapshot of the notebook's heads; no notebook: "not_found".
app::Result<model::Selection> selection(base::Connection& connection, std::string_view notebook_id);

// Puts a snapshot back (undo and redo): the document head, the algebra and
// geometry selections (their other view members stay), the current source and
// mathematics (none stores NULL), the page collection and review heads (an
// absent one stays) and the current draft. The question draft is not part of
// a snapshot. Every id must name a record of the notebook ("not_found"), and
// the view stores may refuse a selection with their own codes. Writes run in
// the caller's transaction and stop at the first failure; the caller rolls
// back, so a refused snapshot leaves nothing half restored.
app::Status select(base::Connection& connection, std::string_view notebook_id, const model::Selection& snapshot);

// One page of the expression draft history, newest first: {"hasMore", "versions"}.
// The cursor names the oldest version already shown; the page continues after
// it in (ordinal, insertion) order, so versions written by one command are
// neither skipped nor repeated. An unknown notebook or a cursor that names no
// draft version of the notebook: "not_found".
app::Result<json::Value> draft_versions(base::Connection& connection, std::string_view notebook_id,
                                        const std::optional<std::string>& cursor);

}  // namespace lumaro::store::v3
