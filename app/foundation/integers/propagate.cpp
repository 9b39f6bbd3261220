// Keeping integer items connected to their shared groups after an edit, the
// source references of an accepted item, and local values as edits give them.
#include <algorithm>
#include <utility>

#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/topic/topic.hpp"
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
  // Unlike counting and probability, a copied value comes before the item
  // replaced: the item of a copied value has no sources of its own even when
  // it replaces one that had some. Integers have no source models or guide
  // cases to read.
  if (const json::Value* copied = member(payload, "sourceValue"); copied != nullptr && !copied->is_null())
    return std::vector<json::Value>();
  return topic::accepted_sources(snapshot, payload, replaced, {}, prepared);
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
