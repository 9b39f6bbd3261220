/*
 * Turns a list of strokes into one signed recognition request, and the answer into trimmed LaTeX.
 * Providers::recognize drives the path: recognition_body checks and serialises the strokes, sign
 * computes the signature over that text, the client sends both, and LatexAnswer filters the reply
 * by its head. A refusal at one step ends the call with a ProviderError. The clock starts only
 * after the body is built and signed, so the timeout and the reported duration leave that work
 * out.
 */
#include "app/providers/recognition.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/base/text.hpp"
#include "app/providers/providers.hpp"
#include "core/json/json.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::providers {
namespace {

// The stroke and sample limits are inclusive: 1000 strokes pass and 1001 are refused. The messages
// below spell the numbers out, so a changed limit needs its message changed too.
constexpr std::size_t kMaxStrokes = 1000;
constexpr std::size_t kMaxSamples = 100000;
constexpr double kMaxSurface = 100000;
// Milliseconds within one stroke, as each stroke's times are checked on their own; 86400000 is 24
// hours.
constexpr double kMaxElapsed = 86400000;
constexpr std::size_t kMaxBody = 2097152;
constexpr std::size_t kMaxAnswer = 131072;
constexpr std::size_t kMaxLatexChars = 1024;

ProviderError too_much_writing() {
  return provider_error("recognition_limit",
                        "This writing exceeds 1000 strokes or 100,000 points. Interpret a smaller expression; the "
                        "original writing stays saved.");
}
ProviderError bad_stroke() { return provider_error("invalid_ink", "The writing contains an invalid stroke or surface."); }
ProviderError bad_sample() { return provider_error("invalid_ink", "The writing contains an invalid sample."); }
ProviderError unavailable() {
  return provider_error("recognition_unavailable",
                        "Set the MyScript application and HMAC keys to interpret handwriting. You can type the "
                        "expression now.");
}

// The id must hold 1 to 128 bytes, and both surface sides must be above 0 and at most 100000. A
// NaN height gets past the upper bound, since comparisons with NaN are false, and is caught by the
// isfinite test further down. Refusing an empty stroke here is what lets recognition_body call
// samples.back().
bool stroke_ok(const model::Stroke& stroke) {
  const model::Surface& s = stroke.surface;
  if (stroke.id.empty() || stroke.id.size() > 128) return false;
  if (stroke.samples.empty()) return false;
  if (!std::isfinite(s.width)) return false;
  if (s.height > kMaxSurface) return false;
  if (s.width > kMaxSurface) return false;
  if (!(s.width > 0)) return false;
  if (!(std::isfinite(s.height) && s.height > 0)) return false;
  return stroke.pointer_type == "pen" || stroke.pointer_type == "mouse" || stroke.pointer_type == "touch";
}

// Each value is tested for finiteness before its own range, because NaN compares false and would
// pass the range tests. Edges count as inside, so x may equal the surface width. `previous` is the
// time of the sample before: an equal time passes, a step back fails.
bool sample_ok(const model::Sample& sample, const model::Surface& surface, double previous) {
  if (!std::isfinite(sample.x) || !std::isfinite(sample.y) || !std::isfinite(sample.elapsed_ms)) return false;
  if (sample.x > surface.width || sample.y < 0 || sample.x < 0) return false;
  if (!std::isfinite(sample.pressure)) return false;
  if (sample.y > surface.height) return false;
  if (sample.elapsed_ms < previous) return false;
  if (sample.pressure > 1) return false;
  if (sample.elapsed_ms > kMaxElapsed) return false;
  return sample.pressure >= 0;
}

// The answer's body, read only once its media type is one of LaTeX or text.
class LatexAnswer : public BoundedBody {
 public:
  LatexAnswer() : BoundedBody(kMaxAnswer) {}
  Flow head(const Head& head) override {
    // When the base class stops the exchange, wrong_type stays false, and recognize() looks to
    // failure() for the reason.
    if (BoundedBody::head(head) == Flow::Stop) return Flow::Stop;
    const std::string type = media_type(head);
    wrong_type = type != "application/x-latex" && type != "text/plain";
    return wrong_type ? Flow::Stop : Flow::More;
  }
  bool wrong_type = false;
};

}  // namespace

