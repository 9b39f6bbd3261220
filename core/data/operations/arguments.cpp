// The readers of the data operations' arguments.
#include "core/data/operations/arguments.hpp"

namespace lumaro::data::operations {

// Looks up members so that an absent one and an explicit null read alike, which lets whole and
// flag go straight to their type checks; the shared static null keeps the returned reference valid
// after the call.
const json::Value& argument(const json::Value& arguments, std::string_view name) {
  static const json::Value null;
  if (!arguments.is_object()) return null;
  const auto found = arguments.find(name);
  return found == arguments.end() ? null : *found;
}

std::optional<std::uint64_t> whole(const json::Value& arguments, std::string_view name) {
  const json::Value& value = argument(arguments, name);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Covers integers held as signed; the sign test comes first because casting -1 would give 2^64 -
  // 1.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

bool flag(const json::Value& arguments, std::string_view name) {
  const json::Value& value = argument(arguments, name);
  return value.is_boolean() && value.get<bool>();
}

}  // namespace lumaro::data::operations
