/*
 * Checks that a table under review still belongs to the draft and document it was opened on, then
 * builds its candidate and answers with a quality report and a bounded preview. The staleness
 * checks come first, so an outdated request is refused before any parsing or calculation.
 * `validate_row_filter` is independent of that path: it walks a filter tree and refuses row
 * selections made on another version.
 */
#include "app/foundation/data/review.hpp"

#include <string>

#include "app/foundation/data/candidate.hpp"
#include "app/foundation/data/common.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

constexpr std::size_t kPreviewRows = 100;
constexpr std::size_t kPreviewBytes = 131'072;

model::AppError canceled() { return model::AppError("canceled", "Table review was canceled."); }

}  // namespace

app::Result<json::Value> review_with_cancel(const Snapshot& snapshot, const json::Value& payload,
                                            const lumaro::data::parsing::Cancel& cancel) {
  if (cancel()) return std::unexpected(canceled());
  // The draft id matters only when the table is read from the draft; a table from an import or
  // typed text is not refused because the draft moved on.
  if (const json::Value* draft = json::member(payload, "fromDraft");
      draft != nullptr && draft->is_boolean() && draft->get<bool>()) {
    const std::string* base = json::text_member(payload, "baseDraftId");
    if (base == nullptr || *base != snapshot.draft.id)
      return std::unexpected(
          model::AppError("stale_draft", "The source reading changed. Open its current reading in Review."));
  }
  static const json::Value kNull;
  const json::Value* base = json::member(payload, "baseDocumentId");
  // An absent "baseDocumentId" is treated as null, which matches a notebook that has no document
  // yet and is stale for one that has.
  const json::Value& seen = base != nullptr ? *base : kNull;
  const json::Value current = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  if (!json::equal(seen, current)) return std::unexpected(model::AppError("stale_document", "Review the current notebook."));

  Candidate table = LUMARO_TRY(candidate(snapshot, payload, cancel));
  // The quality calculation below gets a budget but not the cancel callback, so this is the last
  // point where a cancel takes effect.
  if (cancel()) return std::unexpected(canceled());
  algebra::Budget budget = algebra::Budget::default_();
  core::Result<json::Value> quality = lumaro::data::operations::calculate(
      table.specification, table.rows, "data_quality", json::Value::object(), budget);
  if (!quality) return std::unexpected(model::math_error(std::move(quality).error()));

  json::Value preview = json::Value::array();
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < table.rows.size() && i < kPreviewRows; ++i) {
    // The size is added before the test, so the row that crosses the limit is left out. With rows
    // of 50,000 bytes, two are shown (100,000) and the third would reach 150,000, past 131,072. A
    // first row over the limit gives an empty preview.
    bytes += json::to_text(table.rows[i]).size();
    if (bytes > kPreviewBytes) break;
    preview.push_back(json::to_value(table.rows[i]));
  }
  const json::Value* import_id = json::member(payload, "importId");
  json::Value out = json::Value::object();
  out["baseDocumentId"] = seen;
  out["baseDraftId"] = snapshot.draft.id;
  out["importId"] = import_id != nullptr ? *import_id : kNull;
  out["quality"] = std::move(*quality);
  // Counts the whole candidate, so it can exceed the length of "rows".
  out["rowCount"] = table.rows.size();
  out["rows"] = std::move(preview);
  out["specification"] = json::to_value(table.specification);
  return out;
}

// Recurses through "not" and "terms" and stops at the first mismatch. A null filter and nodes of
// other kinds pass, because this checks ownership of row selections and not the form of the
// filter.
app::Status validate_row_filter(const json::Value& filter, const DataVersion& version) {
  if (filter.is_null()) return {};
  const std::string* kind = json::text_member(filter, "kind");
  if (kind != nullptr && *kind == "rowIds") {
    const std::string* dataset = json::text_member(filter, "datasetId");
    const std::string* captured = json::text_member(filter, "capturedVersionId");
    if (dataset == nullptr || *dataset != version.dataset_id || captured == nullptr || *captured != version.id)
      return std::unexpected(invalid_request(
          "Row selections belong to their captured dataset version; select rows again after an edit."));
    return {};
  }
  if (kind != nullptr && *kind == "not") {
    const json::Value* term = json::member(filter, "term");
    return term != nullptr ? validate_row_filter(*term, version) : app::Status{};
  }
  if (const json::Value* terms = json::member(filter, "terms"); terms != nullptr && terms->is_array())
    for (const json::Value& term : *terms) LUMARO_CHECK(validate_row_filter(term, version));
  return {};
}

}  // namespace lumaro::foundation::data
