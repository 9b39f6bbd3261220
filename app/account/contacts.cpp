// Contacts of the accounts known on this device: their normal form (the key
// the register's fingerprint is made from), the masked form the page shows,
// and the initial of an account's badge.
//
// Case mapping and the character classes are Unicode's, taken from ICU with
// the root locale, so a key never depends on the language the desktop runs in.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/account/accounts.hpp"
#include "app/digest/digest.hpp"
#include "app/providers/settings.hpp"

namespace lumaro::accounts {
namespace {

constexpr std::string_view kBullet = "\u2022";
constexpr std::string_view kNoBreakSpace = "\u00a0";

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The code points of a UTF-8 text; nothing when it is not well formed.
std::optional<std::u32string> code_points(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return std::nullopt;
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

// The byte length of the first `count` characters of the text (every byte
// that begins no well-formed sequence counting as one).
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  for (std::size_t i = 0; i < count && at < length; ++i) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
  }
  return static_cast<std::size_t>(at);
}

// Counted in the steps prefix_bytes cuts by, not by core::utf8_scalar_count
// (which counts the bytes that begin characters): on a damaged contact the
// two would differ, and the count decides where the cut falls.
std::size_t characters(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::size_t count = 0;
  for (std::int32_t at = 0; at < length; ++count) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
  }
  return count;
}

bool control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

std::optional<std::string> email_key(const std::string& text) {
  std::string lower;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lower);
  const auto at = lower.find('@');
  if (at == 0) return std::nullopt;
  const std::string_view domain = std::string_view(lower).substr(at + 1);
  if (domain.empty() || domain.find('@') != std::string_view::npos || domain.find('.') == std::string_view::npos)
    return std::nullopt;
  const std::optional<std::u32string> points = code_points(lower);
  if (!points) return std::nullopt;
  for (const char32_t c : *points)
    if (control(c) || u_isUWhiteSpace(static_cast<UChar32>(c))) return std::nullopt;
  return lower;
}

// "+" and the digits, when they are 8 to 15 and do not begin with 0.
std::optional<std::string> international(std::string_view digits) {
  if (digits.size() < 8 || digits.size() > 15 || digits.front() == '0') return std::nullopt;
  return "+" + std::string(digits);
}

std::optional<std::string> phone_key(std::string_view text) {
  bool plus = false;
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '(' || c == ')' || c == '-' || c == '.') continue;
    if (c == '+') {
      if (i != 0) return std::nullopt;
      plus = true;
      continue;
    }
    if (!ascii_digit(c)) return std::nullopt;
    digits.push_back(c);
  }
  if (plus) return international(digits);
  if (digits.size() < 2) return std::nullopt;
  if (digits.starts_with("00")) return international(std::string_view(digits).substr(2));
  if (digits.size() == 9 && digits.front() == '9') return international("244" + digits);
  return std::nullopt;
}

bool alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const std::int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::optional<std::string> contact_key(std::string_view contact) {
  const std::optional<std::string> text = providers::config::nonempty(contact);
  if (!text) return std::nullopt;
  if (text->find('@') != std::string::npos) return email_key(*text);
  return phone_key(*text);
}

std::string contact_digest(std::string_view key) {
  std::string labelled = "lumaro-contact\n";
  labelled.append(key);
  return digest::sha256_hex(labelled);
}

std::string shown(std::string_view contact) {
  const auto at = contact.find('@');
  if (at != std::string_view::npos) {
    const std::size_t keep = characters(contact.substr(0, at)) >= 3 ? 3 : 1;
    std::string out(contact.substr(0, prefix_bytes(contact, keep)));
    for (int i = 0; i < 3; ++i) out += kBullet;
    out += contact.substr(at);
    return out;
  }
  std::string digits;
  for (const char c : contact)
    if (ascii_digit(c)) digits.push_back(c);
  const std::string_view last = std::string_view(digits).substr(digits.size() >= 3 ? digits.size() - 3 : 0);
  if (digits.size() == 12 && digits.starts_with("244")) {
    std::string out = "+244";
    out += kNoBreakSpace;
    out += digits[3];
    out += kBullet;
    out += kBullet;
    out += kNoBreakSpace;
    for (int i = 0; i < 3; ++i) out += kBullet;
    out += kNoBreakSpace;
    out += last;
    return out;
  }
  if (digits.size() >= 7) {
    std::string out = "+" + digits.substr(0, 4);
    for (int i = 0; i < 3; ++i) out += kBullet;
    out += kNoBreakSpace;
    out += last;
    return out;
  }
  return std::string(contact);
}

std::string initial(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  bool leading = true;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) continue;
    if (leading && u_isUWhiteSpace(c)) continue;
    if (leading && c == '+') return {};
    leading = false;
    if (!alphanumeric(c)) continue;
    std::string out;
    icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
  }
  return {};
}

}  // namespace lumaro::accounts
