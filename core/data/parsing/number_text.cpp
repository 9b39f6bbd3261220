// The reader of number text, step by step: the length and mark, a fraction, an
// exponent, the sign, the digits around the mark, the decimal shift, and the
// 256-bit bound on the result.
#include "core/data/parsing/number_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "core/support/result.hpp"

namespace lumaro::data::parsing {
namespace {

constexpr std::string_view kInvalid = "invalid_number";
constexpr std::size_t kMaxText = 512;
constexpr std::size_t kMaxDigits = 160;
constexpr long kMaxExponent = 32;
constexpr long kMaxShift = 160;

std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{kInvalid, std::string(message)});
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The integer of a text of ASCII digits only (at most 160 of them).
mpz_class from_digits(std::string_view digits) {
  if (digits.size() <= 18) {
    unsigned long value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned long>(c - '0');
    return mpz_class(value);
  }
  char buffer[kMaxDigits + 1];
  digits.copy(buffer, digits.size());
  buffer[digits.size()] = '\0';
  mpz_class value;
  mpz_set_str(value.get_mpz_t(), buffer, 10);
  return value;
}

mpz_class power_of_ten(long exponent) {
  mpz_class value;
  mpz_ui_pow_ui(value.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
  return value;
}

// Most number text is a few digits with a small shift: its value and the
// power of ten are below 10^18, so they and their reduction fit in 64 bits.
// `value` is the integer of `count` digits; true with the parts of
// value * 10^shift (negated when `negative`) in lowest terms when they fit.
bool word_parts(std::int64_t value, std::size_t count, long shift, bool negative, std::int64_t& numerator,
                std::int64_t& denominator) {
  constexpr long kWordDigits = 19;  // at most 18 digits: below 10^18 < 2^63
  if (static_cast<long>(count) + (shift > 0 ? shift : 0) >= kWordDigits || shift <= -kWordDigits) return false;
  static constexpr auto kPowers = [] {
    std::array<std::int64_t, kWordDigits> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  std::int64_t scale = kPowers[static_cast<std::size_t>(shift < 0 ? -shift : shift)];
  if (shift >= 0 || value == 0) {
    numerator = shift >= 0 ? (negative ? -(value * scale) : value * scale) : 0;
    denominator = 1;
    return true;
  }
  // The common factor of the value and 10^k is 2^a 5^b with a, b <= k: the
  // twos counted at once, the fives divided out one by one.
  const long k = -shift;
  auto magnitude = static_cast<std::uint64_t>(value);
  auto power = static_cast<std::uint64_t>(scale);
  const long twos = std::min<long>(std::countr_zero(magnitude), k);
  magnitude >>= twos;
  power >>= twos;
  for (long fives = 0; fives < k && magnitude % 5 == 0; ++fives) {
    magnitude /= 5;
    power /= 5;
  }
  numerator = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  denominator = static_cast<std::int64_t>(power);
  return true;
}

std::optional<Number> machine_word(std::int64_t value, std::size_t count, long shift, bool negative) {
  std::int64_t numerator = 0, denominator = 1;
  if (!word_parts(value, count, shift, negative, numerator, denominator)) return std::nullopt;
  return Number::coprime(numerator, denominator);
}

std::optional<Number> machine_word(std::string_view digits, long shift, bool negative) {
  if (digits.size() >= 19) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return machine_word(value, digits.size(), shift, negative);
}

// The parts of a fraction of two short signed integers (at most 18 digits
// each, a nonzero denominator): its value in two words. Anything else is left
// to the general reading, which also words the refusals.
std::optional<Number> short_fraction(std::string_view text, std::size_t slash) {
  const auto part = [](std::string_view digits, std::int64_t& into) {
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 18) return false;
    std::int64_t value = 0;
    for (const char c : digits) {
      if (!is_digit(c)) return false;
      value = value * 10 + (c - '0');
    }
    into = negative ? -value : value;
    return true;
  };
  std::int64_t numerator = 0, denominator = 0;
  if (!part(text.substr(0, slash), numerator) || !part(text.substr(slash + 1), denominator) || denominator == 0)
    return std::nullopt;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return Number::lowest(numerator, denominator);
}

// A signed integer of one to nine ASCII digits, read in a word; false for
// any other text.
bool short_integer(std::string_view text, long& into) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  into = negative ? -value : value;
  return true;
}

core::Result<Number> bounded(mpq_class fraction) {
  if (model::bit_length(fraction.get_num()) > model::kTextBits ||
      model::bit_length(fraction.get_den()) > model::kTextBits)
    return refuse("Numeric inputs use at most 256 bits.");
  return Number::checked(std::move(fraction));
}

core::Result<Number> fraction(std::string_view text, std::size_t slash) {
  if (auto small = short_fraction(text, slash)) return std::move(*small);
  const mpz_class numerator = LUMARO_TRY(integer(text.substr(0, slash)));
  const mpz_class denominator = LUMARO_TRY(integer(text.substr(slash + 1)));
  if (sgn(denominator) == 0) return refuse("A fraction needs a nonzero denominator.");
  mpq_class value(numerator, denominator);
  value.canonicalize();
  return bounded(std::move(value));
}

}  // namespace

