/*
 * Turns notebook items into JSON and back, compares them, and reads an item's meaning as a scalar
 * item on request. One field table, json_record, serves both directions, so text and value forms
 * cannot drift apart; from_text parses first and then takes the same path as from_value. The
 * meaning stays a free JSON value while an item is loaded, and its family is checked only when
 * scalar is called. An item of another family can therefore be loaded, compared and written back
 * here.
 */
#include "app/foundation/item.hpp"

#include "app/foundation/kept_values.hpp"
#include "app/foundation/record_text.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

using json::Presence;

// The diagnostic is an AppError in its object form only: unlike most records it
// has no positional form to fall back on.
json::Field diagnostic_field() {
  json::Field f = json::field<&Item::interpretation_diagnostic>("interpretationDiagnostic", Presence::NullWhenAbsent);
  // Replaces the field's standard reader so that anything but null or an object is turned away
  // before the codec sees it; the codec alone would also take the positional form.
  f.read = [](void* record, const json::Value& v) -> json::Status {
    auto& into = static_cast<Item*>(record)->interpretation_diagnostic;
    if (!v.is_null() && !v.is_object()) return json::wrong_type("an object (AppError)", v);
    return json::Codec<std::optional<model::AppError>>::read(v, into);
  };
  return f;
}

// The item's own objects: the item and its diagnostic (with the diagnostic's
// transport details). Sources and meaning are free values.
bool own_object(std::span<const PathStep> path) {
  return path.empty() || path.front().names("interpretationDiagnostic", 8);
}

model::AppError failure(std::string_view code, std::string_view message) {
  return model::AppError(code, std::string(message));
}

}  // namespace

const json::Record& Item::json_record() {
  // These are static because the returned record is handed out by reference and must outlive the
  // call. Fields marked NullWhenAbsent are the optional ones.
  static const json::Field fields[] = {
      json::field<&Item::id>("id"),
      json::field<&Item::notebook_id>("notebookId"),
      json::field<&Item::item_id>("itemId"),
      json::field<&Item::parent_version_id>("parentVersionId", Presence::NullWhenAbsent),
      json::field<&Item::authored_text>("authoredText"),
      json::field<&Item::sources>("sources"),
      json::field<&Item::scope_id>("scopeId"),
      json::field<&Item::meaning>("meaning", Presence::NullWhenAbsent),
      diagnostic_field(),
      json::field<&Item::context_version_id>("contextVersionId", Presence::NullWhenAbsent),
      json::field<&Item::created_at>("createdAt"),
  };
  static const json::Record record{"Item", fields, json::Unknown::Skip, true};
  return record;
}

json::Result<Item> Item::from_text(std::string_view text) {
  const json::Value value = LUMARO_TRY(parse_record_text(text, own_object));
  return from_value(value);
}

json::Result<Item> Item::from_value(const json::Value& value) { return json::from_value<Item>(value); }

std::string Item::to_text() const { return json::to_text(*this); }

json::Value Item::to_value() const { return json::to_value(*this); }

// The order matters: the item's lasting id comes first, then the id of this version.
ItemRef Item::reference() const { return ItemRef{item_id, id}; }

app::Result<scalar::ScalarItem> Item::scalar() const {
  if (!meaning) return std::unexpected(failure("interpretation_needed", "This item needs an interpretation."));

  static const json::Value kScalarFamily = [] {
    json::Value family = json::Value::object();
    family["id"] = "scalar-v1";
    family["version"] = 1;
    return family;
  }();
  static const json::Value kNull;

  // A meaning that is not an object, or has no family, has the family null.
  const json::Value* family = &kNull;
  const json::Value* payload = &kNull;
  if (meaning->is_object()) {
    const auto& members = meaning->get_ref<const json::Value::object_t&>();
    if (auto it = members.find("family"); it != members.end()) family = &it->second;
    if (auto it = members.find("payload"); it != members.end()) payload = &it->second;
  }
  // The whole family object must match, version included, so "scalar-v1" with version 2 is
  // unavailable, as is a missing family, which was left null above.
  if (!json::equal(*family, kScalarFamily))
    return std::unexpected(failure("family_unavailable", "This mathematical family needs a compatible reader."));

  // The payload is read only once the family is known to fit. The reader's own error is replaced
  // by the general invalid data message.
  auto item = json::from_value<scalar::ScalarItem>(*payload);
  if (!item) return std::unexpected(failure(model::kInvalidData, model::kInvalidDataMessage));
  return std::move(*item);
}

// Compares each field listed in json_record, so a field added there needs a line here too, or
// items that differ in it would count as equal. Sources and meaning are free JSON and go through
// the value helpers instead of plain equality.
bool Item::operator==(const Item& other) const {
  return id == other.id && notebook_id == other.notebook_id && item_id == other.item_id &&
         parent_version_id == other.parent_version_id && authored_text == other.authored_text &&
         same_values(sources, other.sources) && scope_id == other.scope_id && same_value(meaning, other.meaning) &&
         interpretation_diagnostic == other.interpretation_diagnostic &&
         context_version_id == other.context_version_id && created_at == other.created_at;
}

json::Value items_value(std::span<const Item* const> items) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(items.size());
  // A null pointer becomes a JSON null and is not dropped, so the output has one element per
  // input, at the same position.
  for (const Item* item : items) elements.push_back(item != nullptr ? item->to_value() : json::Value(nullptr));
  return out;
}

}  // namespace lumaro::foundation
