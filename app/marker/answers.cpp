/*
 * Reads values out of JSON answers by key path, with every failed step of a walk ending at the
 * same shared null. Lookups return references and copy nothing, so the caller's JSON must outlive
 * them; the text and choice helpers copy what they return.
 */
#include "app/marker/answers.hpp"

namespace lumaro::service::marker {

// The static lives until the program ends, so a reference handed out for a failed lookup stays
// valid in every caller.
const json::Value& null_value() {
  static const json::Value null;
  return null;
}

// The result points into `value` itself, and an empty path gives `value` back unchanged.
const json::Value& at_ref(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value* here = &value;
  for (std::string_view key : path) {
    if (!here->is_object()) return null_value();
    const auto it = here->find(key);
    if (it == here->end()) return null_value();
    here = &*it;
  }
  return *here;
}

std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path) {
  const json::Value& found = at_ref(value, path);
  return found.is_string() ? found.get<std::string>() : std::string();
}

json::Value reference(json::Value item_id, json::Value version_id) {
  json::Value item = json::Value::object();
  item["itemId"] = std::move(item_id);
  item["versionId"] = std::move(version_id);
  return item;
}

bool present(const json::Value& value) {
  switch (value.type()) {
    case json::Value::value_t::null: return false;
    case json::Value::value_t::boolean: return value.get<bool>();
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
    case json::Value::value_t::number_float: return value.get<double>() != 0.0;
    case json::Value::value_t::string: return !value.get_ref<const std::string&>().empty();
    case json::Value::value_t::array:
    case json::Value::value_t::object: return !value.empty();
    default: return true;
  }
}

json::Value either(const json::Value& first, const json::Value& second) {
  if (present(first)) return first;
  if (present(second)) return second;
  return nullptr;
}

std::string letter_of(const json::Value& identifier) {
  if (!identifier.is_string()) return "";
  const std::string& text = identifier.get_ref<const std::string&>();
  // The last colon counts: "a:b:x" gives "x", and "s:" gives empty text.
  const std::size_t colon = text.rfind(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

}  // namespace lumaro::service::marker
