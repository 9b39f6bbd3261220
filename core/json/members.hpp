// Lookups of one member of a JSON value that may not be an object: stored
// records and command arguments are read leniently first and judged after, so
// "absent", "not an object" and "not a text" all come back as null here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::json {

// The member named `key`, or null when `object` is not an object or lacks it.
const Value* member(const Value& object, std::string_view key);

// The member named `key` when it is a text, else null.
const std::string* text_member(const Value& object, std::string_view key);

// The value when it is a whole number (not a float) that fits a signed 64-bit
// integer; none for anything else, or for no value.
std::optional<std::int64_t> int64_of(const Value* value);

// The member named `key` when it is such a number.
std::optional<std::int64_t> int64_member(const Value& object, std::string_view key);

// Appends to `out` the members of `object` that `names` lists (in ascending
// byte order, as an object keeps its members), each as its quoted name, ':'
// and its compact text, one after another: two objects whose listed members
// are equal write the same text, and two that differ in one write different
// texts. Nothing when `object` is not an object. Throws what `write` throws
// for a text that is not valid UTF-8.
void write_members(std::string& out, const Value& object, std::span<const std::string_view> names);

}  // namespace lumaro::json
