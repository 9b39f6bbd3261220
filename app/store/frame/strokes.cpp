/*
 * Turns pen strokes from JSON into a checked value with its two stored texts, and reads how far
 * handwriting recognition of a notebook has come. Reading and checking are separate steps:
 * stroke_texts looks only at the shape of the JSON and answers none for another shape, while
 * validate_stroke applies the limits to a Stroke however it was built. The recognition half
 * fetches at most one request row per question and turns it into an attempt. There, no matching
 * row is an ordinary answer, but a row that cannot be interpreted is a failure. Nothing is kept
 * between calls.
 */
#include "app/store/frame/strokes.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "app/base/connection.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// Newest means the highest rowid. The status is not filtered here, so a later request for the same
// source hides an earlier one that is still pending. Both statements select the same four columns
// in the same order, because request_row reads them by position.
constexpr std::string_view kForSource =
    "SELECT id,source_id,status,metadata FROM requests WHERE notebook_id=?1 AND kind='recognition' AND source_id=?2 "
    "ORDER BY rowid DESC LIMIT 1";
constexpr std::string_view kPending =
    "SELECT id,source_id,status,metadata FROM requests WHERE notebook_id=?1 AND kind='recognition' AND status=?2 "
    "ORDER BY rowid DESC LIMIT 1";

// The members of an object whose keys are exactly `keys` (listed in byte
// order, as the object keeps them), in that order; false for anything else.
template <std::size_t N>
bool exact_members(const json::Value& value, const std::array<std::string_view, N>& keys,
                   std::array<const json::Value*, N>& members) {
  if (!value.is_object()) return false;
  const auto& object = value.get_ref<const json::Value::object_t&>();
  // This comparison also bounds the loop: with exactly N members, i stays below N for keys and
  // members alike. Equal size and equal keys in step leave no room for a missing or an additional
  // member.
  if (object.size() != N) return false;
  std::size_t i = 0;
  for (const auto& [key, member] : object) {
    // Compares position by position, so a key list that is not in byte order would refuse even a
    // matching object. After false, some members may already be filled in and must not be used.
    if (key != keys[i]) return false;
    members[i++] = &member;
  }
  return true;
}

// Builds one piece of text from constant parts and numbers in a buffer of its
// own, so that it goes into its text in one append.
class Piece {
 public:
  // There is no check for room, so the caller keeps the sum of its parts within the buffer. The
  // longest sample takes 96 bytes of numbers, 31 of keys and 6 of braces and commas: 133 of the
  // 192.
  void put(std::string_view part) {
    std::memcpy(bytes_ + size_, part.data(), part.size());
    size_ += part.size();
  }
  void append_to(std::string& out) const { out.append(bytes_, size_); }

 private:
  // Four numbers of at most 24 bytes each and the sample's keys.
  char bytes_[192];
  std::size_t size_ = 0;
};

// Writes one sample as an object of its four numbers (elapsedMs, pressure, x,
// y) taken in the order given, after a comma unless it is the first.
void put_sample(std::string& out, bool first, const std::array<std::string_view, 4>& text,
                const std::array<std::size_t, 4>& order) {
  // Keys and texts share one index, and the order only chooses the sequence. {2, 3, 0, 1} writes
  // x, y, elapsedMs, pressure, while {0, 1, 2, 3} writes them in byte order. Changing the sequence
  // here means changing the arrays in stroke_texts as well.
  static constexpr std::array<std::string_view, 4> kKeys{"\"elapsedMs\":", "\"pressure\":", "\"x\":", "\"y\":"};
  Piece piece;
  piece.put(first ? "{" : ",{");
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) piece.put(",");
    piece.put(kKeys[order[i]]);
    piece.put(text[order[i]]);
  }
  piece.put("}");
  piece.append_to(out);
}

model::AppError surface_failure() {
  return model::AppError("invalid_request", "This pen stroke has invalid surface dimensions or samples.");
}
model::AppError sample_failure() { return model::AppError("invalid_request", "The pen stroke contains invalid samples."); }

