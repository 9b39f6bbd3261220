/*
 * Turns bytes into Base64 text and back through one alphabet table and the reverse table derived
 * from it. Both directions run through whole groups first, three bytes against four characters,
 * and handle the end apart, where padding may stand. Decoding sizes its result from the length and
 * the padding before it looks up the characters, and gives none at the first thing it can't
 * accept, so a caller gets complete bytes or nothing.
 */
#include "app/pages/base64.hpp"

#include <array>

namespace lumaro::pages {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Filled at compile time from the alphabet; -1 marks a byte outside it, '=' included, which is how
// the decoder finds bad input.
constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}();

}  // namespace

// Both write into text or bytes sized once, a byte at a time through a
// pointer: a copy of some megabytes goes through them whole.
std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // Rounds up to whole groups: 4 bytes give (4+2)/3*4 = 8 characters, and no bytes give the empty
  // text.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  char* to = out.data();
  const std::uint8_t* from = bytes.data();
  const std::uint8_t* const whole_end = from + bytes.size() / 3 * 3;
  for (; from != whole_end; from += 3) {
    const std::uint32_t n = (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
    to[0] = kAlphabet[(n >> 18) & 63];
    to[1] = kAlphabet[(n >> 12) & 63];
    to[2] = kAlphabet[(n >> 6) & 63];
    to[3] = kAlphabet[n & 63];
    to += 4;
  }
  if (const std::size_t rest = bytes.size() % 3; rest > 0) {
    std::uint32_t n = std::uint32_t{from[0]} << 16;
    if (rest == 2) n |= std::uint32_t{from[1]} << 8;
    to[0] = kAlphabet[(n >> 18) & 63];
    to[1] = kAlphabet[(n >> 12) & 63];
    to[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    to[3] = '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>{};
  const std::size_t padding = text[text.size() - 1] == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
  std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding);
  std::uint8_t* to = out.data();
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  // Every group of four but the last, which may be padded.
  const unsigned char* const whole_end = from + text.size() - 4;
  for (; from != whole_end; from += 4) {
    const std::int8_t a = kValues[from[0]], b = kValues[from[1]], c = kValues[from[2]], d = kValues[from[3]];
    // Table values run from -1 to 63, so the OR is negative exactly when one of the four is -1.
    if ((a | b | c | d) < 0) return std::nullopt;
    const std::uint32_t n = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
    to[0] = static_cast<std::uint8_t>(n >> 16);
    to[1] = static_cast<std::uint8_t>(n >> 8);
    to[2] = static_cast<std::uint8_t>(n);
    to += 3;
  }
  std::uint32_t n = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    std::int8_t v = 0;
    // Padded places count as zero bits; a '=' anywhere else in the group looks up as -1 and is
    // refused.
    if (k < 4 - padding) {
      v = kValues[from[k]];
      if (v < 0) return std::nullopt;
    }
    n = (n << 6) | static_cast<std::uint32_t>(v);
  }
  to[0] = static_cast<std::uint8_t>(n >> 16);
  if (padding == 2) {
    // "TQ==" gives n = 0x4D0000 and passes; "TR==" gives 0x4D1000, and the bits left below the
    // first byte refuse it.
    if ((n & 0xFFFF) != 0) return std::nullopt;
  } else {
    to[1] = static_cast<std::uint8_t>(n >> 8);
    if (padding == 1) {
      if ((n & 0xFF) != 0) return std::nullopt;
    } else {
      to[2] = static_cast<std::uint8_t>(n);
    }
  }
  return out;
}

}  // namespace lumaro::pages
