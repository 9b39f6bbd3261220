/*
 * Tells the JSON layer how drafts, selections, undo actions and redo frames are written and read.
 * Each json_record builds a static field table on its first call, binds it into a static record
 * and returns a reference that stays valid for the life of the program. Records nest: a
 * NotebookAction embeds two Selections, and an EditingState embeds ActionDescriptors. Key strings
 * and presence rules are the stored format, so a change to either also touches rows already kept.
 */
#include "app/model/editing.hpp"

namespace lumaro::model {
namespace {

using json::Presence;
constexpr auto kSkip = json::Unknown::Skip;

// Presence is compared before content, so a missing value and a present JSON null come out
// unequal, while two missing values are equal without being dereferenced.
bool same_value(const std::optional<json::Value>& a, const std::optional<json::Value>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both sides have the same presence by now, so testing a alone is enough before dereferencing
  // both.
  return !a.has_value() || json::equal(*a, *b);
}

}  // namespace

const json::Record& DraftVersion::json_record() {
  static const json::Field fields[] = {json::field<&DraftVersion::id>("id"),
                                       json::field<&DraftVersion::notebook_id>("notebookId"),
                                       json::field<&DraftVersion::parent_id>("parentId", Presence::NullWhenAbsent),
                                       json::field<&DraftVersion::text>("text"),
                                       json::field<&DraftVersion::origin>("origin")};
  static const json::Record record{"DraftVersion", fields, kSkip, false};
  return record;
}

const json::Record& QuestionDraftVersion::json_record() {
  // The context is a plain member with no absent state, so its default value plays that part and
  // is the one left out.
  static const json::Field fields[] = {
      json::field<&QuestionDraftVersion::context>("context", Presence::OmitWhenDefault),
      json::field<&QuestionDraftVersion::id>("id"),
      json::field<&QuestionDraftVersion::notebook_id>("notebookId"),
      json::field<&QuestionDraftVersion::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&QuestionDraftVersion::text>("text")};
  static const json::Record record{"QuestionDraftVersion", fields, kSkip, false};
  return record;
}

const json::Record& Selection::json_record() {
  // Of the six optional members only mathRevisionId is kept as null. A selection with just a
  // source revision and a draft set is written with three keys: sourceRevisionId, draftVersionId
  // and a null mathRevisionId.
  static const json::Field fields[] = {
      json::field<&Selection::geometry_selection>("geometrySelection", Presence::OmitWhenAbsent),
      json::field<&Selection::algebra_selection>("algebraSelection", Presence::OmitWhenAbsent),
      json::field<&Selection::document_revision_id>("documentRevisionId", Presence::OmitWhenAbsent),
      json::field<&Selection::source_revision_id>("sourceRevisionId"),
      json::field<&Selection::math_revision_id>("mathRevisionId", Presence::NullWhenAbsent),
      json::field<&Selection::draft_version_id>("draftVersionId"),
      json::field<&Selection::page_collection_revision_id>("pageCollectionRevisionId", Presence::OmitWhenAbsent),
      json::field<&Selection::page_review_state_id>("pageReviewStateId", Presence::OmitWhenAbsent)};
  static const json::Record record{"Selection", fields, kSkip, false};
  return record;
}

// Compares all eight members by hand, because the two view selections need same_value. A member
// added to Selection must be added here too, or a command that changes only that member looks as
// if nothing moved. A view selection holding JSON null also makes a selection unequal to its own
// copy read back from the store.
bool Selection::operator==(const Selection& other) const {
  return same_value(geometry_selection, other.geometry_selection) &&
         same_value(algebra_selection, other.algebra_selection) &&
         document_revision_id == other.document_revision_id && source_revision_id == other.source_revision_id &&
         math_revision_id == other.math_revision_id && draft_version_id == other.draft_version_id &&
         page_collection_revision_id == other.page_collection_revision_id &&
         page_review_state_id == other.page_review_state_id;
}

const json::Record& NotebookAction::json_record() {
  static const json::Field fields[] = {
      json::field<&NotebookAction::id>("id"),
      json::field<&NotebookAction::notebook_id>("notebookId"),
      json::field<&NotebookAction::parent_action_id>("parentActionId", Presence::NullWhenAbsent),
      json::field<&NotebookAction::kind>("kind"),
      json::field<&NotebookAction::before>("before"),
      json::field<&NotebookAction::after>("after"),
      json::field<&NotebookAction::draft_changed>("draftChanged"),
      json::field<&NotebookAction::created_at>("createdAt", Presence::OmitWhenAbsent)};
  static const json::Record record{"NotebookAction", fields, kSkip, false};
  return record;
}

const json::Record& ActionDescriptor::json_record() {
  static const json::Field fields[] = {json::field<&ActionDescriptor::id>("id"),
                                       json::field<&ActionDescriptor::kind>("kind")};
  static const json::Record record{"ActionDescriptor", fields, kSkip, false};
  return record;
}

const json::Record& EditingState::json_record() {
  // All three keys are present even when there is nothing to undo or redo; an empty history gives
  // null three times.
  static const json::Field fields[] = {
      json::field<&EditingState::head_action_id>("headActionId", Presence::NullWhenAbsent),
      json::field<&EditingState::undo>("undo", Presence::NullWhenAbsent),
      json::field<&EditingState::redo>("redo", Presence::NullWhenAbsent)};
  static const json::Record record{"EditingState", fields, kSkip, false};
  return record;
}

const json::Record& RedoFrame::json_record() {
  // Defaulted lets a frame without movedPageReview read as false, and resultingPageReviewId may be
  // missing as well, so a frame holding only the first three keys still loads.
  static const json::Field fields[] = {
      json::field<&RedoFrame::action_id>("actionId"),
      json::field<&RedoFrame::moved_draft>("movedDraft"),
      json::field<&RedoFrame::resulting_draft_id>("resultingDraftId"),
      json::field<&RedoFrame::moved_page_review>("movedPageReview", Presence::Defaulted),
      json::field<&RedoFrame::resulting_page_review_id>("resultingPageReviewId", Presence::OmitWhenAbsent)};
  static const json::Record record{"RedoFrame", fields, kSkip, false};
  return record;
}

}  // namespace lumaro::model
