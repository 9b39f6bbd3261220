// What the integer review sources share: the plain refusal of a request and
// the reading of a member that must be present and not null.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::integers::review {

// An "invalid_request" refusal with `message`.
inline std::unexpected<model::AppError> refused(std::string message) {
  return std::unexpected(model::AppError("invalid_request", std::move(message)));
}

// A member that is there and not null.
inline const json::Value* given(const json::Value& object, std::string_view key) {
  const json::Value* found = json::member(object, key);
  return found != nullptr && !found->is_null() ? found : nullptr;
}

}  // namespace lumaro::foundation::integers::review
