/*
 * Writes a prepared edit to the store as one fixed run of CommitTarget calls, after comparing the
 * notebook's current document with the one the edit was based on. The staleness check and the time
 * stamps come before the first insert, so a stale edit or an evidence record that is no object
 * stops before anything is inserted. Failures leave through LUMARO_TRY and LUMARO_CHECK, which
 * skip the later calls.
 */
#include "app/foundation/commit.hpp"

namespace lumaro::foundation {

// None is compared like a value: none with none passes, while none against "d1" is stale in either
// direction.
app::Status check_base_document(const std::optional<std::string>& current, const std::optional<std::string>& base) {
  if (current == base) return {};
  return std::unexpected(model::AppError("stale_document", "The document changed during preparation."));
}

app::Status commit_in_order(Prepared prepared, CommitTarget& target) {
  const std::optional<std::string> current = LUMARO_TRY(target.current_document_id());
  LUMARO_CHECK(check_base_document(current, prepared.base_document_id));

  const std::string now = LUMARO_TRY(target.commit_time());
  // The edit is held by value, so the stamps go into this copy; they must be set before the
  // inserts, which are handed these same records.
  if (prepared.batch) prepared.batch->created_at = now;
  for (Item& item : prepared.items) item.created_at = now;
  for (json::Value& record : prepared.evidence) {
    // An evidence record is stored under its "id"; anything but an object
    // cannot be, and writing a member into it would change its kind.
    if (!record.is_object()) return std::unexpected(model::AppError(json::Error{"evidence record is not an object"}));
    record["createdAt"] = now;
  }

  for (const model::DraftVersion& draft : prepared.drafts) LUMARO_CHECK(target.insert_draft(draft));
  for (const auto& sources : prepared.source_checks) LUMARO_CHECK(target.check_sources(sources));
  if (prepared.batch) LUMARO_CHECK(target.insert_batch(*prepared.batch));
  for (const Context& context : prepared.contexts) LUMARO_CHECK(target.insert_context(context));
  for (const Item& item : prepared.items) LUMARO_CHECK(target.insert_item(item));
  for (const json::Value& record : prepared.evidence) LUMARO_CHECK(target.insert_evidence(record));
  for (const Step& step : prepared.steps) LUMARO_CHECK(target.insert_step(step));
  // An edit without a document makes neither call, so the head is not moved here.
  if (prepared.document) {
    LUMARO_CHECK(target.insert_document(*prepared.document));
    LUMARO_CHECK(target.make_head(prepared.document->id));
  }

  LUMARO_CHECK(target.commit_logic(prepared.logic));
  LUMARO_CHECK(target.commit_connected(prepared.connected));
  LUMARO_CHECK(target.commit_geometry(prepared.geometry));
  LUMARO_CHECK(target.commit_sequences(prepared.sequence));
  LUMARO_CHECK(target.commit_integers(prepared.integer));
  LUMARO_CHECK(target.commit_counting(prepared.counting));
  LUMARO_CHECK(target.commit_probability(prepared.probability));
  LUMARO_CHECK(target.commit_data(prepared.data));

  if (prepared.selected_item_id) LUMARO_CHECK(target.select_item(*prepared.selected_item_id));
  if (prepared.connected.selection) LUMARO_CHECK(target.select_algebra(*prepared.connected.selection));
  return {};
}

}  // namespace lumaro::foundation
