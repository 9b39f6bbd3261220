// How the account commands read their arguments and word their refusals.
// A key that is missing, null or of another type than asked for counts as
// absent; arguments that are no object have no keys.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/members.hpp"

namespace lumaro::account {

// {"ok": false, "refused": reason}.
inline json::Value refused_with(std::string_view reason) {
  return {{"ok", false}, {"refused", std::string(reason)}};
}

// The argument as text, or the empty text.
inline std::string text_or_empty(const json::Value& args, std::string_view key) {
  const std::string* text = json::text_member(args, key);
  return text != nullptr ? *text : std::string();
}

// The argument unchanged, null when missing.
inline json::Value any_value(const json::Value& args, std::string_view key) {
  const json::Value* value = json::member(args, key);
  return value != nullptr ? *value : json::Value(nullptr);
}

// True only for the JSON literal true.
inline bool flag(const json::Value& args, std::string_view key) {
  const json::Value* value = json::member(args, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace lumaro::account
