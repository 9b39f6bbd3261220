#include "app/foundation/versions.hpp"

#include "app/digest.hpp"
#include "core/json/record.hpp"
#include "core/result.hpp"

namespace lumaro::foundation {
namespace {

// The text member `key`, or none (no object, no member, not a text).
const std::string* text_member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

}  // namespace

std::string id() { return digest::uuid_v4(); }

app::Result<std::string_view> value(const json::Value& payload, std::string_view key) {
  if (const std::string* text = text_member(payload, key)) return std::string_view(*text);
  return std::unexpected(model::AppError("invalid_request", "Missing " + std::string(key) + "."));
}

json::Value scalar_meaning(const scalar::Interpretation& interpretation) {
  json::Value family = json::Value::object();
  family["id"] = "scalar-v1";
  family["version"] = 1;
  json::Value meaning = json::Value::object();
  meaning["family"] = std::move(family);
  meaning["payload"] = interpretation.item.json_value();
  return meaning;
}

app::Result<const Item*> item_for(const Snapshot& snapshot, const json::Value& payload) {
  static const json::Value kNull;
  const json::Value* named = &kNull;
  if (payload.is_object()) {
    const auto found = payload.find("item");
    if (found != payload.end()) named = &*found;
  }
  const std::string* version_id = text_member(*named, "versionId");
  const std::string* item_id = text_member(*named, "itemId");
  const Item* item = nullptr;
  if (version_id != nullptr && item_id != nullptr) {
    for (const Item& candidate : snapshot.items) {
      if (candidate.id == *version_id && candidate.item_id == *item_id) {
        item = &candidate;
        break;
      }
    }
  }
  if (item == nullptr)
    return std::unexpected(model::AppError("stale_item", "This item version is absent from the selected document."));
  if (payload.is_object()) {
    const auto asked = payload.find("contextVersionId");
    if (asked != payload.end()) {
      const std::string wanted = asked->is_string() ? asked->get<std::string>() : std::string();
      if (!item->context_version_id || *item->context_version_id != wanted)
        return std::unexpected(model::AppError("stale_context", "Use this item's recorded context."));
    }
  }
  return item;
}

app::Result<const Context*> context(const Snapshot& snapshot, const Item& item) {
  if (item.context_version_id) {
    for (const Context& candidate : snapshot.contexts)
      if (candidate.id == *item.context_version_id) return &candidate;
  }
  return std::unexpected(model::AppError("invalid_request", "The mathematical context is unavailable."));
}

}  // namespace lumaro::foundation