std::expected<std::string, ProviderError> recognition_body(const std::vector<model::Stroke>& strokes) {
  if (strokes.empty())
    return std::unexpected(provider_error("empty_source", "Write an expression before asking for its interpretation."));
  if (strokes.size() > kMaxStrokes) return std::unexpected(too_much_writing());
  std::size_t samples = 0;
  // Samples are totalled over all strokes before any array is built, so oversized writing is
  // refused without converting it.
  for (const model::Stroke& stroke : strokes) samples += stroke.samples.size();
  if (samples > kMaxSamples) return std::unexpected(too_much_writing());

  json::Value entries = json::Value::array();
  // Sample times count within their own stroke; the offset lays the strokes end to end on one time
  // line.
  double offset = 0;
  double width = 0;
  double height = 0;
  for (const model::Stroke& stroke : strokes) {
    if (!stroke_ok(stroke)) return std::unexpected(bad_stroke());
    json::Value x = json::Value::array();
    json::Value y = json::Value::array();
    json::Value t = json::Value::array();
    json::Value p = json::Value::array();
    // Starts again at 0 for each stroke, which also refuses a negative first time.
    double previous = 0;
    for (const model::Sample& sample : stroke.samples) {
      if (!sample_ok(sample, stroke.surface, previous)) return std::unexpected(bad_sample());
      previous = sample.elapsed_ms;
      x.push_back(sample.x);
      y.push_back(sample.y);
      t.push_back(static_cast<std::int64_t>(std::round(offset + sample.elapsed_ms)));
      // Pressures of exactly 0 and 1 pass sample_ok but are sent as 0.001 and 0.999.
      p.push_back(std::clamp(sample.pressure, 0.001, 0.999));
    }
    // Leaves 1 ms between strokes: with last times of 120 and 80, the first stroke ends at 120,
    // the second counts from 121 and ends at 201, and a third would count from 202.
    offset += stroke.samples.back().elapsed_ms + 1;
    // One size is sent for the whole request, so the largest width and the largest height are
    // kept, possibly from different strokes. Coordinates are not rescaled to it.
    width = std::max(width, stroke.surface.width);
    height = std::max(height, stroke.surface.height);
    json::Value entry = json::Value::object();
    entry["id"] = stroke.id;
    // Mouse strokes go out as PEN; stroke_ok has already refused other pointer types.
    entry["pointerType"] = stroke.pointer_type == "touch" ? "TOUCH" : "PEN";
    entry["pointerId"] = 0;
    entry["x"] = std::move(x);
    entry["y"] = std::move(y);
    entry["t"] = std::move(t);
    entry["p"] = std::move(p);
    entries.push_back(std::move(entry));
  }
  json::Value body = json::Value::object();
  body["configuration"]["math"]["solver"]["enable"] = false;
  body["contentType"] = "Math";
  // Rounded up so that the whole-number size still contains the furthest coordinate: 640.2 becomes
  // 641.
  body["height"] = static_cast<std::int64_t>(std::ceil(height));
  body["width"] = static_cast<std::int64_t>(std::ceil(width));
  body["strokeGroups"] = json::Value::array();
  json::Value group = json::Value::object();
  group["strokes"] = std::move(entries);
  body["strokeGroups"].push_back(std::move(group));
  body["xDPI"] = 96;
  body["yDPI"] = 96;
  std::string text;
  // An exception while writing the JSON becomes an ordinary refusal, so callers only have to
  // handle the returned error.
  try {
    text = json::write(body);
  } catch (...) {
    return std::unexpected(provider_error("invalid_ink", "The writing could not be prepared for recognition."));
  }
  if (text.size() > kMaxBody)
    return std::unexpected(provider_error(
        "recognition_limit",
        "This writing exceeds the 2 MiB recognition limit. Interpret a smaller expression; the original writing stays saved."));
  return text;
}

std::expected<std::string, ProviderError> sign(std::string_view body, std::string_view application_key,
                                               std::string_view hmac_key) {
  // The reserved buffer keeps the appends from reallocating, which would leave a copy of key
  // material in freed memory; the one cleanse below then covers the joined key.
  std::string key;
  key.reserve(application_key.size() + hmac_key.size());
  key.append(application_key);
  key.append(hmac_key);
  unsigned char code[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const unsigned char* made =
      HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(body.data()),
           body.size(), code, &length);
  OPENSSL_cleanse(key.data(), key.size());
  if (made == nullptr || length != 64)
    return std::unexpected(provider_error("recognition_unavailable", "The recognition signing configuration is invalid."));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(128);
  // The high half of each byte comes first: 0xA7 becomes "a7", and 64 bytes give 128 digits.
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[code[i] >> 4]);
    out.push_back(kHex[code[i] & 0x0F]);
  }
  return out;
}

std::expected<RecognitionResult, ProviderError> Providers::recognize(const std::vector<model::Stroke>& strokes,
                                                                     const service::WatchReceiver& cancel) const {
  if (cancel.get()) return std::unexpected(canceled());
  if (!myscript_api_key || !myscript_hmac_key) return std::unexpected(unavailable());
  std::expected<std::string, ProviderError> body = recognition_body(strokes);
  if (!body) return std::unexpected(std::move(body.error()));
  // Must run before the body is moved into the request. The text may not change after this, or the
  // signature no longer matches it.
  std::expected<std::string, ProviderError> signature = sign(*body, *myscript_api_key, *myscript_hmac_key);
  if (!signature) return std::unexpected(std::move(signature.error()));

  const auto start = std::chrono::steady_clock::now();
  if (!client) return std::unexpected(transport_unavailable());
  Request request;
  request.url = ink_endpoint;
  request.headers = {"applicationKey: " + *myscript_api_key, "hmac: " + *signature,
                     "Accept: application/x-latex,application/json", "Content-Type: application/json"};
  request.body = std::move(*body);
  LatexAnswer answer;
  const Ended ended = client->exchange(request, answer, cancel, start + recognition_timeout);
  // `error` is read only when the exchange failed. A failure noted by the answer comes next, and
  // the media type is judged only when neither applies.
  if (ended.how == Ended::How::Failed) return std::unexpected(*ended.error);
  if (answer.failure()) return std::unexpected(*answer.failure());
  const std::optional<std::string> request_id = header_request_id(answer.answer_head(), secrets());
  if (answer.wrong_type) return std::unexpected(invalid_provider_response());
  const std::string& bytes = answer.bytes();
  // Checked before the trimming and counting below, which treat the bytes as UTF-8 text.
  if (!base::is_utf8(bytes)) return std::unexpected(invalid_provider_response());
  const std::string_view latex = base::trim_white_space(bytes);
  if (latex.empty())
    return std::unexpected(provider_error("empty_recognition",
                                          "No expression was recognised. You can add more writing or type a correction."));
  // Counts Unicode scalar values, not bytes: an accented letter stored in two bytes can count as
  // one.
  if (core::utf8_scalar_count(latex) > kMaxLatexChars)
    return std::unexpected(provider_error("recognition_limit",
                                          "The recognised expression exceeds 1024 characters. Interpret a smaller expression."));
  return RecognitionResult{std::string(latex), request_id, elapsed_ms(start)};
}

}  // namespace lumaro::providers
