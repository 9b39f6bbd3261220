// White-space trimming for the database layer, on the engine's strict UTF-8
// reading.
#include "app/base/text.hpp"

#include <cstdint>
#include <optional>

#include "core/support/utf8.hpp"

namespace lumaro::base {
namespace {

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    if (is_ascii_space(text[begin])) {
      ++begin;
      continue;
    }
    if (static_cast<std::uint8_t>(text[begin]) < 0x80) break;
    const std::optional<core::CodePoint> c = core::utf8_strict(text, begin);
    if (!c || !core::is_white_space(c->code)) break;
    begin += c->size;
  }
  std::size_t end = text.size();
  while (end > begin) {
    if (is_ascii_space(text[end - 1])) {
      --end;
      continue;
    }
    if (static_cast<std::uint8_t>(text[end - 1]) < 0x80) break;
    // Step back over continuation bytes to the start of the last sequence.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const std::optional<core::CodePoint> c = core::utf8_strict(text, start);
    if (!c || start + c->size != end || !core::is_white_space(c->code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace lumaro::base
