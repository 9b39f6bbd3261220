#include "app/store/ids.hpp"

#include "app/digest.hpp"

namespace lumaro::store {

std::string id() { return digest::uuid_v4(); }

app::Status validate_id(std::string_view id) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  };
  bool ok = !id.empty() && id.size() <= 128;
  for (char c : id) ok = ok && allowed(c);
  if (!ok) return std::unexpected(model::AppError("invalid_request", "The record identifier is invalid."));
  return {};
}

app::Result<std::string> hash(std::string_view kind, const json::Value& arguments) {
  // Written by hand rather than through a Value so that the arguments are not
  // copied: the canonical form is the sorted object {"args":…,"command":…}.
  std::string text = "{\"args\":";
  json::write(text, arguments);
  text += ",\"command\":";
  json::write_string(text, kind);
  text += '}';
  return digest::sha256_hex(text);
}

app::Result<std::string_view> text(const json::Value& value, std::string_view member) {
  if (value.is_object()) {
    const auto& members = value.get_ref<const json::Value::object_t&>();
    if (const auto it = members.find(member); it != members.end() && it->second.is_string())
      return std::string_view(it->second.get_ref<const std::string&>());
  }
  return std::unexpected(model::AppError("invalid_request", "Missing " + std::string(member) + "."));
}

}  // namespace lumaro::store
