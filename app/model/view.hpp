// NotebookView: everything the page needs to show one notebook, in one answer.
//
// Only written, as a JSON value: every one of its 24 keys is always present, an
// absent optional member is null, and the projections of later parts of the
// notebook (pages, guides, the mathematical document) are inserted unchanged.
#pragma once

#include <memory>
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
#include "core/workbench/math_result.hpp"

namespace lumaro::model {

// Entries per page of "messages" and "history".
inline constexpr std::size_t kViewPageSize = 100;

// Records of a page that the view shows as they are, in their JSON forms:
// shared with the store's memo of immutable records, which keeps each form
// beside the record it was made from, so that a view neither copies the
// records nor builds their forms again. Written as the array of the forms.
struct SharedForms {
  std::vector<std::shared_ptr<const json::Value>> forms;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, SharedForms& into);
};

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
  SharedForms history;                 // one page of math revisions, oldest first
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
