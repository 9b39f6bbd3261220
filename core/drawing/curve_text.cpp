/*
 * Turns grid points into the stored text of a curve and reads such text back. Reading decodes the
 * source, trims it, takes off the opening word and hands each run without white space to piece,
 * which has integer read both coordinates. A refusal at any level ends the whole reading with
 * none, so a partial list is never given out.
 */
#include "core/drawing/curve_text.hpp"

#include <charconv>

#include "core/scalar/text.hpp"

namespace lumaro::drawing {

namespace {

namespace text = scalar::text;

// A signed decimal integer: an optional "+" or "-" and digits only.
std::optional<std::int64_t> integer(std::u32string_view chars) {
  std::string ascii;
  for (char32_t c : chars) {
    // Narrowing a larger code point could forge a digit: U+0131 cut to eight bits is 0x31, the
    // character "1".
    if (c > 0x7f) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  std::string_view digits = ascii;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Read with the sign so that the least 64-bit value reads too.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  // from_chars accepts a leading "-" but no "+", so only the minus was put back. A value past 64
  // bits, such as 9223372036854775808, sets error and gives none.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::optional<GridPoint> piece(std::u32string_view chars) {
  // The size test comes first: front and back need a non-empty view, and size - 2 below must not
  // wrap.
  if (chars.size() < 2 || chars.front() != U'(' || chars.back() != U')') return std::nullopt;
  const std::u32string_view inside = chars.substr(1, chars.size() - 2);
  const auto cut = inside.find(U';');
  if (cut == std::u32string_view::npos) return std::nullopt;
  const auto x = integer(text::trim(inside.substr(0, cut)));
  // The cut is at the first ";", so (1;2;3) leaves "2;3" for y, which integer refuses.
  const auto y = integer(text::trim(inside.substr(cut + 1)));
  if (!x || !y) return std::nullopt;
  return GridPoint{*x, *y};
}

}  // namespace

std::string curve_text(const std::vector<GridPoint>& points) {
  std::string out = "curva ";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out.append("(").append(std::to_string(points[i][0])).append(";").append(std::to_string(points[i][1])).append(")");
  }
  return out;
}

std::optional<std::vector<GridPoint>> curve_of(std::string_view source) {
  const std::u32string decoded = text::decode(source);
  std::u32string_view rest = text::trim(decoded);
  if (!rest.starts_with(U"curva")) return std::nullopt;
  // No space is demanded after the word: "curva(0;0)" reads too.
  rest.remove_prefix(5);
  std::vector<GridPoint> points;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (text::is_white_space(rest[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !text::is_white_space(rest[end])) ++end;
    const auto point = piece(rest.substr(i, end - i));
    if (!point) return std::nullopt;
    points.push_back(*point);
    i = end;
  }
  // The text that curve_text writes for an empty list therefore does not read back.
  if (points.empty()) return std::nullopt;
  return points;
}

}  // namespace lumaro::drawing
