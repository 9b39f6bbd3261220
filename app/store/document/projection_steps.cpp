/*
 * Turns stored item, step and passage records into the small JSON values and conclusions a
 * projection needs. step_conclusions and item_summaries share one pattern: ask the caller's lookup
 * first, gather the ids it cannot answer, read those together, then put the results back in their
 * original places. They differ on failure: an unreadable step just concludes nothing, while an
 * unreadable item fails the whole list. item_summary shapes a single item and does no reading
 * itself.
 */
#include "app/store/document/projection_steps.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/step.hpp"
#include "app/store/document/references.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::foundation {
namespace {

using json::member;

}  // namespace

json::Value item_summary(const lumaro::foundation::Item& item) {
  json::Value out = json::Value::object();
  // The cut counts scalar values, not bytes, so a multi-byte character is never split: a text of
  // 200 characters keeps its first 160.
  out["authoredText"] = std::string(core::utf8_scalar_prefix(item.authored_text, kSummaryCharacters));
  out["contextVersionId"] = item.context_version_id ? json::Value(*item.context_version_id) : json::Value(nullptr);
  // Defaults come first so that every key is present even when the item has no meaning or its
  // payload lacks these members.
  out["family"] = nullptr;
  out["functionDomain"] = nullptr;
  out["kind"] = "text";
  if (item.meaning) {
    if (const json::Value* family = member(*item.meaning, "family")) out["family"] = *family;
    const json::Value* payload = member(*item.meaning, "payload");
    const json::Value* kind = payload != nullptr ? member(*payload, "kind") : nullptr;
    if (kind != nullptr && kind->is_string()) {
      out["kind"] = *kind;
      const json::Value* domain = member(*payload, "domain");
      if (domain != nullptr && kind->get_ref<const std::string&>() == "functionSpec") out["functionDomain"] = *domain;
    }
  }
  out["itemId"] = item.item_id;
  out["scopeId"] = item.scope_id;
  out["versionId"] = item.id;
  return out;
}

std::vector<StepConclusion> step_conclusions(base::Connection& connection, std::string_view notebook_id,
                                             const std::vector<std::string>& step_ids, const KnownConclusion& known) {
  // Sized up front so that each result sits at the index of its step id, whichever way it was
  // obtained.
  std::vector<StepConclusion> concluded(step_ids.size());
  std::vector<std::size_t> unknown_at;
  std::vector<std::string> unknown;
  for (std::size_t at = 0; at < step_ids.size(); ++at) {
    // Two levels of absence: a null pointer means the step is not known, while a pointer to an
    // empty optional means it is known to conclude nothing.
    const std::optional<std::string>* given = known ? known(step_ids[at]) : nullptr;
    if (given != nullptr) {
      concluded[at] = StepConclusion{true, *given};
      continue;
    }
    unknown_at.push_back(at);
    unknown.push_back(step_ids[at]);
  }
  if (unknown.empty()) return concluded;
  // One statement for all the steps read; a step that cannot be read (or the
  // whole read failing) concludes nothing.
  const app::Result<std::vector<std::optional<std::string>>> texts =
      v3::object_texts(connection, Table::MathSteps, notebook_id, unknown);
  if (!texts) return concluded;
  // Maps each text back to its step. With steps a, b, c and only b known, unknown_at is {0, 2}, so
  // texts[1] fills concluded[2].
  for (std::size_t n = 0; n < unknown_at.size() && n < texts->size(); ++n) {
    const std::optional<std::string>& text = (*texts)[n];
    if (!text) continue;
    const app::Result<std::shared_ptr<const lumaro::foundation::Step>> step =
        shared_remembered<lumaro::foundation::Step>(*text);
    if (!step) continue;
    StepConclusion& read = concluded[unknown_at[n]];
    // Set before the logic test, so a step without logic counts as read, with no item id.
    read.read = true;
    if (!(*step)->logic || (*step)->logic->is_null()) continue;
    const json::Value* ref = member((*step)->conclusion, "ref");
    const json::Value* item_id = ref != nullptr ? member(*ref, "itemId") : nullptr;
    if (item_id != nullptr && item_id->is_string()) read.item_id = item_id->get<std::string>();
  }
  return concluded;
}

app::Result<std::vector<json::Value>> item_summaries(base::Connection& connection, std::string_view notebook_id,
                                                     const std::vector<lumaro::foundation::ItemRef>& references,
                                                     const std::unordered_set<std::string>& left_out,
                                                     std::size_t count, const KnownSummary& known) {
  // One entry per summary to return, in order; null marks a version whose text must still be read.
  std::vector<const json::Value*> made;
  std::vector<std::string> unknown;
  for (const lumaro::foundation::ItemRef& reference : references) {
    if (made.size() == count) break;
    if (left_out.contains(reference.item_id)) continue;
    // These pointers are used only after the read below, so what the lookup points to must stay
    // valid until then.
    made.push_back(known ? known(reference.version_id) : nullptr);
    if (made.back() == nullptr) unknown.push_back(reference.version_id);
  }
  const std::vector<std::optional<std::string>> texts =
      LUMARO_TRY(v3::object_texts(connection, Table::MathItems, notebook_id, unknown));
  std::vector<json::Value> summaries;
  summaries.reserve(made.size());
  std::size_t next = 0;
  for (const json::Value* summary : made) {
    if (summary != nullptr) {
      summaries.push_back(*summary);
      continue;
    }
    // Texts follow the order of unknown, so next advances only at null entries. If made is {s1,
    // null, s3, null}, the nulls take texts 0 and 1.
    const std::optional<std::string>& text = texts.at(next++);
    if (!text) return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
    summaries.push_back(item_summary(*LUMARO_TRY(shared_remembered<lumaro::foundation::Item>(*text))));
  }
  return summaries;
}

app::Result<std::vector<json::Value>> item_summaries(base::Connection& connection, std::string_view notebook_id,
                                                     const std::vector<lumaro::foundation::ItemRef>& references,
                                                     const std::unordered_set<std::string>& left_out,
                                                     std::size_t count) {
  // An empty function tests false, so every listed version is read.
  return item_summaries(connection, notebook_id, references, left_out, count, KnownSummary());
}

std::vector<json::Value> passage_sources(const std::vector<::lumaro::pages::PagePassage>& passages) {
  std::vector<json::Value> sources;
  sources.reserve(passages.size());
  for (const ::lumaro::pages::PagePassage& passage : passages) {
    json::Value source = json::to_value(passage);
    source["kind"] = "page";
    sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace lumaro::store::foundation
