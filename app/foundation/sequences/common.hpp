// What the sequence sources share: the topic's descriptor, the plain refusal
// of a request, a member that is given, and an engine result as an
// application result.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/topic/topic.hpp"
#include "app/model/error.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::sequences {

inline const topic::TopicDescriptor& kTopic = topic::sequences();

// An "invalid_request" refusal with `message`.
inline std::unexpected<model::AppError> refused(std::string message) {
  return std::unexpected(model::AppError("invalid_request", std::move(message)));
}

// A member that is there and not null.
inline const json::Value* given(const json::Value& object, std::string_view key) {
  const json::Value* found = json::member(object, key);
  return found != nullptr && !found->is_null() ? found : nullptr;
}

template <class T>
app::Result<T> checked(core::Result<T> computed) {
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  return std::move(*computed);
}

}  // namespace lumaro::foundation::sequences
