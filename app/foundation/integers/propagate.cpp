// Keeping integer items connected to their shared groups after an edit, the
// source references of an accepted item, and local values as edits give them.
#include <algorithm>
#include <utility>

#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/integers/literal.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::integers::review {
namespace {

using json::member;
using model::AppError;

constexpr std::string_view kRemoved = "The integer's shared group was removed. Review its bindings.";

}  // namespace

app::Status propagate(const Snapshot& before, Prepared& change) {
  return topic::follow_groups<IntegerContext>(before, change, &is_integer, &integers::context, change.integer.contexts,
                                              kRemoved);
}

app::Result<std::vector<json::Value>> source_refs(const Snapshot& snapshot, const json::Value& payload,
                                                  const Item* replaced, Prepared& prepared) {
  if (const json::Value* copied = member(payload, "sourceValue"); copied != nullptr && !copied->is_null())
    return std::vector<json::Value>();
  if (replaced != nullptr) return replaced->sources;
  const json::Value* from_draft = member(payload, "fromDraft");
  if (from_draft != nullptr && from_draft->is_boolean() && from_draft->get<bool>()) {
    const std::string* base = json::text_member(payload, "baseDraftId");
    if (base == nullptr || *base != snapshot.draft.id)
      return std::unexpected(AppError("stale_draft", "The original reading changed. Review it again."));
    if (!snapshot.batch) return std::unexpected(AppError("invalid_request", "Prepare the source reading."));
    std::vector<json::Value> list;
    for (const json::Value& line : snapshot.batch->items) {
      const json::Value* sources = member(line, "sources");
      if (sources == nullptr || !sources->is_array()) continue;
      for (const json::Value& s : *sources)
        if (std::none_of(list.begin(), list.end(), [&](const json::Value& k) { return json::equal(k, s); }))
          list.push_back(s);
    }
    return list;
  }
  model::DraftVersion draft;
  draft.id = id();
  draft.notebook_id = snapshot.notebook_id;
  const std::string* text = json::text_member(payload, "text");
  draft.text = text != nullptr ? *text : std::string();
  draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
  std::vector<json::Value> list{json::Value{{"kind", "typed"}, {"draftVersionId", draft.id}}};
  prepared.drafts.push_back(std::move(draft));
  return list;
}

app::Result<std::optional<std::string>> local(const json::Value& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return std::unexpected(AppError("invalid_request", "Use exact integer text."));
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::optional<std::string>();
  core::Result<std::string> canonical = ::lumaro::integers::literal(text);
  if (!canonical) return std::unexpected(model::math_error(std::move(canonical.error())));
  return std::optional<std::string>(std::move(*canonical));
}

}  // namespace lumaro::foundation::integers::review
