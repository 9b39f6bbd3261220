// The framing of the online notebook's event stream (server-sent events):
// the bytes of the stream become text, the text becomes events, each event's
// "data:" lines one JSON value.
#include <array>
#include <cstdint>
#include <string>

#include "app/window/window.hpp"
#include "core/json/members.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::window {
namespace {

// A chunk of the stream may end inside a character whose last bytes come with
// the next chunk: such a tail is kept for the next feed; any other broken
// sequence is replaced now, one U+FFFD for each maximal subpart.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
    const core::CodePoint c = core::utf8_replacing(text, i);
    if (c.code == 0xFFFD && core::utf8_cut_short(text, i)) {
      pending_ = text.substr(i);  // the rest comes with the next piece
      return;
    }
    put(c.code == 0xFFFD ? kReplacement : std::string_view(text).substr(i, c.size));
    i += c.size;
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
