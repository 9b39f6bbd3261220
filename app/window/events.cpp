// The framing of the online notebook's event stream (server-sent events):
// the bytes of the stream become text, the text becomes events, each event's
// "data:" lines one JSON value.
#include <array>
#include <cstdint>
#include <string>

#include "app/window/window.hpp"
#include "core/json/members.hpp"

namespace lumaro::window {
namespace {

// The stream's own decoder, not core's readers: those read a whole text, while
// a chunk of the stream may end inside a character whose last bytes come with
// the next chunk, so the decoder must tell a sequence cut short by the chunk
// (kept for the next feed) from one that is broken (replaced now). What it
// replaces follows the same well-formedness rules as core::utf8_strict.

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the character that starts with `lead`, 0 for a byte no
// character starts with.
std::size_t length_of(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the second byte may follow the lead (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool second_fits(unsigned char lead, unsigned char second) {
  if (!continuation(second)) return false;
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

}  // namespace

void EventText::feed(std::string_view bytes, std::string& buffer) {
  std::string text = pending_;
  text.append(bytes);
  pending_.clear();
  std::size_t i = 0;
  const auto put = [&](std::string_view piece) {
    for (char c : piece) {
      if (c == '\r') {
        buffer.push_back('\n');
        after_cr_ = true;
        continue;
      }
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = false;
      buffer.push_back(c);
    }
  };
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = length_of(lead);
    if (length == 0) {
      put(kReplacement);
      ++i;
      continue;
    }
    if (length == 1) {
      put(text.substr(i, 1));
      ++i;
      continue;
    }
    // How much of the character is here, and whether what is here fits.
    std::size_t have = 1;
    bool fits = true;
    while (have < length && i + have < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + have]);
      if (have == 1 ? !second_fits(lead, next) : !continuation(next)) {
        fits = false;
        break;
      }
      ++have;
    }
    if (!fits) {
      put(kReplacement);
      i += have;
      continue;
    }
    if (have < length) {
      pending_ = text.substr(i);  // the rest comes with the next piece
      return;
    }
    put(text.substr(i, length));
    i += length;
  }
}

std::vector<json::Value> events_in(std::string& buffer) {
  std::vector<json::Value> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = buffer.find("\n\n", start);
    if (end == std::string::npos) break;
    const std::string_view event = std::string_view(buffer).substr(start, end - start);
    start = end + 2;
    std::string data;
    bool first = true;
    std::size_t from = 0;
    while (from <= event.size()) {
      std::size_t line_end = event.find('\n', from);
      if (line_end == std::string_view::npos) line_end = event.size();
      std::string_view line = event.substr(from, line_end - from);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() >= 5 && line.substr(0, 5) == "data:") {
        line.remove_prefix(5);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\n' ||
                                 line.front() == '\r' || line.front() == '\f' || line.front() == '\v'))
          line.remove_prefix(1);
        if (!first) data.push_back('\n');
        data.append(line);
        first = false;
      }
      from = line_end + 1;
    }
    if (json::Result<json::Value> value = json::parse(data)) values.push_back(std::move(*value));
  }
  buffer.erase(0, start);
  return values;
}

bool passes(const json::Value& event) {
  static constexpr std::array<std::string_view, 24> kOwn = {
      "network",         "carry",           "carried",          "recognitionStarted", "recognitionComplete",
      "tutorStarted",    "tutorDelta",      "tutorComplete",    "requestFailed",      "requestCanceled",
      "guideProgress",   "guideComplete",   "guideWaitingToSave", "guideSaved",       "pagesChanged",
      "pageExtraction",  "pageExtractionStarted", "pageExtractionProgress", "pageExtractionComplete",
      "pageExtractionFailed", "pageResultSaved", "copy",          "update",             "computation"};
  const std::string* kind = json::text_member(event, "kind");
  if (!event.is_object() || kind == nullptr) return false;
  for (std::string_view own : kOwn)
    if (*kind == own) return false;
  return true;
}

}  // namespace lumaro::window