bool short_number(std::string_view text, std::string_view mark, std::int64_t& numerator,
                  std::int64_t& denominator) {
  if (mark.size() != 1 || (mark.front() != '.' && mark.front() != ',')) return false;
  const char point = mark.front();
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // The digits before and after the mark in one word (it wraps, harmlessly,
  // only past 19 digits, which are left to the general reading).
  std::uint64_t digits = 0;
  const char* const first = p;
  const auto run = [&] {
    for (; p != end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) break;
      digits = digits * 10 + digit;
    }
  };
  run();
  const auto whole = static_cast<std::size_t>(p - first);
  std::size_t after = 0;
  const bool marked = p != end && *p == point;
  if (marked) {
    const char* const fraction_start = ++p;
    run();
    after = static_cast<std::size_t>(p - fraction_start);
  }
  const std::size_t count = whole + after;
  if (count == 0 || count > 18) return false;
  const auto value = static_cast<std::int64_t>(digits);
  if (p == end) return word_parts(value, count, -static_cast<long>(after), negative, numerator, denominator);
  if (*p == '/') {
    // The first slash of the text, after digits without a mark: a fraction
    // whose denominator is an optional sign and one to 18 digits, not zero.
    if (marked) return false;
    ++p;
    if (p != end && (*p == '-' || *p == '+')) negative = negative != (*p++ == '-');
    const char* const below = p;
    std::uint64_t parts = 0;
    for (; p != end && is_digit(*p); ++p) parts = parts * 10 + static_cast<unsigned>(*p - '0');
    if (p != end || p == below || p - below > 18 || parts == 0) return false;
    // Most such fractions are already in lowest terms: no division then.
    const std::uint64_t common = std::gcd(digits, parts);
    if (common != 1) {
      digits /= common;
      parts /= common;
    }
    numerator = negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
    denominator = static_cast<std::int64_t>(parts);
    return true;
  }
  if (*p != 'e' && *p != 'E') return false;
  ++p;
  bool down = false;
  if (p != end && (*p == '-' || *p == '+')) down = *p++ == '-';
  long exponent = 0;
  std::size_t written = 0;
  for (; p != end && is_digit(*p) && written < 3; ++p, ++written) exponent = exponent * 10 + (*p - '0');
  if (written == 0 || p != end || exponent > kMaxExponent) return false;
  return word_parts(value, count, (down ? -exponent : exponent) - static_cast<long>(after), negative, numerator,
                    denominator);
}

core::Result<mpz_class> integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > kMaxDigits) return refuse("Use a signed decimal integer.");
  for (const char c : text)
    if (!is_digit(c)) return refuse("Use a signed decimal integer.");
  mpz_class value = from_digits(text);
  if (negative) value = -value;
  return value;
}

