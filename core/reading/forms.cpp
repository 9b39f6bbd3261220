/*
 * Reads short learner notations into strings and exact numbers. Written numbers and checks go
 * through two anchored patterns, whose capture groups the readers pick apart by index; products
 * and lone letters are scanned one UTF-8 character at a time. Rationals are built in unsigned
 * 128-bit arithmetic with the sign kept apart, and an overflow ends in none rather than a wrapped
 * value.
 */
#include "core/reading/forms.hpp"

#include "core/json/record.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/pattern.hpp"

namespace lumaro::marking::forms {
namespace {

using u128 = unsigned __int128;

// The number part of a check's value: a signed whole number, decimal or fraction.
#define LUMARO_CHECK_NUMBER "[-−]?" LUMARO_DIGIT_CLASS "+(?:[.,]" LUMARO_DIGIT_CLASS "+)?(?:/" LUMARO_DIGIT_CLASS "+)?"

bool holds_a_letter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    if (is_alphabetic(c.code)) return true;
    at += c.size;
  }
  return false;
}

// The digits of a text (all decimal digits, matched by the pattern) as one
// number; none beyond 128 bits.
std::optional<u128> digits_value(std::string_view digits, u128 value = 0) {
  // Starts from the given value, so a second call can carry on a number: 3 followed by the digits
  // 25 gives 325. An empty text returns the value unchanged.
  for (std::size_t at = 0; at < digits.size();) {
    const Character c = character_at(digits, at);
    if (__builtin_mul_overflow(value, u128{10}, &value)) return std::nullopt;
    if (__builtin_add_overflow(value, static_cast<u128>(digit_value(c.code)), &value)) return std::nullopt;
    at += c.size;
  }
  return value;
}

// Counts characters, not bytes, because a decimal digit outside ASCII takes several bytes and must
// still count as one decimal place.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += character_at(text, at).size;
  return count;
}

// Written by hand because `std::to_string` has no overload for 128 bits. Zero is answered first,
// as the loop would leave it an empty text.
std::string decimal(u128 value) {
  if (value == 0) return "0";
  std::string out;
  while (value > 0) {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return out;
}

std::string without_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    if (!is_white_space(c.code)) out.append(text.substr(at, c.size));
    at += c.size;
  }
  return out;
}

}  // namespace

const json::Record& Check::json_record() {
  static const json::Field fields[] = {json::field<&Check::symbol>("symbol"), json::field<&Check::value>("value"),
                                       json::field<&Check::chain>("chain")};
  static const json::Record record{"Check", fields};
  return record;
}

// Groups: 1 the sign (empty when there is none), 2 the whole digits, 3 the decimals, 4 the
// denominator. Groups 3 and 4 may take no part, which readers must test.
const Pattern& RATIONAL() {
  static const Pattern pattern("\\A([-−]?)(" LUMARO_DIGIT_CLASS "+)(?:[.,](" LUMARO_DIGIT_CLASS
                               "+))?(?:/(" LUMARO_DIGIT_CLASS "+))?\\z");
  return pattern;
}

// Groups: 1 the letter, 2 the value, 3 everything after the colon. The number part has no capture
// groups of its own, which keeps this numbering.
const Pattern& CHECK() {
  static const Pattern pattern("\\A[" LUMARO_SPACE_CLASS "]*([A-Za-z])[" LUMARO_SPACE_CLASS "]*=[" LUMARO_SPACE_CLASS
                               "]*\\(?[" LUMARO_SPACE_CLASS "]*(" LUMARO_CHECK_NUMBER ")[" LUMARO_SPACE_CLASS
                               "]*\\)?[" LUMARO_SPACE_CLASS "]*:[" LUMARO_SPACE_CLASS "]*(.+?)[" LUMARO_SPACE_CLASS
                               "]*\\z");
  return pattern;
}

