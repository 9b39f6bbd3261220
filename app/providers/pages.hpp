// Readings of learner work by the page-photo service: a photographed page
// (the JPEG preview at its current quarter turns) and one handwritten row (its
// ink strokes), the records those readings arrive in, and the parsers that turn
// the service's answers into records or failures.
//
// The requests themselves are Providers::recognize_page and
// Providers::recognize_strokes (providers.hpp); both run under the common
// control of every outside call (client.hpp). The application's own online
// service answers page and row readings in the same JSON forms, which is why
// the records are readable from JSON here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/model/provider_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::providers::pages {

inline constexpr std::size_t kMaxJpegBytes = 1'400'000;
inline constexpr std::size_t kMaxPageAnswer = 1'048'576;
inline constexpr std::size_t kMaxRowAnswer = 262'144;
inline constexpr std::size_t kMaxPageText = 128'000;
inline constexpr std::size_t kMaxLineData = 2'000;
inline constexpr std::size_t kMaxRowLatex = 1'024;

// One pen stroke of a written row: the samples' coordinates, in order.
struct HandStroke {
  std::vector<double> x;
  std::vector<double> y;

  bool operator==(const HandStroke&) const = default;
  static const json::Record& json_record();
};

// The reading of one row. `confidence` only when it lies in 0..1.
struct HandRecognition {
  std::string latex;
  std::optional<double> confidence;

  bool operator==(const HandRecognition&) const = default;
  static const json::Record& json_record();
};

// The reading of one page photograph. `lines` is the service's per-line data,
// kept as it came and never read.
struct PageRecognition {
  std::string text;
  json::Value lines;
  std::optional<double> confidence;
  std::optional<std::string> provider_request_id;
  std::uint64_t duration_ms = 0;

  bool operator==(const PageRecognition& other) const;
  static const json::Record& json_record();
};

// The body of a page request for these JPEG bytes, keys in sorted order.
std::string page_body(const std::vector<std::uint8_t>& jpeg);

// The body of a row request: {"strokes":{"strokes":{"x":[...],"y":[...]}}}.
std::string strokes_body(const std::vector<HandStroke>& strokes);

// The row endpoint derived from the page endpoint: a trailing "/text" becomes
// "/strokes"; any other address is used as it is.
std::string row_endpoint(std::string_view page_endpoint);

// The service's page answer as a reading (durationMs 0; the answer's own
// "request_id" when it is text, unchecked) or the refusal it says.
std::expected<PageRecognition, ProviderError> parse_page_response(const json::Value& answer);

// The service's row answer as a reading, or the refusal it says.
std::expected<HandRecognition, ProviderError> parse_strokes_response(const json::Value& answer);

// The provider request id of a page answer: the answer's own id when it is at
// most 128 ASCII letters, digits, "-" and "_" (the empty id passes), else the
// header's id; either is dropped when it equals one of `secrets` exactly.
std::optional<std::string> page_request_id(const std::optional<std::string>& own,
                                           const std::optional<std::string>& from_header,
                                           const std::vector<std::string_view>& secrets);

}  // namespace lumaro::providers::pages
