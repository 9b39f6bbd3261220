// One immutable version of a notebook's mathematical document.
//
// A version lists the item versions it shows, in order, the working steps it
// holds, the versions of the topic records that belong to it (plane
// constructions, algebra groups and systems, logic proofs), the review batch
// last accepted into it and the version it was derived from; following
// `parent_id` walks the notebook's history back to its first document. Edits
// copy the current version, change the copy and give it a fresh id; the
// records here check nothing (the bounds on list sizes are the edits' rules).
//
// Stored text (the "data" column of "math_documents"): compact, keys in member
// order; the four topic lists are left out when empty, while an absent
// "reviewBatchId" or "parentId" is written as null. Reading takes the object
// form (keys in any order, unknown keys skipped, a repeated key refused) or the
// positional form (an array of exactly ten elements in member order). An absent
// topic list reads as empty, but a topic list given as null is refused. The
// value form (for the front end) is the same object, its keys in byte order.
// Documents are only ever read back from their stored text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation {

struct Document {
  std::vector<ConstructionRef> constructions;
  std::vector<ScopeRef> algebra_scopes;
  std::vector<SystemRef> algebra_systems;
  std::vector<ProofRef> proofs;
  std::optional<std::string> review_batch_id;
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;  // none for a notebook's first version
  std::vector<ItemRef> items;
  std::vector<std::string> working_step_ids;

  // The whole text must be one document, with only whitespace after it.
  static json::Result<Document> from_text(std::string_view text);
  std::string to_text() const;
  json::Value to_value() const;

  bool operator==(const Document&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::foundation
