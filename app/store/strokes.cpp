/*
 * Checks a pen stroke field by field, and reads a notebook's recognition requests back as
 * attempts. Validation touches no database beyond the stroke handed in and stops at the first
 * failure. The reading half runs one of two queries that share a row shape, turns the newest match
 * into an attempt, and pairs two such attempts into a state. No matching request is an ordinary
 * empty answer, while a row that cannot be interpreted is an error.
 */
#include "app/store/strokes.hpp"

#include <cmath>
#include <string>

#include "app/base/connection.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/result.hpp"

namespace lumaro::store {
namespace {

// Status is not filtered here, so the newest request for the source is found whether it is pending
// or finished.
constexpr std::string_view kForSource =
    "SELECT id,source_id,status,metadata FROM requests WHERE notebook_id=?1 AND kind='recognition' AND source_id=?2 "
    "ORDER BY rowid DESC LIMIT 1";
// The source is not filtered here, so the pending request found may belong to another source
// revision than the one being viewed. The columns match kForSource in order, because request_row
// reads both by position.
constexpr std::string_view kPending =
    "SELECT id,source_id,status,metadata FROM requests WHERE notebook_id=?1 AND kind='recognition' AND status=?2 "
    "ORDER BY rowid DESC LIMIT 1";

model::AppError surface_failure() {
  return model::AppError("invalid_request", "This pen stroke has invalid surface dimensions or samples.");
}
model::AppError sample_failure() { return model::AppError("invalid_request", "The pen stroke contains invalid samples."); }

// An unknown pointer type and an empty or oversized sample list are also reported as a surface
// failure.
bool valid_surface(const model::Stroke& stroke) {
  const std::string& pointer = stroke.pointer_type;
  if (pointer != "mouse" && pointer != "touch" && pointer != "pen") return false;
  const double width = stroke.surface.width;
  const double height = stroke.surface.height;
  if (!std::isfinite(width)) return false;
  if (!(height <= kMaxSurface) || !(width <= kMaxSurface) || !(width > 0)) return false;
  if (!std::isfinite(height) || !(height > 0)) return false;
  return !stroke.samples.empty() && stroke.samples.size() <= kMaxSamples;
}

// Comparisons are written so that NaN fails them; -0 compares equal to 0.
bool valid_samples(const model::Stroke& stroke) {
  const double width = stroke.surface.width;
  const double height = stroke.surface.height;
  // Starting from 0 refuses a negative first time. Equal times pass: 0, 5, 5 is accepted, while 0,
  // 5, 4 fails at the third sample.
  double previous = 0;
  for (const model::Sample& sample : stroke.samples) {
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y) || !std::isfinite(sample.elapsed_ms)) return false;
    if (!(sample.elapsed_ms <= kMaxElapsedMs) || sample.elapsed_ms < previous) return false;
    // The edges belong to the surface: with a width of 300, x = 300 passes and x = 300.5 fails.
    if (!(sample.y <= height) || !(sample.x <= width)) return false;
    if (sample.y < 0 || sample.x < 0) return false;
    if (!std::isfinite(sample.pressure) || sample.pressure < 0 || sample.pressure > 1) return false;
    previous = sample.elapsed_ms;
  }
  return true;
}

struct RequestRow {
  std::string id;
  std::optional<std::string> source_id;
  std::string status;
  std::optional<std::string> metadata;
};

base::Result<RequestRow> request_row(const base::Row& row) {
  return RequestRow{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::optional<std::string>>(1)),
                    LUMARO_TRY(row.get<std::string>(2)), LUMARO_TRY(row.get<std::optional<std::string>>(3))};
}

}  // namespace

// The surface goes before the samples because their coordinates are measured against its width and
// height, which must be known to be finite and positive by then.
app::Status validate_stroke(const model::Stroke& stroke) {
  LUMARO_CHECK(validate_id(stroke.id));
  if (!valid_surface(stroke)) return std::unexpected(surface_failure());
  if (!valid_samples(stroke)) return std::unexpected(sample_failure());
  return {};
}

app::Result<std::optional<model::RecognitionAttempt>> recognition_attempt(
    base::Connection& connection, std::string_view notebook_id, std::optional<std::string_view> source_revision_id) {
  auto found = source_revision_id
                   ? connection.query_row(kForSource, {notebook_id, *source_revision_id}, request_row)
                   : connection.query_row(kPending, {notebook_id, "pending"}, request_row);
  if (!found) {
    // Finding no row means that nothing was requested; other database errors are passed on.
    if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
    return std::unexpected(model::AppError(std::move(found).error()));
  }
  model::RecognitionAttempt attempt;
  attempt.request_id = std::move(found->id);
  // A recognition request always names its source; a row without one is as
  // unreadable as one with an unknown status.
  if (!found->source_id) return std::unexpected(invalid_data());
  attempt.source_revision_id = std::move(*found->source_id);
  // Absent metadata, metadata that is not an object, and {"error":null} all leave the attempt
  // without an error. Metadata that does not parse as JSON fails the read.
  if (found->metadata) {
    const json::Value metadata = LUMARO_TRY(read_json_value(*found->metadata));
    if (metadata.is_object()) {
      const auto error = metadata.find("error");
      if (error != metadata.end() && !error->is_null()) {
        auto read = json::from_value<model::AppError>(*error);
        if (!read) return std::unexpected(invalid_data());
        attempt.error = std::move(*read);
      }
    }
  }
  auto status = json::from_value<model::RecognitionStatus>(json::Value(found->status));
  if (!status) return std::unexpected(invalid_data());
  attempt.status = *status;
  return attempt;
}

app::Result<model::RecognitionState> recognition_state(base::Connection& connection, std::string_view notebook_id,
                                                       std::string_view source_revision_id) {
  model::RecognitionState state;
  // Both fields can hold the same request, when the newest one for this source is also the
  // notebook's newest pending one.
  state.current_source_attempt = LUMARO_TRY(recognition_attempt(connection, notebook_id, source_revision_id));
  state.active_attempt = LUMARO_TRY(recognition_attempt(connection, notebook_id, std::nullopt));
  return state;
}

}  // namespace lumaro::store
