// Guide attempts while a guide runs and after: the guide record the commands
// read, the raw answer as it streams in, the end of a guide request with its
// resolved guide, and the notebook's guide position.
//
// A guide is a tutor request that owns one guide_attempts row. Its raw answer
// is replaced whole by each append while the request is pending; its end
// writes the answer, the resolved guide (compact JSON, or NULL), the tutor
// message, the message metadata, the request's status and the notebook's
// revision in one transaction, and only while the request is still pending,
// so a guide ends exactly once. The resolved guide is handled here as JSON:
// the guide framework sits above the store.
//
// Every function runs on the store's connection with the store lock held.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {
class Store;
}

namespace lumaro::store::guides {

// The most characters (Unicode scalar values) of a guide's raw answer.
inline constexpr std::size_t kMaxGuideResponse = 64000;

// The attempt object with "rawResponse", "result", "status", "terminalReason"
// and "diagnostic" set; "not_found", "This guide does not belong to the
// notebook." for a guide of another notebook or none.
app::Result<json::Value> read(base::Connection& connection, std::string_view notebook_id, std::string_view guide_id);

// Replaces the raw answer of a pending guide; a request no longer pending is
// left alone. Over 64,000 characters: "response_limit".
app::Status append(base::Connection& connection, std::string_view request_id, std::string_view raw_response);

// Ends a pending guide request with `status` (kept as given) and `metadata`;
// false, writing nothing, when it is no longer pending. `resolved` is the
// resolved guide's JSON, none when there is no resolved guide.
// A commit the disk refused is settled by what the store holds
// (Store::commit_settled).
app::Result<bool> finish(Store& store, std::string_view request_id, std::string_view raw_response,
                         const std::optional<json::Value>& resolved, std::string_view status,
                         const json::Value& metadata);

// Writes the notebook's guide position from a set_guide_view payload
// ({"guideId", "stepId", "open"}) once the step is found in the guide.
app::Status select_position(base::Connection& connection, std::string_view notebook_id, const json::Value& payload);

// The context of a tutor question about one step of a resolved guide.
app::Result<json::Value> guide_step_context(base::Connection& connection, std::string_view notebook_id,
                                            std::string_view guide_id, std::string_view step_id,
                                            const json::Value& question_context);

// Whether a guided case may be applied to the notebook now: the payload's
// "expectedMathRevisionId" must be the notebook's current revision and the
// guide's anchor revision; else "stale_guide".
app::Status check_apply(base::Connection& connection, std::string_view notebook_id, const json::Value& payload,
                        const std::optional<std::string>& current_math_id);

}  // namespace lumaro::store::guides
