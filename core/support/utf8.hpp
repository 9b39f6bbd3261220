// Reading UTF-8, under the two policies the readers of text choose between.
//
// Strict: a sequence is read only when it is well formed (no overlong form, no
// surrogate, nothing past U+10FFFF, every continuation byte present); the
// caller decides what a byte that begins none means (a refusal, or one byte of
// its own that nothing matches). Replacing: the bytes of a broken sequence are
// one U+FFFD for each maximal subpart, the longest run that could still have
// begun a well-formed sequence (at least one byte), as Unicode recommends.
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

// The sequence at `at` (before the end), or U+FFFD over the maximal subpart
// that begins there when it is broken.
CodePoint utf8_replacing(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The text with each maximal subpart of a broken sequence replaced by U+FFFD
// (a well-formed text comes back unchanged).
std::string utf8_lossy(std::string_view text);

}  // namespace lumaro::core