bool valid_surface(const model::Stroke& stroke) {
  const std::string& pointer = stroke.pointer_type;
  if (pointer != "mouse" && pointer != "touch" && pointer != "pen") return false;
  const double width = stroke.surface.width;
  const double height = stroke.surface.height;
  if (!std::isfinite(width)) return false;
  // The upper limit is included and zero is not: a width of 10000 passes, a width of 0 fails. The
  // negated form also refuses a NaN, for which every ordered comparison is false.
  if (!(height <= kMaxSurface) || !(width <= kMaxSurface) || !(width > 0)) return false;
  if (!std::isfinite(height) || !(height > 0)) return false;
  return !stroke.samples.empty() && stroke.samples.size() <= kMaxSamples;
}

// Comparisons are written so that NaN fails them; -0 compares equal to 0.
bool valid_samples(const model::Stroke& stroke) {
  const double width = stroke.surface.width;
  const double height = stroke.surface.height;
  // Starting from 0 makes the first sample obey the same rule as the rest. Times may repeat but
  // not go back: 0, 5, 5 passes, and a following 4 fails.
  double previous = 0;
  for (const model::Sample& sample : stroke.samples) {
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y) || !std::isfinite(sample.elapsed_ms)) return false;
    if (!(sample.elapsed_ms <= kMaxElapsedMs) || sample.elapsed_ms < previous) return false;
    // The far edges belong to the surface, so x equal to the width is accepted. This bound means
    // something only once valid_surface has shown that both dimensions are finite and positive.
    if (!(sample.y <= height) || !(sample.x <= width)) return false;
    if (sample.y < 0 || sample.x < 0) return false;
    if (!std::isfinite(sample.pressure) || sample.pressure < 0 || sample.pressure > 1) return false;
    previous = sample.elapsed_ms;
  }
  return true;
}

// The two optional members are the columns in which NULL is read as none instead of failing the
// row; recognition_attempt decides what their absence means.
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

std::optional<StrokeTexts> stroke_texts(const json::Value& value) {
  std::array<const json::Value*, 4> members{};  // id, pointerType, samples, surface
  if (!exact_members<4>(value, {"id", "pointerType", "samples", "surface"}, members)) return std::nullopt;
  const json::Value& id = *members[0];
  const json::Value& pointer_type = *members[1];
  std::array<const json::Value*, 2> surface{};  // height, width
  // A number held as an integer is refused too, even though it is a valid number, and sends the
  // whole stroke the general way. These checks come before any get_ref below, which needs the
  // value to have the type it asks for.
  if (!id.is_string() || !pointer_type.is_string() || !members[2]->is_array() ||
      !exact_members<2>(*members[3], {"height", "width"}, surface) || !surface[0]->is_number_float() ||
      !surface[1]->is_number_float())
    return std::nullopt;
  const auto& samples = members[2]->get_ref<const json::Value::array_t&>();

  StrokeTexts out;
  model::Stroke& stroke = out.stroke;
  stroke.id = id.get_ref<const std::string&>();
  stroke.pointer_type = pointer_type.get_ref<const std::string&>();
  stroke.surface.width = surface[1]->get_ref<const json::Value::number_float_t&>();
  stroke.surface.height = surface[0]->get_ref<const json::Value::number_float_t&>();
  stroke.samples.reserve(samples.size());

  // The record's order: id, surface {width, height}, pointerType, samples
  // [{x, y, elapsedMs, pressure}]; the canonical one: id, pointerType, samples
  // [{elapsedMs, pressure, x, y}], surface {height, width}. Each number is
  // written once and copied into both.
  std::string& record = out.record;
  std::string& canonical = out.canonical;
  constexpr std::size_t kSampleBytes = 72;  // a sample of short numbers, with its keys
  // An estimate and not a limit: 1000 samples reserve 72128 bytes in each text, and longer numbers
  // simply make the string grow.
  record.reserve(samples.size() * kSampleBytes + 128);
  canonical.reserve(samples.size() * kSampleBytes + 128);
  std::string numbers;
  numbers.reserve(128);

  record.append("{\"id\":");
  json::write_string(record, stroke.id);
  record.append(",\"surface\":{\"width\":");
  json::write_double(record, stroke.surface.width);
  record.append(",\"height\":");
  json::write_double(record, stroke.surface.height);
  record.append("},\"pointerType\":");
  json::write_string(record, stroke.pointer_type);
  record.append(",\"samples\":[");
  canonical.append("{\"id\":");
  json::write_string(canonical, stroke.id);
  canonical.append(",\"pointerType\":");
  json::write_string(canonical, stroke.pointer_type);
  canonical.append(",\"samples\":[");

  bool first = true;
  for (const json::Value& sample : samples) {
    std::array<const json::Value*, 4> fields{};  // elapsedMs, pressure, x, y
    if (!exact_members<4>(sample, {"elapsedMs", "pressure", "x", "y"}, fields)) return std::nullopt;
    std::array<double, 4> number{};
    std::array<std::string_view, 4> text;
    numbers.clear();
    // Holds the boundaries of the four texts in the shared buffer, the first being 0. Texts of 3,
    // 3, 5 and 5 bytes give 0, 3, 6, 11, 16, so x is the 5 bytes from 6.
    std::array<std::size_t, 5> at{};
    for (std::size_t i = 0; i < 4; ++i) {
      // Leaving in the middle of a stroke is harmless, since both half-written texts are local and
      // are dropped with it.
      if (!fields[i]->is_number_float()) return std::nullopt;
      number[i] = fields[i]->get_ref<const json::Value::number_float_t&>();
      json::write_double(numbers, number[i]);
      at[i + 1] = numbers.size();
    }
    // The views are cut only after all four numbers are written: an append may move the buffer,
    // and a view taken earlier would then point at freed memory.
    for (std::size_t i = 0; i < 4; ++i) text[i] = std::string_view(numbers).substr(at[i], at[i + 1] - at[i]);
    // The JSON members arrive as elapsedMs, pressure, x, y, whereas Sample takes x, y, elapsedMs,
    // pressure, hence the crossed indexes.
    stroke.samples.push_back(model::Sample{number[2], number[3], number[0], number[1]});

    put_sample(canonical, first, text, {0, 1, 2, 3});
    put_sample(record, first, text, {2, 3, 0, 1});
    first = false;
  }
  record.append("]}");
  canonical.append("],\"surface\":{\"height\":");
  json::write_double(canonical, stroke.surface.height);
  canonical.append(",\"width\":");
  json::write_double(canonical, stroke.surface.width);
  canonical.append("}}");
  return out;
}

