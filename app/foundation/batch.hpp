// A review batch: the candidate lines read from one transcription, or from
// passages of photographed pages, kept together while the learner decides what
// becomes of each.
//
// The batch remembers the document version and the draft version it was read
// from, so that accepting it after either changed can be refused. Its items are
// kept whole as JSON values; builders make each an object {"text", "sources",
// "scopeId"} (with "replaceItem" and "previousContext" when the review replaces
// one item). A committed batch never changes.
//
// Stored text (table "math_review_batches") is the only form: compact, all six
// keys in member order, an absent "baseDocumentId" or "draftVersionId" written
// as null. Reading: the object form (keys in any order, unknown keys skipped, a
// key of the batch repeated in text refused, "createdAt" required even when
// empty) or the positional form (an array of exactly six elements).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation {

struct Batch {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> base_document_id;  // none when the notebook had no document
  std::optional<std::string> draft_version_id;  // none for a batch read from page passages
  std::vector<json::Value> items;
  std::string created_at;  // empty until the store commits the batch

  // The whole text must be one batch, with only whitespace after it.
  static json::Result<Batch> from_text(std::string_view text);
  std::string to_text() const;

  // JSON values compare exactly (1 and 1.0 differ).
  bool operator==(const Batch& other) const;
  static const json::Record& json_record();
};

}  // namespace lumaro::foundation
