// Counting and trimming UTF-8 text.
#include "core/data/model/text.hpp"

#include <cstdint>
#include <optional>

#include "core/support/utf8.hpp"

namespace lumaro::data::model {
namespace {

// The White_Space characters of Unicode 15: the ASCII controls tab to carriage
// return, the space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
bool white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The White_Space character that begins at `at`, as its length in bytes; 0
// when none does (a byte that begins no well-formed sequence is none).
std::size_t white_at(std::string_view text, std::size_t at) {
  const std::optional<core::CodePoint> read = core::utf8_strict(text, at);
  return read && white(read->code) ? read->size : 0;
}

}  // namespace

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = white_at(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (white_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace lumaro::data::model
