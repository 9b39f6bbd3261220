// The definitions document of the profile "connected-algebra-v1": the item
// family its lines carry, its sixteen operations, the limits of a guided plan
// and its checker.
//
// The text is carried byte for byte (connected-algebra-v1.json, embedded at
// build time) and parsed afresh on every call, so no caller can change what the
// next one gets. It is small and asked for rarely.
#pragma once

#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::foundation::connected {

// The carried text, exactly as shipped.
std::string_view definitions_text();

// The parsed document. A carried text that did not parse would be a defect of
// the build: it throws std::logic_error("connected profile").
json::Value definitions();

}  // namespace lumaro::foundation::connected