std::optional<std::vector<std::string>> factors_of(std::string_view text) {
  const std::size_t equals = text.find('=');
  // Exactly one equals sign is allowed, so a chain such as "x(x-1)=0=0" is none.
  if (equals == std::string_view::npos || text.find('=', equals + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view left = trim(text.substr(0, equals));
  const std::string_view right = trim(text.substr(equals + 1));
  std::string_view product;
  if (right == "0") {
    product = left;
  } else if (left == "0") {
    product = right;
  } else {
    return std::nullopt;
  }
  const std::string side = without_white_space(product);

  std::vector<std::string> factors;
  std::string pending;
  // Closes the factor gathered so far. One without a letter is a mere coefficient and is dropped:
  // "2(x-1)(x+3)=0" gives "(x-1)" and "(x+3)", while "3x(x-2)=0" keeps "3x" whole.
  const auto end_pending = [&] {
    if (holds_a_letter(pending)) factors.push_back(pending);
    pending.clear();
  };
  for (std::size_t at = 0; at < side.size();) {
    const Character c = character_at(side, at);
    switch (c.code) {
      case U'(': {
        end_pending();
        int depth = 0;
        std::size_t close = at;
        // Finds the matching bracket by depth, so nested brackets stay inside one factor. Going
        // byte by byte works because no byte of a longer UTF-8 character equals an ASCII bracket.
        // An unclosed bracket gives none.
        for (; close < side.size(); ++close) {
          if (side[close] == '(') ++depth;
          if (side[close] == ')' && --depth == 0) break;
        }
        if (close == side.size()) return std::nullopt;
        const std::string_view bracket = std::string_view(side).substr(at, close + 1 - at);
        if (holds_a_letter(bracket)) factors.emplace_back(bracket);
        at = close + 1;
        continue;
      }
      case U')':
      case U'/':
      case U':':
      case U'÷':
        return std::nullopt;
      case U'*':
      case U'·':
      case U'×':
        end_pending();
        break;
      case U'+':
      case U'-':
      case U'−':
        // A sign past the start makes the side a sum, not a product. A leading one is dropped,
        // since it does not change where the product is zero.
        if (at != 0) return std::nullopt;
        break;
      case U'^':
        // Skips the caret and its ASCII digits without closing the pending factor, so "x^2(x-1)=0"
        // gives "x" and "(x-1)".
        at += c.size;
        while (at < side.size() && side[at] >= '0' && side[at] <= '9') ++at;
        continue;
      default:
        pending.append(side, at, c.size);
    }
    at += c.size;
  }
  end_pending();
  // A lone factor is no product to split: "(x-1)^2=0" ends here with one.
  if (factors.size() < 2) return std::nullopt;
  return factors;
}

std::optional<json::Value> rational_of(std::string_view text) {
  const std::optional<Match> match = RATIONAL().whole_match(trim(text));
  if (!match) return std::nullopt;
  const std::string_view decimals = match->took_part(3) ? match->groups[3] : std::string_view{};
  std::optional<u128> numerator = digits_value(match->groups[2]);
  // The decimals are appended to the whole digits and the scale grows tenfold for each: "1.5/4"
  // has numerator 15, scale 10 and denominator 10 times 4, so 15/40.
  if (numerator) numerator = digits_value(decimals, *numerator);
  if (!numerator) return std::nullopt;
  u128 scale = 1;
  for (std::size_t i = characters(decimals); i > 0; --i)
    if (__builtin_mul_overflow(scale, u128{10}, &scale)) return std::nullopt;
  u128 denominator = scale;
  if (match->took_part(4)) {
    const std::optional<u128> below = digits_value(match->groups[4]);
    if (!below || *below == 0 || __builtin_mul_overflow(scale, *below, &denominator)) return std::nullopt;
  }
  // Zero never carries a sign, so "-0" gives "0". Either minus character is written out as the
  // ASCII one.
  const bool negative = !match->groups[1].empty() && *numerator != 0;
  return json::Value{{"numerator", (negative ? "-" : "") + decimal(*numerator)},
                     {"denominator", decimal(denominator)}};
}

// Compares code points, so case matters. In "2x+1" the x stands alone, in "max" it does not; a
// digit beside the letter is no obstacle. An empty text or letter answers false.
bool holds_letter(std::string_view text, std::string_view letter) {
  if (letter.empty() || text.empty()) return false;
  const char32_t wanted = character_at(letter, 0).code;
  Character before{};
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    if (c.code == wanted) {
      const Character after = character_at(text, at + c.size);
      const bool letter_before = before.size > 0 && is_alphabetic(before.code);
      const bool letter_after = after.size > 0 && is_alphabetic(after.code);
      if (!letter_before && !letter_after) return true;
    }
    before = c;
    at += c.size;
  }
  return false;
}

// "x = -1/2 : 2x + 3 = 2" gives the symbol "x", the value "-1/2" and the chain "2x + 3", "2". The
// parts are copied, so the check does not depend on the text.
std::optional<Check> check_of(std::string_view text) {
  const std::optional<Match> match = CHECK().whole_match(text);
  if (!match) return std::nullopt;
  Check check{std::string(match->groups[1]), std::string(match->groups[2]), {}};
  std::string_view sides = match->groups[3];
  while (true) {
    const std::size_t equals = sides.find('=');
    const std::string_view side = trim(sides.substr(0, equals));
    // An empty side, as in "x = 3 : 7 =", rejects the whole check instead of being skipped.
    if (side.empty()) return std::nullopt;
    check.chain.emplace_back(side);
    if (equals == std::string_view::npos) break;
    sides.remove_prefix(equals + 1);
  }
  return check;
}

}  // namespace lumaro::marking::forms

#undef LUMARO_CHECK_NUMBER
