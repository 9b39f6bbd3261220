/*
 * Moves a batch between its struct and its stored JSON text by way of a single field table, so
 * that reading and writing cannot disagree about the keys.
 */
#include "app/foundation/batch.hpp"

#include "app/foundation/kept_values.hpp"
#include "app/foundation/record_text.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// Only the batch object is the batch's own: its items are free values.
bool own_object(std::span<const PathStep> path) { return path.empty(); }

}  // namespace

const json::Record& Batch::json_record() {
  using json::Presence;
  // The order here is both the order of the written keys and that of the positional form, where
  // the items are the fifth element; moving a line changes how positional text already stored is
  // read.
  static const json::Field fields[] = {
      json::field<&Batch::id>("id"),
      json::field<&Batch::notebook_id>("notebookId"),
      json::field<&Batch::base_document_id>("baseDocumentId", Presence::NullWhenAbsent),
      json::field<&Batch::draft_version_id>("draftVersionId", Presence::NullWhenAbsent),
      json::field<&Batch::items>("items"),
      json::field<&Batch::created_at>("createdAt"),
  };
  static const json::Record record{"Batch", fields, json::Unknown::Skip, true};
  return record;
}

json::Result<Batch> Batch::from_text(std::string_view text) {
  const json::Value value = LUMARO_TRY(parse_record_text(text, own_object));
  return json::from_value<Batch>(value);
}

std::string Batch::to_text() const { return json::to_text(*this); }

bool Batch::operator==(const Batch& other) const {
  // An absent document or draft version equals only another absent one, not an empty string.
  return id == other.id && notebook_id == other.notebook_id && base_document_id == other.base_document_id &&
         draft_version_id == other.draft_version_id && same_values(items, other.items) &&
         created_at == other.created_at;
}

}  // namespace lumaro::foundation
