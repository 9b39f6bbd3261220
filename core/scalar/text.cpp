/*
 * Converts between UTF-8 and code points, classifies characters and trims white space. The
 * character classes are fixed range tables with an ASCII shortcut, so they do not depend on the
 * locale.
 */
#include "core/scalar/text.hpp"

#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::scalar::text {

std::u32string decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // The loop advances by the size of each sequence read, not by one byte.
  for (std::size_t i = 0; i < bytes.size();) {
    const core::CodePoint read = core::utf8_replacing(bytes, i);
    out.push_back(read.code);
    i += read.size;
  }
  return out;
}

void append(std::string& out, char32_t ch) { core::append_utf8(out, ch); }

std::string encode(std::u32string_view chars) {
  std::string out;
  // The size is only a first guess; characters that need several bytes make the string grow.
  out.reserve(chars.size() + 8);
  for (char32_t c : chars) append(out, c);
  return out;
}

bool is_white_space(char32_t c) { return core::is_white_space(c); }

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Ranges are listed by block, with the signs inside them cut out. Without the exceptions for 0xD7
// and 0xF7, the signs × and ÷ would count as letters.
bool is_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  if (c >= 0x250 && c <= 0x2C1) return true;                   // IPA, modifier letters
  if (c >= 0x370 && c <= 0x3FF) return c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 && c != 0x3F6;
  if (c >= 0x400 && c <= 0x52F) return !(c >= 0x482 && c <= 0x489);  // Cyrillic
  if (c >= 0x531 && c <= 0x587) return true;                   // Armenian
  if (c >= 0x5D0 && c <= 0x5EA) return true;                   // Hebrew
  if (c >= 0x620 && c <= 0x64A) return true;                   // Arabic letters
  if (c >= 0x1E00 && c <= 0x1FFF) return true;                 // Latin and Greek extended
  if (c == 0x2071 || c == 0x207F || (c >= 0x2090 && c <= 0x209C)) return true;  // ⁱ ⁿ ₐ … ₜ
  if (c == 0x2102 || c == 0x2107 || (c >= 0x210A && c <= 0x2113) || c == 0x2115 ||
      (c >= 0x2119 && c <= 0x211D) || c == 0x2124 || c == 0x2126 || c == 0x2128 ||
      (c >= 0x212A && c <= 0x212D) || (c >= 0x212F && c <= 0x2139) || (c >= 0x213C && c <= 0x213F) ||
      (c >= 0x2145 && c <= 0x2149) || c == 0x214E)
    return true;                                                // letter-like symbols: ℤ ℝ ℯ ⅅ ⅆ
  // is_numeric accepts these as well, so a caller that tests both classes must decide which one
  // comes first.
  if (c >= 0x2160 && c <= 0x2188) return true;                 // Roman numerals (letter numbers)
  if (c >= 0x24B6 && c <= 0x24E9) return true;                 // circled letters
  if (c >= 0x3041 && c <= 0x30FF) return c != 0x309B && c != 0x309C && c != 0x30A0 && c != 0x30FB;
  if (c >= 0x3400 && c <= 0x4DBF) return true;
  if (c >= 0x4E00 && c <= 0x9FFF) return true;
  if (c >= 0xAC00 && c <= 0xD7A3) return true;
  if (c >= 0xFF21 && c <= 0xFF3A) return true;
  if (c >= 0xFF41 && c <= 0xFF5A) return true;
  return false;
}

// Wider than the decimal digits: ², ½ and circled numbers pass too, so a true answer does not mean
// that the character can be read as a digit from 0 to 9.
bool is_numeric(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  if (c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE)) return true;
  if (c >= 0x660 && c <= 0x669) return true;
  if (c == 0x2070 || (c >= 0x2074 && c <= 0x2079) || (c >= 0x2080 && c <= 0x2089)) return true;
  if (c >= 0x2150 && c <= 0x2189) return true;
  if (c >= 0x2460 && c <= 0x249B) return true;
  if (c >= 0x24EA && c <= 0x24FF) return true;
  if (c >= 0x2776 && c <= 0x2793) return true;
  if (c >= 0xFF10 && c <= 0xFF19) return true;
  return false;
}

// The result is a view into the caller's characters and must not outlive them. Text made only of
// white space gives an empty view.
std::u32string_view trim_end(std::u32string_view s) {
  while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

std::u32string_view trim(std::u32string_view s) {
  while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
  return trim_end(s);
}

}  // namespace lumaro::scalar::text
