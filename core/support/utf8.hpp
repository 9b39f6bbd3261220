// Reading UTF-8, under the policies the readers of text choose between.
//
// Strict: a sequence is read only when it is well formed (no overlong form, no
// surrogate, nothing past U+10FFFF, every continuation byte present); the
// caller decides what a byte that begins none means (a refusal, or one byte of
// its own that nothing matches). Per byte: each byte that begins no
// well-formed sequence is one U+FFFD of its own, one byte long, for readers
// that place marks at byte offsets or must stop at every byte they cannot
// read. Replacing: the bytes of a broken sequence are one U+FFFD for each
// maximal subpart, the longest run that could still have begun a well-formed
// sequence (at least one byte), as Unicode recommends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::core {

struct CodePoint {
  char32_t code;
  std::size_t size;  // in bytes
};

// The well-formed sequence that begins at byte `at` (before the end), or none.
std::optional<CodePoint> utf8_strict(std::string_view text, std::size_t at);

// The well-formed sequence at `at` (before the end), or U+FFFD of one byte.
CodePoint utf8_per_byte(std::string_view text, std::size_t at);

// The text with each byte that begins no well-formed sequence replaced by
// U+FFFD.
std::string utf8_lossy_per_byte(std::string_view text);

// The sequence at `at` (before the end), or U+FFFD over the maximal subpart
// that begins there when it is broken.
CodePoint utf8_replacing(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The text with each maximal subpart of a broken sequence replaced by U+FFFD
// (a well-formed text comes back unchanged).
std::string utf8_lossy(std::string_view text);

// Whether `c` has Unicode's White_Space property (Unicode 15: tab to carriage
// return, the space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000).
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace lumaro::core
