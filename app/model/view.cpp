/*
 * Turns the notebook view into JSON. The record lists the keys of the answer, and the history goes
 * through SharedForms, which emits forms already built, either as text or as a value.
 */
#include "app/model/view.hpp"

#include "core/json/record.hpp"

namespace lumaro::model {

using json::field;
using json::Presence;

// Appends to `out` and keeps what it already holds. Forms 1, 2 and 3 give [1,2,3], and no forms
// give []. Each pointer is dereferenced, so none may be null.
void SharedForms::json_text(std::string& out) const {
  out.push_back('[');
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i != 0) out.push_back(',');
    json::write(out, *forms[i]);
  }
  out.push_back(']');
}

// Must yield the same array as json_text, but copies each form into the result, which json_text
// avoids. Starting from an array makes an empty list [] as well.
json::Value SharedForms::json_value() const {
  json::Value out = json::Value::array();
  out.get_ref<json::Value::array_t&>().reserve(forms.size());
  for (const std::shared_ptr<const json::Value>& form : forms) out.push_back(*form);
  return out;
}

// The type is checked before clearing, so a wrong type leaves `into` as it was. Each form read is
// a fresh copy, shared with nobody yet.
json::Status SharedForms::json_read(const json::Value& value, SharedForms& into) {
  if (!value.is_array()) return json::wrong_type("array", value);
  into.forms.clear();
  for (const json::Value& form : value) into.forms.push_back(std::make_shared<const json::Value>(form));
  return {};
}

// The seven optional members are all marked NullWhenAbsent, which keeps the key set constant; a
// new optional member needs the same mark. Nested records keep their own rules, so a message may
// still lack `requestId`.
const json::Record& NotebookView::json_record() {
  static const json::Field fields[] = {
      field<&NotebookView::notebook>("notebook"),
      field<&NotebookView::strokes>("strokes"),
      field<&NotebookView::source_revision>("sourceRevision"),
      field<&NotebookView::candidate>("candidate", Presence::NullWhenAbsent),
      field<&NotebookView::recognition>("recognition"),
      field<&NotebookView::math_revision>("mathRevision", Presence::NullWhenAbsent),
      field<&NotebookView::result>("result", Presence::NullWhenAbsent),
      field<&NotebookView::evaluation>("evaluation", Presence::NullWhenAbsent),
      field<&NotebookView::messages>("messages"),
      field<&NotebookView::history>("history"),
      field<&NotebookView::messages_has_more>("messagesHasMore"),
      field<&NotebookView::history_has_more>("historyHasMore"),
      field<&NotebookView::draft_expression>("draftExpression"),
      field<&NotebookView::draft>("draft"),
      field<&NotebookView::question_draft>("questionDraft"),
      field<&NotebookView::editing>("editing"),
      field<&NotebookView::math_origin>("mathOrigin", Presence::NullWhenAbsent),
      field<&NotebookView::paper_extent>("paperExtent"),
      field<&NotebookView::computation_diagnostic>("computationDiagnostic", Presence::NullWhenAbsent),
      field<&NotebookView::pages>("pages"),
      field<&NotebookView::guides>("guides"),
      field<&NotebookView::guide_view>("guideView"),
      field<&NotebookView::math_document>("mathDocument"),
      field<&NotebookView::math_review_batch_id>("mathReviewBatchId", Presence::NullWhenAbsent),
  };
  static const json::Record record{"NotebookView", fields};
  return record;
}

}  // namespace lumaro::model