core::Result<Number> parse_number(std::string_view text, std::string_view mark) {
  if (text.size() > kMaxText || mark.size() != 1 || (mark.front() != '.' && mark.front() != ','))
    return refuse("Numeric literal exceeds its bounds.");
  std::int64_t numerator = 0, denominator = 1;
  if (short_number(text, mark, numerator, denominator)) return Number::coprime(numerator, denominator);
  return parse_number_in_full(text, mark);
}

core::Result<Number> parse_number_in_full(std::string_view text, std::string_view mark) {
  if (text.size() > kMaxText || (mark != "." && mark != ",")) return refuse("Numeric literal exceeds its bounds.");
  // One look along the text for what shapes it: the first slash, the first
  // exponent letter, and the marks before that letter.
  constexpr std::size_t kNone = std::string_view::npos;
  const char point = mark.front();
  std::size_t slash = kNone, e = kNone, first_mark = kNone;
  bool second_mark = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') {
      slash = i;
      break;
    }
    if (e != kNone) continue;
    if (c == 'e' || c == 'E') {
      e = i;
    } else if (c == point) {
      if (first_mark == kNone)
        first_mark = i;
      else
        second_mark = true;
    }
  }
  if (slash != kNone) return fraction(text, slash);

  long exponent = 0;
  std::string_view mantissa = text;
  if (e != kNone) {
    // An exponent of a sign and at most nine digits is read in a word; any
    // other goes through the integer reader, which words its refusal.
    const std::string_view written_text = text.substr(e + 1);
    long written = 0;
    if (!short_integer(written_text, written)) {
      const mpz_class wide = LUMARO_TRY(integer(written_text));
      written = wide < -kMaxExponent ? -kMaxExponent - 1 : wide > kMaxExponent ? kMaxExponent + 1 : wide.get_si();
    }
    if (written < -kMaxExponent || written > kMaxExponent) return refuse("Use an exponent between \u221232 and 32.");
    exponent = written;
    mantissa = text.substr(0, e);
  }

  const bool negative = !mantissa.empty() && mantissa.front() == '-';
  const std::size_t signed_part = !mantissa.empty() && (mantissa.front() == '-' || mantissa.front() == '+') ? 1 : 0;
  mantissa.remove_prefix(signed_part);

  // One or two pieces around the mark, at least one of them not empty, digits
  // only. The marks are those the look found before the exponent (a sign is
  // never a mark).
  const std::size_t at = first_mark == kNone ? kNone : first_mark - signed_part;
  std::string_view whole = mantissa.substr(0, at);
  std::string_view after = at == kNone ? std::string_view{} : mantissa.substr(at + 1);
  if (second_mark || (whole.empty() && after.empty()))
    return refuse("Use an exact integer, fraction or finite decimal.");
  for (const std::string_view piece : {whole, after})
    for (const char c : piece)
      if (!is_digit(c)) return refuse("Use an exact integer, fraction or finite decimal.");

  std::string joined;
  std::string_view digits = whole;
  if (!after.empty()) {
    joined.reserve(whole.size() + after.size());
    joined.append(whole).append(after);
    digits = joined;
  }
  if (digits.size() > kMaxDigits) return refuse("Use a signed decimal integer.");
  const long shift = exponent - static_cast<long>(after.size());
  if (shift < -kMaxShift || shift > kMaxShift) return refuse("Decimal exceeds the numeric bound.");
  if (auto small = machine_word(digits, shift, negative)) return std::move(*small);
  mpz_class value = from_digits(digits);
  if (negative) value = -value;
  if (shift >= 0) {
    if (shift > 0) value *= power_of_ten(shift);
    return bounded(mpq_class(value));
  }
  mpq_class result(value, power_of_ten(-shift));
  result.canonicalize();
  return bounded(std::move(result));
}

}  // namespace lumaro::data::parsing
