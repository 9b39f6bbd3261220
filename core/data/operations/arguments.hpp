// How the data operations read their JSON arguments: a member of an object
// (null when absent or when the arguments are not an object), optional whole
// numbers and optional flags. A whole number is taken only when it is a JSON
// integer from 0 to 2^64 - 1; null, a negative number, one written with a
// decimal point or an exponent, or a string of digits counts as absent. A flag
// is set only by the JSON value true.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::data::operations {

// The member `name` of `arguments`, or a null value.
const json::Value& argument(const json::Value& arguments, std::string_view name);

std::optional<std::uint64_t> whole(const json::Value& arguments, std::string_view name);

bool flag(const json::Value& arguments, std::string_view name);

}  // namespace lumaro::data::operations
