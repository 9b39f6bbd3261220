#include "core/reading/characters.hpp"

#include <optional>

#include "core/reading/pattern.hpp"
#include "core/scalar/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::marking {
namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// A damaged byte is a character of its own, one byte long, because marks are
// placed at byte offsets and a walk forward or back must stop at every byte it
// cannot read.
Character character_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  const core::CodePoint read = core::utf8_per_byte(text, at);
  return {read.code, read.size};
}

Character character_before(std::string_view text, std::size_t end) {
  if (end == 0 || end > text.size()) return {};
  // Not core::utf8_char_start: a damaged byte must come back as one character
  // of its own, so the sequence that ends here is looked for by its length.
  // A well-formed character ends here when one of the up to four positions
  // before starts a sequence of exactly that length.
  for (std::size_t size = 2; size <= 4 && size <= end; ++size) {
    if (continuation(static_cast<unsigned char>(text[end - size + 1])) == false) break;
    const Character c = character_at(text, end - size);
    if (c.size == size) return c;
  }
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  return {byte < 0x80 ? char32_t{byte} : char32_t{0xFFFD}, 1};
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  static const Pattern digit("\\A" LUMARO_DIGIT_CLASS "\\z");
  std::string one;
  append_character(one, c);
  return digit.whole(one);
}

int digit_value(char32_t c) {
  if (c < 0x80) return static_cast<int>(c - '0');
  // Unicode writes every script's digits as runs of ten from zero, one run
  // straight after another where a script has several (the mathematical
  // digits), so a digit's value is its place in the run of digits before it.
  int before = 0;
  while (c > 0 && is_decimal_digit(c - 1)) --c, ++before;
  return before % 10;
}

bool is_white_space(char32_t c) { return scalar::text::is_white_space(c); }
bool is_alphabetic(char32_t c) { return scalar::text::is_alphabetic(c); }

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += character_at(text, at).size) ++count;
  return count;
}

std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    const Character c = character_at(text, 0);
    if (!is_white_space(c.code)) break;
    text.remove_prefix(c.size);
  }
  while (!text.empty()) {
    const Character c = character_before(text, text.size());
    if (!is_white_space(c.code)) break;
    text.remove_suffix(c.size);
  }
  return text;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    const bool control = c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F);
    if (!control) out.append(text.substr(at, c.size));
    else if (is_white_space(c.code)) out.push_back(' ');
    at += c.size;
  }
  return out;
}

void append_character(std::string& out, char32_t c) { scalar::text::append(out, c); }

}  // namespace lumaro::marking
