/*
 * Reads a JPEG page or a row of pen strokes through the recognition service and returns either a
 * reading or a failure worded for the user. The two `Providers` methods at the end share one path:
 * check the keys, build the JSON body, run one bounded exchange, parse the answer and pass it to
 * the matching parse function. A refusal inside a successful HTTP answer is sorted there, apart
 * from transport and status failures, which come from the client. The page path also settles which
 * request id to keep and the time taken; the row path returns neither.
 */
#include "app/providers/pages.hpp"

#include <algorithm>
#include <chrono>

#include "app/base/text.hpp"
#include "app/pages/base64.hpp"
#include "app/providers/providers.hpp"
#include "core/json/record.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::providers {
namespace pages {
namespace {

ProviderError page_unreadable() {
  return provider_error("page_unreadable",
                        "The page could not be read. Keep the original, correct its reading manually or retake it.");
}
ProviderError page_refused() {
  return provider_error("image_provider_error", "Page extraction failed. Your original is saved; you can retry explicitly.");
}
ProviderError page_too_long() {
  return provider_error("response_limit",
                        "This extraction exceeds the page reading limit. The original is saved; try a smaller passage.");
}
ProviderError row_unreadable() {
  return provider_error("hand_unreadable", "The row could not be read. Write it again, or use the keys.");
}
ProviderError row_refused() {
  return provider_error("hand_provider_error",
                        "The reader refused this row. Its ink is kept; write it again or use the keys.");
}
ProviderError row_too_long() {
  return provider_error("response_limit", "This row is longer than a line may be. Write it as two rows.");
}

// Null for a missing key and for a value that is not an object, so the readers below need no check
// of their own. The pointer leads into `value` and must not outlive it.
const json::Value* member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

bool refused(const json::Value& answer) {
  const json::Value* error = member(answer, "error");
  return error != nullptr && !error->is_null();
}

// answer["error_info"]["id"] when it is text.
std::optional<std::string> error_id(const json::Value& answer) {
  const json::Value* info = member(answer, "error_info");
  const json::Value* id = info == nullptr ? nullptr : member(*info, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// A number from 0 to 1 inclusive; anything else is no confidence at all.
std::optional<double> confidence_of(const json::Value& answer) {
  const json::Value* value = member(answer, "confidence");
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // Written as a negation so that NaN, which fails both comparisons, is dropped along with 1.5 or
  // -0.1.
  if (!(number >= 0.0 && number <= 1.0)) return std::nullopt;
  return number;
}

// Stricter than `safe_request_id`, which also takes a dot: an own id such as "a.1" fails here and
// the header's id is used.
bool own_id_shape(std::string_view id) {
  if (id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ProviderError page_unavailable() {
  return provider_error("image_recognition_unavailable",
                        "Configure the Mathpix application ID and key to extract pages. Originals and manual readings "
                        "stay available.");
}
ProviderError row_unavailable() {
  return provider_error("hand_reader_unavailable",
                        "Configure the Mathpix application ID and key to read handwriting. The keys need no reader.");
}

// Dereferences both keys, so callers must have checked that they are set.
std::vector<std::string> key_headers(const Providers& providers) {
  return {"app_id: " + *providers.mathpix_app_id, "app_key: " + *providers.mathpix_app_key,
          "Content-Type: application/json"};
}

}  // namespace

const json::Record& HandStroke::json_record() {
  static const json::Field fields[] = {json::field<&HandStroke::x>("x"), json::field<&HandStroke::y>("y")};
  static const json::Record record{"HandStroke", fields};
  return record;
}

const json::Record& HandRecognition::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&HandRecognition::latex>("latex"),
      json::field<&HandRecognition::confidence>("confidence", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"HandRecognition", fields};
  return record;
}

// `lines` holds JSON and goes through json::equal. The duration counts too, so two readings with
// the same text but different times are unequal.
bool PageRecognition::operator==(const PageRecognition& other) const {
  return text == other.text && json::equal(lines, other.lines) && confidence == other.confidence &&
         provider_request_id == other.provider_request_id && duration_ms == other.duration_ms;
}

const json::Record& PageRecognition::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&PageRecognition::text>("text"),
      json::field<&PageRecognition::lines>("lines"),
      json::field<&PageRecognition::confidence>("confidence", Presence::OmitWhenAbsent),
      json::field<&PageRecognition::provider_request_id>("providerRequestId", Presence::OmitWhenAbsent),
      json::field<&PageRecognition::duration_ms>("durationMs"),
  };
  static const json::Record record{"PageRecognition", fields};
  return record;
}

std::string page_body(const std::vector<std::uint8_t>& jpeg) {
  json::Value body = json::Value::object();
  body["disable_itemize"] = true;
  body["disable_lstlisting"] = true;
  body["enable_document_layout"] = true;
  body["formats"] = json::Value::array({"text"});
  body["include_line_data"] = true;
  body["include_lines_json"] = false;
  body["metadata"] = json::Value::object();
  body["metadata"]["improve_mathpix"] = false;
  // The leading :: is needed: inside this namespace, plain `pages` would mean
  // lumaro::providers::pages. The image travels inside the JSON, and base64 turns 3 bytes into 4
  // characters, so the body is about a third larger than the JPEG.
  body["src"] = "data:image/jpeg;base64," + ::lumaro::pages::base64_encode(jpeg);
  return json::write(body);
}

// Entry i of the x list and entry i of the y list come from the same stroke, so both must grow
// together. No strokes gives {"strokes":{"strokes":{"x":[],"y":[]}}}.
std::string strokes_body(const std::vector<HandStroke>& strokes) {
  json::Value xs = json::Value::array();
  json::Value ys = json::Value::array();
  for (const HandStroke& stroke : strokes) {
    xs.push_back(stroke.x);
    ys.push_back(stroke.y);
  }
  // Written by hand rather than from a sorted map: "x" before "y" either way,
  // and the three levels are fixed.
  std::string out = "{\"strokes\":{\"strokes\":{\"x\":";
  json::write(out, xs);
  out += ",\"y\":";
  json::write(out, ys);
  out += "}}}";
  return out;
}

// Derives the row address from the page address: the 5 characters of "/text" are cut, and
// "base/text" becomes "base/strokes". An endpoint with another ending serves both uses unchanged.
std::string row_endpoint(std::string_view page_endpoint) {
  if (page_endpoint.ends_with("/text"))
    return std::string(page_endpoint.substr(0, page_endpoint.size() - 5)) + "/strokes";
  return std::string(page_endpoint);
}

// Expects a parsed answer whose HTTP status was already accepted. The refusal is tested first, so
// an answer with both `error` and `text` fails. `duration_ms` is left for `recognize_page` to set,
// and the request id is taken over unfiltered.
std::expected<PageRecognition, ProviderError> parse_page_response(const json::Value& answer) {
  if (refused(answer)) {
    const std::optional<std::string> id = error_id(answer);
    if (id == "image_max_size" || id == "image_no_content" || id == "image_not_supported")
      return std::unexpected(page_unreadable());
    return std::unexpected(page_refused());
  }
  const json::Value* text = member(answer, "text");
  if (text == nullptr || !text->is_string()) return std::unexpected(invalid_provider_response());
  PageRecognition reading;
  reading.text = text->get<std::string>();
  const json::Value* lines = member(answer, "line_data");
  reading.lines = lines == nullptr ? json::Value::array() : *lines;
  // The text is counted in Unicode scalars, not bytes: "é" is 2 bytes in UTF-8 but counts once.
  // Text of exactly kMaxPageText passes.
  if (core::utf8_scalar_count(reading.text) > kMaxPageText || !reading.lines.is_array() || reading.lines.size() > kMaxLineData)
    return std::unexpected(page_too_long());
  reading.confidence = confidence_of(answer);
  if (const json::Value* id = member(answer, "request_id"); id != nullptr && id->is_string())
    reading.provider_request_id = id->get<std::string>();
  return reading;
}

std::expected<HandRecognition, ProviderError> parse_strokes_response(const json::Value& answer) {
  if (refused(answer)) {
    const std::optional<std::string> id = error_id(answer);
    if (id && id->ends_with("_no_content")) return std::unexpected(row_unreadable());
    return std::unexpected(row_refused());
  }
  const json::Value* latex = member(answer, "latex_styled");
  // The plain `text` is used when the styled form is missing or is not a string.
  if (latex == nullptr || !latex->is_string()) latex = member(answer, "text");
  if (latex == nullptr || !latex->is_string()) return std::unexpected(invalid_provider_response());
  // A view into `answer`, copied to a string only on success. Trimming comes before both checks,
  // so a row of blanks counts as unreadable and outer blanks do not use up the limit.
  const std::string_view trimmed = base::trim_white_space(latex->get_ref<const std::string&>());
  if (trimmed.empty()) return std::unexpected(row_unreadable());
  if (core::utf8_scalar_count(trimmed) > kMaxRowLatex) return std::unexpected(row_too_long());
  return HandRecognition{std::string(trimmed), confidence_of(answer)};
}

// The answer's own id wins over the header's if its shape is acceptable. The chosen one is then
// compared whole with the keys; on a match the result is empty, without a second try with the
// header's id.
std::optional<std::string> page_request_id(const std::optional<std::string>& own,
                                           const std::optional<std::string>& from_header,
                                           const std::vector<std::string_view>& secrets) {
  std::optional<std::string> taken = own && own_id_shape(*own) ? own : from_header;
  if (taken && std::find(secrets.begin(), secrets.end(), std::string_view(*taken)) != secrets.end()) return std::nullopt;
  return taken;
}

}  // namespace pages

// The order of checks spares work: without keys or with an oversized image nothing is encoded or
// sent. The clock starts after the body is built, so encoding counts neither towards the time-out
// nor towards `duration_ms`.
std::expected<pages::PageRecognition, ProviderError> Providers::recognize_page(
    const std::vector<std::uint8_t>& jpeg, const service::WatchReceiver& cancel) const {
  if (!mathpix_app_id || !mathpix_app_key) return std::unexpected(pages::page_unavailable());
  if (jpeg.size() > pages::kMaxJpegBytes)
    return std::unexpected(provider_error("image_request_limit", "The prepared image exceeds the extraction limit."));
  Request request;
  request.url = page_endpoint;
  request.headers = pages::key_headers(*this);
  request.body = pages::page_body(jpeg);

  const auto start = std::chrono::steady_clock::now();
  if (cancel.get()) return std::unexpected(canceled());
  if (!client) return std::unexpected(transport_unavailable());
  BoundedBody answer(pages::kMaxPageAnswer);
  const Ended ended = client->exchange(request, answer, cancel, start + page_timeout);
  // `exchange` fills `error` in each Failed result, so the dereference holds. A Stopped one needs
  // no branch, because BoundedBody stops only after setting the failure tested next.
  if (ended.how == Ended::How::Failed) return std::unexpected(*ended.error);
  if (answer.failure()) return std::unexpected(*answer.failure());
  // The keys as the one place a page answer's own id is compared whole.
  std::vector<std::string_view> keys = {*mathpix_app_id, *mathpix_app_key};
  const std::optional<std::string> from_header = header_request_id(answer.answer_head(), secrets());
  const json::Result<json::Value> parsed = json::parse(answer.bytes());
  if (!parsed) return std::unexpected(invalid_provider_response());
  std::expected<pages::PageRecognition, ProviderError> reading = pages::parse_page_response(*parsed);
  if (!reading) return reading;
  reading->provider_request_id = pages::page_request_id(reading->provider_request_id, from_header, keys);
  reading->duration_ms = elapsed_ms(start);
  return reading;
}

// Follows `recognize_page` with its own endpoint, answer limit and time-out. The result carries
// just the reading and its confidence, so neither the answer's headers nor the elapsed time are
// evaluated.
std::expected<pages::HandRecognition, ProviderError> Providers::recognize_strokes(
    const std::vector<pages::HandStroke>& strokes, const service::WatchReceiver& cancel) const {
  if (!mathpix_app_id || !mathpix_app_key) return std::unexpected(pages::row_unavailable());
  Request request;
  request.url = pages::row_endpoint(page_endpoint);
  request.headers = pages::key_headers(*this);
  request.body = pages::strokes_body(strokes);

  const auto start = std::chrono::steady_clock::now();
  if (cancel.get()) return std::unexpected(canceled());
  if (!client) return std::unexpected(transport_unavailable());
  BoundedBody answer(pages::kMaxRowAnswer);
  const Ended ended = client->exchange(request, answer, cancel, start + row_timeout);
  if (ended.how == Ended::How::Failed) return std::unexpected(*ended.error);
  if (answer.failure()) return std::unexpected(*answer.failure());
  const json::Result<json::Value> parsed = json::parse(answer.bytes());
  if (!parsed) return std::unexpected(invalid_provider_response());
  return pages::parse_strokes_response(*parsed);
}

}  // namespace lumaro::providers
