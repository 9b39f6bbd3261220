/*
 * Trims spaces from both ends of a text by narrowing a view, so the result is valid only as long
 * as the characters it was cut from. The UTF-8 form decodes one character at a time at each end,
 * the UTF-32 form tests its units directly, and both rely on the same space test.
 */
#include "app/marking/spelling.hpp"

#include <string>

#include "core/scalar/text.hpp"

namespace lumaro::marking::spelling {
namespace {

// The length in bytes of the UTF-8 character that ends at `end`, and the
// character; a broken sequence reads as one byte that is no space.
std::pair<std::size_t, char32_t> last_character(std::string_view text) {
  // The text must not be empty, or size() - 1 would wrap. The start steps back over at most three
  // continuation bytes: for C3 A9 it moves from A9 to C3, giving size 2.
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::u32string decoded = scalar::text::decode(text.substr(start));
  if (decoded.size() != 1) return {1, U'\uFFFD'};
  return {text.size() - start, decoded.front()};
}

std::pair<std::size_t, char32_t> first_character(std::string_view text) {
  std::size_t end = 1;
  while (end < text.size() && end < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  const std::u32string decoded = scalar::text::decode(text.substr(0, end));
  if (decoded.size() != 1) return {1, U'\uFFFD'};
  return {end, decoded.front()};
}

}  // namespace

// The separators need their own test because Unicode does not give them the White_Space property.
bool is_space(char32_t c) { return (c >= 0x1C && c <= 0x1F) || scalar::text::is_white_space(c); }

std::string_view strip(std::string_view text) {
  while (!text.empty()) {
    const auto [size, c] = first_character(text);
    if (!is_space(c)) break;
    text.remove_prefix(size);
  }
  while (!text.empty()) {
    const auto [size, c] = last_character(text);
    if (!is_space(c)) break;
    text.remove_suffix(size);
  }
  return text;
}

std::u32string_view strip(std::u32string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace lumaro::marking::spelling
