// Trimming UTF-8 text.
#include "core/data/model/text.hpp"

#include <cstdint>
#include <optional>

#include "core/support/utf8.hpp"

namespace lumaro::data::model {
namespace {

// The White_Space character that begins at `at`, as its length in bytes; 0
// when none does (a byte that begins no well-formed sequence is none).
std::size_t white_at(std::string_view text, std::size_t at) {
  const std::optional<core::CodePoint> read = core::utf8_strict(text, at);
  return read && core::is_white_space(read->code) ? read->size : 0;
}

}  // namespace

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
