#include "core/json/members.hpp"

namespace lumaro::json {

const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* text_member(const Value& object, std::string_view key) {
  const Value* found = member(object, key);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<std::int64_t> int64_member(const Value& object, std::string_view key) {
  const Value* found = member(object, key);
  if (found == nullptr) return std::nullopt;
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

void write_members(std::string& out, const Value& object, std::span<const std::string_view> names) {
  if (!object.is_object()) return;
  // Both lists in byte order: one walk through the object's members.
  auto wanted = names.begin();
  for (const auto& [name, value] : object.get_ref<const Value::object_t&>()) {
    while (wanted != names.end() && *wanted < name) ++wanted;
    if (wanted == names.end()) return;
    if (*wanted != name) continue;
    write_string(out, name);
    out.push_back(':');
    write(out, value);
  }
}

}  // namespace lumaro::json
