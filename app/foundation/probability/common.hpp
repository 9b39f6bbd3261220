// What the probability sources share: the topic's descriptor, the plain
// refusal of a request and the canonical text of an exact probability literal.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/foundation/topic/topic.hpp"

namespace lumaro::foundation::probability {

inline const topic::TopicDescriptor& kTopic = topic::probability();

// An "invalid_request" refusal with `message`.
std::unexpected<model::AppError> refused(std::string message);

// The member of an object, or null when it has none (or is no object).
const json::Value& or_null(const json::Value& object, std::string_view key);

// The canonical text of an exact probability literal, or the engine's refusal.
app::Result<std::string> canonical(std::string_view text);

}  // namespace lumaro::foundation::probability
