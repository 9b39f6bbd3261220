// UTF-8 decoding for the database layer: one decoder, used for validity,
// lossy repair and white-space trimming alike.
#include "app/base/text.hpp"

#include <cstdint>
#include <cstring>

namespace lumaro::base {
namespace {

struct Decoded {
  char32_t code_point;
  // Bytes taken: the whole sequence when valid, else the maximal subpart that
  // could still have begun a valid sequence (at least 1).
  std::size_t length;
  bool valid;
};

Decoded decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t need;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t value;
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
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 1, false};
  }

  std::size_t taken = 1;
  for (std::size_t k = 0; k < need; ++k) {
    const std::size_t i = at + taken;
    if (i >= text.size()) return {0, taken, false};
    const std::uint8_t b = byte(i);
    const std::uint8_t lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
    if (b < lo || b > hi) return {0, taken, false};
    value = (value << 6) | (b & 0x3F);
    ++taken;
  }
  return {value, taken, true};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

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
    const Decoded d = decode(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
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
    const Decoded d = decode(text, start);
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Stored texts are nearly all ASCII: eight bytes at a time while no byte
    // has its high bit set.
    std::uint64_t word = 0;
    if (bytes.size() - at >= sizeof word) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += sizeof word;
        continue;
      }
    }
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Decoded d = decode(bytes, at);
    if (!d.valid) return false;
    at += d.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode(bytes, at);
    if (d.valid) {
      out.append(bytes.substr(at, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    at += d.length;
  }
  return out;
}

}  // namespace lumaro::base
