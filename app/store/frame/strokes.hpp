// The gate every pen stroke passes before the store keeps it, and the state of
// handwriting recognition of a notebook.
//
// Strokes are immutable once stored and compared with their kept text byte for
// byte, so whatever the store holds satisfies the limits checked here: a stroke
// that fails is never written and the command carrying it fails whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/notebook.hpp"
#include "app/model/tutor.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

inline constexpr double kMaxSurface = 10000;
inline constexpr std::size_t kMaxSamples = 100000;
inline constexpr double kMaxElapsedMs = 86400000;  // one day

// Checks in a fixed order and answers the first failure, all "invalid_request":
// the identifier ("The record identifier is invalid."), then the pointer type,
// surface and sample count ("This pen stroke has invalid surface dimensions or
// samples."), then each sample in order ("The pen stroke contains invalid
// samples.").
app::Status validate_stroke(const model::Stroke& stroke);

// A stroke sent exactly in its record's JSON form (the four members and no
// other, the surface's two and each sample's four members all floating-point
// numbers), read and written in one pass: `stroke` is the value read as a
// Stroke, `canonical` what the canonical writer gives for the value (keys in
// byte order, as a command's hash reads it) and `record` what the Stroke
// record writes (as the store keeps it). The same numbers in two orders, so
// each is formatted once. None for any other value, which takes the general
// way.
struct StrokeTexts {
  model::Stroke stroke;
  std::string canonical;
  std::string record;
};
std::optional<StrokeTexts> stroke_texts(const json::Value& value);

// The newest recognition request of the notebook for `source_revision_id`
// (whatever its status), or without one the newest one still pending; none
// when there is no such request.
app::Result<std::optional<model::RecognitionAttempt>> recognition_attempt(
    base::Connection& connection, std::string_view notebook_id, std::optional<std::string_view> source_revision_id);

// Both attempts a notebook view or an ink receipt shows.
app::Result<model::RecognitionState> recognition_state(base::Connection& connection, std::string_view notebook_id,
                                                       std::string_view source_revision_id);

}  // namespace lumaro::store
