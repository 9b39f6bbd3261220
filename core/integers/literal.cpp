/*
 * Turns typed notation into canonical integer text by normalising the characters first, peeling
 * off notation next and evaluating what remains as an exact rational. The order matters: each
 * stage tests the first and last characters, so spaces and sizing commands must already be gone. A
 * refusal at any stage ends the reading, and only a value with no fractional part reaches the
 * final conversion to text.
 */
#include "core/integers/literal.hpp"

#include "core/integers/bounds.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/text.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"

namespace lumaro::integers {
namespace {

std::unexpected<MathError> literal_refusal(std::string_view message) {
  return std::unexpected(MathError{"integer_required", std::string(message)});
}

bool starts(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// Removes one notation wrapper; false when it is opened and never closed. The
// closing mark must stand apart from the opening one.
bool unwrap(std::string& text) {
  constexpr std::pair<std::string_view, std::string_view> kWrappers[] = {
      {"$$", "$$"}, {"$", "$"}, {"\\(", "\\)"}, {"\\[", "\\]"}};
  // The double dollar is listed before the single one because the first matching opening decides.
  // Tried the other way round, "$$7$$" would lose one dollar per side and keep "$7$", as only one
  // wrapper is removed.
  for (const auto& [open, close] : kWrappers) {
    if (!starts(text, open)) continue;
    // The length test stops one mark serving as both ends: "$" alone ends with "$" but is shorter
    // than two marks.
    if (text.size() < open.size() + close.size() || !std::string_view(text).ends_with(close)) return false;
    text = text.substr(open.size(), text.size() - open.size() - close.size());
    return true;
  }
  return true;
}

// The rational a "\frac{…}{…}" or "\dfrac{…}{…}" after the sign denotes.
core::Result<Rational> fraction(std::string_view rest, std::string_view opening, char sign) {
  const std::string_view body = rest.substr(opening.size());
  // For "\frac{6}{3}" the body is "6}{3}": the split falls at index 1, giving numerator "6" and,
  // once the last brace is dropped, denominator "3".
  const std::size_t middle = body.find("}{");
  if (middle == std::string_view::npos) return literal_refusal("Review this rational literal.");
  const std::string_view after = body.substr(middle + 2);
  if (after.empty() || body.back() != '}') return literal_refusal("Close the rational literal.");
  Rational value = LUMARO_TRY(Rational::make(body.substr(0, middle), after.substr(0, after.size() - 1)));
  if (sign != '-') return value;
  return Rational::make(value.neg().numerator(), value.denominator());
}

}  // namespace

core::Result<std::string> literal(std::string_view received) {
  // Tested on the text as received, so spaces count towards the bound too.
  if (received.size() > kMaxIntegerBytes)
    return std::unexpected(MathError{"input_limit", "Keep an integer literal within 1,024 bytes."});

  // Decoding to code points lets the three-byte minus sign U+2212 be compared and replaced as one
  // character below.
  std::u32string chars(scalar::text::trim(scalar::text::decode(received)));
  std::u32string kept;
  kept.reserve(chars.size());
  for (const char32_t c : chars) {
    if (c == U' ' || c == U'\t') continue;
    kept.push_back(c == U'\u2212' ? U'-' : c);
  }
  std::string text = scalar::text::encode(kept);
  core::replace_all(text, "\\left", "");
  core::replace_all(text, "\\right", "");

  if (!unwrap(text)) return literal_refusal("Close the notation wrapper.");
  // Peels nested pairs, so "((5))" becomes "5". This runs after unwrapping, so "$(5)$" is read,
  // while a wrapper inside parentheses stays in the text.
  while (starts(text, "(")) {
    if (text.size() < 2 || text.back() != ')') return literal_refusal("Close the integer literal.");
    text = text.substr(1, text.size() - 2);
  }

  // The views below point into text, which must not change from here on.
  const std::string_view whole = text;
  const char sign = !whole.empty() && (whole.front() == '+' || whole.front() == '-') ? whole.front() : '\0';
  // Only the \frac forms use the text without its sign; the slash and decimal forms pass the sign
  // on with the digits.
  const std::string_view rest = sign ? whole.substr(1) : whole;

  Rational value;
  if (rest.size() >= 6 && starts(rest, "\\frac{")) {
    value = LUMARO_TRY(fraction(rest, "\\frac{", sign));
  } else if (rest.size() >= 7 && starts(rest, "\\dfrac{")) {
    value = LUMARO_TRY(fraction(rest, "\\dfrac{", sign));
  } else if (const std::size_t slash = whole.find('/'); slash != std::string_view::npos) {
    value = LUMARO_TRY(Rational::make(whole.substr(0, slash), whole.substr(slash + 1)));
  } else {
    value = LUMARO_TRY(Rational::parse_decimal(whole));
  }
  if (!value.is_integer()) return literal_refusal("This exact value is not an integer.");
  const mpz_class n = LUMARO_TRY(integer(value.numerator()));
  return decimal(n);
}

}  // namespace lumaro::integers
