/*
 * Looks up members in JSON values and appends chosen ones to a text. The text and integer lookups
 * rest on one key search whose null passes through them, so a caller need test only the final
 * result. The pointers handed out point into the object passed in.
 */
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

std::optional<std::int64_t> int64_of(const Value* value) {
  if (value == nullptr) return std::nullopt;
  // Unsigned comes first because is_number_integer() is true for unsigned values too:
  // 9223372036854775808 must end as none here, not wrap to a negative number below.
  if (value->is_number_unsigned()) {
    const std::uint64_t n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> int64_member(const Value& object, std::string_view key) {
  return int64_of(member(object, key));
}

void write_members(std::string& out, const Value& object, std::span<const std::string_view> names) {
  if (!object.is_object()) return;
  // Both lists in byte order: one walk through the object's members.
  auto wanted = names.begin();
  // With names b, d and members a, b, c, only b is written. The cursor stays on a match until a
  // larger member name moves it on, so a name listed twice is written once.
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
