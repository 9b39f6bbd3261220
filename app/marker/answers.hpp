// Reading the scratch service's answers with defaults.
//
// The marker reads only the keys it needs and never refuses an answer for its
// shape: a missing key, a key of another type or a value that is not an object
// where one is walked into all read as null, and each caller turns null into
// its own default (empty text, an empty list, absent).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::service::marker {

// The one null every failed lookup refers to.
const json::Value& null_value();

// The value at `path` (keys of nested objects), or null.
const json::Value& at_ref(const json::Value& value, std::initializer_list<std::string_view> path);
// A copy of it.
inline json::Value at(const json::Value& value, std::initializer_list<std::string_view> path) {
  return at_ref(value, path);
}
// The text at `path`, or empty text.
std::string text_at(const json::Value& value, std::initializer_list<std::string_view> path);

// An item reference {"itemId", "versionId"}.
json::Value reference(json::Value item_id, json::Value version_id);

// A JSON value that carries something: not null, false, zero (compared as a
// double; a NaN counts), nor an empty text, list or object.
bool present(const json::Value& value);
// A copy of the first present of the two, else null.
json::Value either(const json::Value& first, const json::Value& second);
// The letter of a symbol identifier: the text after its last ":" ("s:x" gives
// "x"), the whole text without ":", empty when the value is not a text.
std::string letter_of(const json::Value& identifier);

}  // namespace lumaro::service::marker
