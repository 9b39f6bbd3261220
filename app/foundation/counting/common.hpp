// What the counting sources share: the topic's descriptor, the plain refusal
// of a request and the canonical text of an integer literal.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/foundation/topic/topic.hpp"

namespace lumaro::foundation::counting {

inline const topic::TopicDescriptor& kTopic = topic::counting();

// An "invalid_request" refusal with `message`.
std::unexpected<model::AppError> refused(std::string message);

// The canonical decimal text of an integer literal, or the engine's refusal.
app::Result<std::string> canonical(std::string_view text);

}  // namespace lumaro::foundation::counting