// The order matters beyond the choice of message: valid_samples measures each point against the
// surface, which must have passed first.
app::Status validate_stroke(const model::Stroke& stroke) {
  LUMARO_CHECK(validate_id(stroke.id));
  if (!valid_surface(stroke)) return std::unexpected(surface_failure());
  if (!valid_samples(stroke)) return std::unexpected(sample_failure());
  return {};
}

app::Result<std::optional<model::RecognitionAttempt>> recognition_attempt(
    base::Connection& connection, std::string_view notebook_id, std::optional<std::string_view> source_revision_id) {
  auto found = source_revision_id
                   ? connection.query_row_kept(kForSource, {notebook_id, *source_revision_id}, request_row)
                   : connection.query_row_kept(kPending, {notebook_id, "pending"}, request_row);
  if (!found) {
    // Only the absence of a row means that there is no attempt; any other database failure is
    // passed on, so that it is not mistaken for one.
    if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
    return std::unexpected(model::AppError(std::move(found).error()));
  }
  model::RecognitionAttempt attempt;
  attempt.request_id = std::move(found->id);
  // A recognition request always names its source; a row without one is as
  // unreadable as one with an unknown status.
  if (!found->source_id) return std::unexpected(invalid_data());
  attempt.source_revision_id = std::move(*found->source_id);
  // NULL metadata, metadata that is not an object, and a missing or null "error" all leave the
  // attempt without an error. Text that does not read as JSON, or an error that does not read as
  // an AppError, fails the call.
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
  // The column's plain text is wrapped as a JSON string so that the enum's own JSON reader decides
  // which names are known.
  auto status = json::from_value<model::RecognitionStatus>(json::Value(found->status));
  if (!status) return std::unexpected(invalid_data());
  attempt.status = *status;
  return attempt;
}

app::Result<model::RecognitionState> recognition_state(base::Connection& connection, std::string_view notebook_id,
                                                       std::string_view source_revision_id) {
  model::RecognitionState state;
  // The two lookups are independent and may answer the same request, when the newest one for this
  // revision is also the newest pending one. The active attempt may equally belong to another
  // revision of the notebook.
  state.current_source_attempt = LUMARO_TRY(recognition_attempt(connection, notebook_id, source_revision_id));
  state.active_attempt = LUMARO_TRY(recognition_attempt(connection, notebook_id, std::nullopt));
  return state;
}

}  // namespace lumaro::store
