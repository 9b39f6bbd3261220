// Marks compared with a pattern of what matters in them: a test states the
// keys it cares about and leaves the rest of a mark free.
#pragma once

#include <cstddef>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::service::marker::testing {

// Every key of `pattern` holds in `actual`: objects in part, lists whole, and
// the text "<any>" for any value that is not null.
inline bool holds(const json::Value& pattern, const json::Value& actual) {
  if (pattern.is_string() && pattern.get<std::string>() == "<any>") return !actual.is_null();
  if (pattern.is_object()) {
    if (!actual.is_object()) return false;
    for (const auto& [key, sub] : pattern.items()) {
      const json::Value missing;
      if (!holds(sub, actual.contains(key) ? actual[key] : missing)) return false;
    }
    return true;
  }
  if (pattern.is_array()) {
    if (!actual.is_array() || actual.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (!holds(pattern[i], actual[i])) return false;
    return true;
  }
  return json::equal(pattern, actual);
}

}  // namespace lumaro::service::marker::testing
