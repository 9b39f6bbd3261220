/*
 * One local decoder examines the sequence at a byte offset and reports its code point, its length
 * and whether it is valid. The strict, per-byte and replacing readers differ only in what they
 * make of a failed report, and the loops over whole texts step forward by the length it gives.
 * Counting, prefixes and the search for a character's start skip the decoder and look only at
 * whether a byte has the continuation pattern, so they validate nothing. Trimming combines both:
 * it finds a boundary, then decodes strictly there.
 */
#include "core/support/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace lumaro::core {
namespace {

// `size` is at least 1 even for damage, so a loop that advances by it ends. When `valid` is false,
// `code` is U+FFFD.
struct Read {
  char32_t code;
  // The whole sequence when it is valid, else the maximal subpart.
  std::size_t size;
  bool valid;
  bool cut_short = false;  // the text ended before the sequence did
};

// Needs `at` below text.size(), since the lead byte is read unchecked. Each continuation byte adds
// six bits: E2 82 AC starts at 0x02, becomes 0x82, then 0x20AC.
Read read(std::string_view text, std::size_t at) {
  // char may be signed; without the cast, bytes from 0x80 up could compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  char32_t value = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII, so two-byte
  // sequences need no narrowed second byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return {0xFFFD, 1, false};
  }

  std::size_t taken = 1;
  for (std::size_t k = 0; k < need; ++k) {
    const std::size_t i = at + taken;
    // Reached only when the bytes so far all fitted: E2 82 at the end gives size 2 and cut_short.
    if (i >= text.size()) return {0xFFFD, taken, false, true};
    const std::uint8_t b = byte(i);
    // The offending byte is not counted in `taken`, so the next read begins at it: in E2 41 the
    // damage has size 1 and the letter A survives.
    if (b < (k == 0 ? low : 0x80) || b > (k == 0 ? high : 0xBF)) return {0xFFFD, taken, false};
    value = (value << 6) | (b & 0x3F);
    ++taken;
  }
  return {value, taken, true};
}

}  // namespace

std::optional<CodePoint> utf8_strict(std::string_view text, std::size_t at) {
  const Read got = read(text, at);
  if (!got.valid) return std::nullopt;
  return CodePoint{got.code, got.size};
}

CodePoint utf8_per_byte(std::string_view text, std::size_t at) {
  const Read got = read(text, at);
  // Discards the subpart's length: E2 82 at the end of a text becomes two U+FFFD here, but one of
  // size 2 in utf8_replacing.
  return got.valid ? CodePoint{got.code, got.size} : CodePoint{0xFFFD, 1};
}

std::string utf8_lossy_per_byte(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Read got = read(text, at);
    if (got.valid) {
      out.append(text.substr(at, got.size));
      at += got.size;
    } else {
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

CodePoint utf8_replacing(std::string_view text, std::size_t at) {
  const Read got = read(text, at);
  return {got.code, got.size};
}

bool utf8_cut_short(std::string_view text, std::size_t at) { return read(text, at).cut_short; }

std::size_t utf8_scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

std::string_view utf8_scalar_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) continue;
    // Tested on reaching the next character's first byte, so the previous character's continuation
    // bytes are already included: for C3 A9 21 and a count of 1 the cut falls at 2.
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  return text;
}

std::size_t utf8_char_start(std::string_view text, std::size_t at, std::size_t floor) {
  std::size_t start = at;
  while (start > floor && at - start < 3 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[begin]);
    if (byte < 0x80) {
      if (!is_white_space(byte)) break;
      ++begin;
      continue;
    }
    const std::optional<CodePoint> c = utf8_strict(text, begin);
    if (!c || !is_white_space(c->code)) break;
    begin += c->size;
  }
  return text.substr(begin);
}

std::string_view trim_white_space_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto byte = static_cast<std::uint8_t>(text[end - 1]);
    if (byte < 0x80) {
      if (!is_white_space(byte)) break;
      --end;
      continue;
    }
    const std::size_t start = utf8_char_start(text, end - 1);
    const std::optional<CodePoint> c = utf8_strict(text, start);
    // The decoded character must end exactly at `end`. In E3 80 80 80 the step back lands on a
    // valid U+3000 of three bytes, but the fourth byte is stray, so nothing is trimmed.
    if (!c || start + c->size != end || !is_white_space(c->code)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Most texts are nearly all ASCII: eight bytes at a time while no byte
    // has its high bit set.
    std::uint64_t word = 0;
    // Fewer than eight remaining bytes go through the single steps below, so memcpy never reads
    // past the end.
    if (text.size() - at >= sizeof word) {
      std::memcpy(&word, text.data() + at, sizeof word);
      // The mask is the same in every byte, so the test does not depend on byte order.
      if ((word & 0x8080808080808080ULL) == 0) {
        at += sizeof word;
        continue;
      }
    }
    if (static_cast<std::uint8_t>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Read got = read(text, at);
    if (!got.valid) return false;
    at += got.size;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  if (is_utf8(text)) return std::string(text);
  std::string out;
  // The extra room is only a hint: one damaged byte grows to three, and the string may still
  // reallocate.
  out.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const Read got = read(text, at);
    out.append(got.valid ? text.substr(at, got.size) : std::string_view("\xEF\xBF\xBD"));
    at += got.size;
  }
  return out;
}

}  // namespace lumaro::core
