#include "app/foundation/document.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation {

const json::Record& Document::json_record() {
  using json::Presence;
  // A topic list is read as empty only when its key is absent: null is not an
  // array and is refused by the list reader.
  static const json::Field fields[] = {
      json::field<&Document::constructions>("constructions", Presence::OmitWhenDefault),
      json::field<&Document::algebra_scopes>("algebraScopes", Presence::OmitWhenDefault),
      json::field<&Document::algebra_systems>("algebraSystems", Presence::OmitWhenDefault),
      json::field<&Document::proofs>("proofs", Presence::OmitWhenDefault),
      json::field<&Document::review_batch_id>("reviewBatchId", Presence::NullWhenAbsent),
      json::field<&Document::id>("id"),
      json::field<&Document::notebook_id>("notebookId"),
      json::field<&Document::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&Document::items>("items"),
      json::field<&Document::working_step_ids>("workingStepIds"),
  };
  static const json::Record record{"Document", fields, json::Unknown::Skip, true};
  return record;
}

// Every object in a document's text is a record (the document or a reference),
// so a repeated key anywhere refuses it.
json::Result<Document> Document::from_text(std::string_view text) { return json::from_text<Document>(text); }

std::string Document::to_text() const { return json::to_text(*this); }

json::Value Document::to_value() const { return json::to_value(*this); }

}  // namespace lumaro::foundation
