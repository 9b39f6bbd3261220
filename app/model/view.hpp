// NotebookView: everything the page needs to show one notebook, in one answer.
//
// Only written, as a JSON value: every one of its 24 keys is always present, an
// absent optional member is null, and the projections of later parts of the
// notebook (pages, guides, the mathematical document) are inserted unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/editing.hpp"
#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/model/origin.hpp"
#include "app/model/tutor.hpp"
#include "core/json/json.hpp"
#include "core/math_result.hpp"

namespace lumaro::model {

// Entries per page of "messages" and "history".
inline constexpr std::size_t kViewPageSize = 100;

struct NotebookView {
  Notebook notebook;
  std::vector<Stroke> strokes;  // the active ink
  SourceRevision source_revision;
  std::optional<Candidate> candidate;  // newest candidate of the current source revision
  RecognitionState recognition;
  std::optional<MathRevision> math_revision;
  std::optional<MathResult> result;
  std::optional<Evaluation> evaluation;
  std::vector<TutorMessage> messages;  // one page, oldest first
  std::vector<MathRevision> history;   // one page, oldest first
  bool messages_has_more = false;
  bool history_has_more = false;
  std::string draft_expression;
  DraftVersion draft;
  QuestionDraftVersion question_draft;
  EditingState editing;
  std::optional<InputOrigin> math_origin;
  Surface paper_extent;
  std::optional<AppError> computation_diagnostic;
  json::Value pages;
  json::Value guides;
  json::Value guide_view;
  json::Value math_document;
  std::optional<std::string> math_review_batch_id;

  static const json::Record& json_record();
};

}  // namespace lumaro::model
