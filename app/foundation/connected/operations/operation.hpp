// The runner of every connected-algebra computation: one operation of the
// profile "connected-algebra-v1" on one member line of an exact group version,
// or on one of the group's systems of equations.
//
// The answer is always an envelope that names the profile and the checker,
// repeats the operation and its arguments, lists what the computation read
// ("inputs") and carries one outcome word. A failure of resolving the group or
// of the mathematics itself is reported inside the envelope ("diagnostic", and
// the outcome says what kind of failure it was); only a malformed request, an
// unknown operation and an envelope over 256 KiB fail the call.
//
// Envelope keys: "arguments", "checker", "contextVersionId", "diagnostic",
// "inputs", "operation", "outcome", "profile", "result", "scope".
#pragma once

#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected::operations {

inline constexpr std::size_t kMaxEnvelopeBytes = 262'144;

// The payload: "scope" (or "system") naming the group version, "item" or
// "system" naming what to work on, "operation" {"id", "version": 1} and
// optional "arguments".
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget);

// The outcome word of a failure code: "needsContext", "limitExceeded",
// "canceled" or "unavailable".
std::string_view error_outcome(std::string_view code);

}  // namespace lumaro::foundation::connected::operations
