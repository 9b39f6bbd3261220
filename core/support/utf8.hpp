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

// Whether the text ends inside a sequence that begins at `at` (before the end)
// and is well formed as far as it goes: its last bytes may still come, as
// with a stream read in chunks.
bool utf8_cut_short(std::string_view text, std::size_t at);

// The number of Unicode scalar values of well-formed UTF-8: each byte that
// does not continue a sequence begins one. (Of other text, the bytes that are
// not continuation bytes.)
std::size_t utf8_scalar_count(std::string_view text);

// The first `count` scalar values of the text, counted so, never cut inside a
// character (the whole text when it holds no more).
std::string_view utf8_scalar_prefix(std::string_view text, std::size_t count);

// The start of the character whose bytes hold byte `at` (before the end):
// `at` itself unless it is a continuation byte, else the byte before the
// continuation bytes, stepping back over at most three and never below
// `floor`. In well-formed text that is where the character begins; in other
// text it is where one would have to.
std::size_t utf8_char_start(std::string_view text, std::size_t at, std::size_t floor = 0);

// The text without its leading and trailing characters of the White_Space
// property (is_white_space below). A byte that begins no well-formed sequence
// is not white space, and neither is a sequence cut short, so trimming stops
// at damage.
std::string_view trim_white_space(std::string_view text);

// The same at one end only.
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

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
