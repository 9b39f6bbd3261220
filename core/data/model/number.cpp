// Exact data numbers: arithmetic under the 512-bit bound, the square-root
// record, the text form and the two JSON forms.
#include "core/data/model/number.hpp"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "core/data/parsing/number_text.hpp"

namespace lumaro::data::model {
namespace {

// Computes with exact fractions held either in two machine words or in an owned GMP fraction, and
// turns them into text, JSON and doubles. Addition, subtraction and multiplication try 128-bit
// words first and fall back to GMP when an operand or the result does not fit. Arithmetic done in
// GMP passes through `checked`, which applies the bit bound, and then `from_gmp`, which picks the
// form. That choice depends on the value alone, and equality relies on it.
constexpr std::string_view kArithmeticLimit = "arithmetic_limit";
constexpr std::string_view kUndefined = "undefined";
constexpr std::size_t kJsonDigits = 160;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The integer of a text of ASCII digits only.
mpz_class from_digits(std::string_view digits) {
  // Eighteen digits stay below 10^18, so the running value cannot overflow a 64-bit word; longer
  // strings go through GMP's own parser.
  if (digits.size() <= 18) {
    unsigned long value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned long>(c - '0');
    return mpz_class(value);
  }
  mpz_class value;
  mpz_set_str(value.get_mpz_t(), std::string(digits).c_str(), 10);
  return value;
}

// A digit string of the JSON object form: at most 160 bytes, a first "-"
// (unless "+" follows it), then an optional "+" and decimal digits.
std::optional<mpz_class> json_part(const json::Value::object_t& members, std::string_view key) {
  const auto it = members.find(key);
  if (it == members.end() || !it->second.is_string()) return std::nullopt;
  std::string_view rest = it->second.get_ref<const std::string&>();
  if (rest.size() > kJsonDigits) return std::nullopt;
  bool negative = false;
  // In "-+5" the sign is left in place, so the digit test below refuses the text. A lone "-" is
  // stripped to nothing, and the empty rest is refused too.
  if (!rest.empty() && rest.front() == '-' && !(rest.size() > 1 && rest[1] == '+')) {
    negative = true;
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (!all_digits(rest)) return std::nullopt;
  mpz_class value = from_digits(rest);
  if (negative) value = -value;
  return value;
}

}  // namespace

std::size_t bit_length(const mpz_class& value) {
  // GMP reports one digit for zero, so zero is answered separately.
  return sgn(value) == 0 ? 0 : mpz_sizeinbase(value.get_mpz_t(), 2);
}

namespace {

using Wide = __int128;
using UWide = unsigned __int128;

std::uint64_t magnitude(std::int64_t n) {
  // Negating in unsigned arithmetic keeps the most negative word defined: its magnitude, 2^63, has
  // no signed 64-bit form.
  return n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
}

// Whether a wide integer is a word other than the most negative one.
bool word(Wide n) { return n > INT64_MIN && n <= INT64_MAX; }

mpz_class to_mpz(std::int64_t n) { return mpz_class(static_cast<long>(n)); }

}  // namespace

Number Number::from_gmp(mpq_class value) {
  Number number;
  const mpz_class& num = value.get_num();
  const mpz_class& den = value.get_den();
  // The most negative word is kept out of the short form so that a short numerator can be negated
  // without overflow, as `sub` does. Both references point into `value`, so they are read before
  // it is moved away.
  if (mpz_fits_slong_p(num.get_mpz_t()) && num != LONG_MIN && mpz_fits_slong_p(den.get_mpz_t())) {
    number.num_ = num.get_si();
    number.den_ = den.get_si();
  } else {
    number.big_ = std::make_unique<mpq_class>(std::move(value));
  }
  return number;
}

Number Number::int_(std::int64_t n) {
  if (n == INT64_MIN) return from_gmp(mpq_class(to_mpz(n)));
  return lowest(n, 1);
}

Number Number::lowest(std::int64_t numerator, std::int64_t denominator) {
  // The most negative word has no signed magnitude for `std::gcd`, and a negative denominator
  // needs its sign moved to the numerator; `canonicalize` handles both. The result may still be
  // short: -2^63 over 2 becomes -2^62 over 1, and 6 over -4 becomes -3/2.
  if (numerator == INT64_MIN || denominator <= 0) {
    mpq_class value(to_mpz(numerator), to_mpz(denominator));
    value.canonicalize();
    return from_gmp(std::move(value));
  }
  // A zero numerator gives a gcd equal to the denominator, so zero comes out as 0/1, the one form
  // that equality expects.
  const std::int64_t common = std::gcd(numerator, denominator);
  Number number;
  number.num_ = numerator / common;
  number.den_ = denominator / common;
  return number;
}

mpq_class Number::gmp() const {
  if (big_) return *big_;
  return mpq_class(to_mpz(num_), to_mpz(den_));
}

mpz_class Number::numerator() const { return big_ ? mpz_class(big_->get_num()) : to_mpz(num_); }
mpz_class Number::denominator() const { return big_ ? mpz_class(big_->get_den()) : to_mpz(den_); }

int Number::sign() const { return big_ ? sgn(*big_) : (num_ > 0) - (num_ < 0); }

bool Number::within(std::size_t bits) const {
  if (big_) return bit_length(big_->get_num()) <= bits && bit_length(big_->get_den()) <= bits;
  return static_cast<std::size_t>(std::bit_width(magnitude(num_))) <= bits &&
         static_cast<std::size_t>(std::bit_width(static_cast<std::uint64_t>(den_))) <= bits;
}

core::Result<Number> Number::checked(mpq_class fraction) {
  // The bound applies to the parts as given, so the fraction must already be in lowest terms;
  // otherwise a common factor could cause a needless refusal.
  if (bit_length(fraction.get_num()) > kArithmeticBits || bit_length(fraction.get_den()) > kArithmeticBits)
    return std::unexpected(MathError{kArithmeticLimit, "Data arithmetic exceeds 512 bits."});
  return from_gmp(std::move(fraction));
}

core::Result<Number> Number::normalised(mpz_class numerator, mpz_class denominator) {
  mpq_class fraction(std::move(numerator), std::move(denominator));
  // GMP's rational arithmetic and comparison expect canonical operands, and building a fraction
  // from two integers does not reduce it.
  fraction.canonicalize();
  return checked(std::move(fraction));
}

// Two short operands: the exact result in 128-bit words (every product of two
// words fits), kept in words when it fits them. Sums follow Knuth (4.5.1):
// with d1 = gcd(b, d) and t = a(d/d1) + c(b/d1), the sum a/b + c/d is
// (t/d2) / ((b/d1)(d/d2)) for d2 = gcd(t, d1), already in lowest terms, so
// only the small gcds are taken.
core::Result<Number> Number::add(const Number& rhs) const {
  if (!big_ && !rhs.big_) {
    const auto b = static_cast<std::uint64_t>(den_), d = static_cast<std::uint64_t>(rhs.den_);
    const std::uint64_t d1 = std::gcd(b, d);
    const std::uint64_t b1 = b / d1, d1d = d / d1;
    // Each product is below 2^126 in magnitude, so their sum stays below 2^127 and fits the signed
    // wide type. For 1/6 + 1/10, d1 is 2 and t is 1*5 + 1*3 = 8; d2 is then 2, and the result is 4
    // over 3*5, or 4/15.
    const Wide t = Wide{num_} * static_cast<Wide>(d1d) + Wide{rhs.num_} * static_cast<Wide>(b1);
    if (t == 0) return Number();
    std::uint64_t d2 = 1;
    // With coprime denominators the gcd with d1 could only be 1, so the remainder and the second
    // gcd are skipped.
    if (d1 != 1) {
      const UWide magnitude_t = t < 0 ? -static_cast<UWide>(t) : static_cast<UWide>(t);
      // gcd(t, d1) equals gcd(t mod d1, d1), which brings the wide value down to one word; a
      // 64-bit remainder is used whenever t allows it.
      const std::uint64_t rest = magnitude_t <= UINT64_MAX ? static_cast<std::uint64_t>(magnitude_t) % d1
                                                           : static_cast<std::uint64_t>(magnitude_t % d1);
      d2 = std::gcd(rest, d1);
    }
    const Wide n = d2 == 1 ? t : t / static_cast<Wide>(d2);
    const Wide den = static_cast<Wide>(b1) * static_cast<Wide>(d2 == 1 ? d : d / d2);
    if (word(n) && word(den)) return reduced(static_cast<std::int64_t>(n), static_cast<std::int64_t>(den));
  }
  // Reached with a long operand, or when the exact short result outgrew a word; the sum is then
  // taken afresh in GMP.
  return checked(gmp() + rhs.gmp());
}

core::Result<Number> Number::sub(const Number& rhs) const {
  // Negating a short numerator cannot overflow under the class invariant, and it leaves the
  // fraction in lowest terms, so `add` can do the rest.
  if (!rhs.big_ && rhs.num_ != INT64_MIN) return add(reduced(-rhs.num_, rhs.den_));
  return checked(gmp() - rhs.gmp());
}

core::Result<Number> Number::mul(const Number& rhs) const {
  if (!big_ && !rhs.big_) {
    // Cross-reduced first, so the products are already in lowest terms.
    // The denominators are positive, so neither divisor is zero.
    const std::int64_t g1 = std::gcd(num_, rhs.den_), g2 = std::gcd(rhs.num_, den_);
    // Each operand is already reduced, so common factors can only lie across the two. For 4/9
    // times 3/8, g1 is 4 and g2 is 3, giving 1*1 over 3*2, or 1/6.
    const Wide n = Wide{num_ / g1} * (rhs.num_ / g2);
    const Wide d = Wide{den_ / g2} * (rhs.den_ / g1);
    if (n == 0) return Number();
    if (word(n) && word(d)) return reduced(static_cast<std::int64_t>(n), static_cast<std::int64_t>(d));
  }
  return checked(gmp() * rhs.gmp());
}

core::Result<Number> Number::div(const Number& rhs) const {
  // Tested before the division because GMP treats a zero divisor as a fatal arithmetic error, not
  // as a value that can be returned.
  if (rhs.is_zero()) return std::unexpected(MathError{kUndefined, "Division by zero."});
  return checked(gmp() / rhs.gmp());
}

double Number::approximate() const {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  // Integers below 2^53 convert to double exactly, so the single division is the only rounding and
  // already yields the nearest double.
  if (!big_ && magnitude(num_) < kExact && static_cast<std::uint64_t>(den_) < kExact)
    return static_cast<double>(num_) / static_cast<double>(den_);
  const mpq_class value = gmp();
  const mpz_class& num = value.get_num();
  const mpz_class& den = value.get_den();
  if (sgn(num) == 0) return 0.0;
  // The quotient scaled to 55 or 56 bits, with a sticky bit for the remainder,
  // rounded once to 53 bits: the nearest double, ties to even. A value within
  // 512 bits lies far inside the normal range of doubles.
  mpz_class a = abs(num);
  mpz_class d = den;
  const long k = 55 - (static_cast<long>(bit_length(a)) - static_cast<long>(bit_length(d)));
  if (k >= 0)
    mpz_mul_2exp(a.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  else
    mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), d.get_mpz_t());
  const bool sticky = sgn(r) != 0;
  // The quotient has 55 or 56 bits, so the shift is 2 or 3 and `half` is never a shift by a
  // negative count.
  const std::size_t shift = bit_length(q) - 53;
  const unsigned long low = mpz_fdiv_ui(q.get_mpz_t(), 1UL << shift);
  mpz_fdiv_q_2exp(q.get_mpz_t(), q.get_mpz_t(), shift);
  unsigned long mantissa = q.get_ui();
  const unsigned long half = 1UL << (shift - 1);
  // With a shift of 2, `half` is 2: low bits of 1 round down and 3 rounds up. Low bits of 2 are a
  // true tie only without a remainder, and then an odd mantissa goes up to the even one. A carry
  // to 2^53 is still exact as a double.
  if (low > half || (low == half && (sticky || (mantissa & 1U) != 0))) ++mantissa;
  const double result = std::ldexp(static_cast<double>(mantissa), static_cast<int>(static_cast<long>(shift) - k));
  return sgn(num) < 0 ? -result : result;
}

json::Value Number::square_root() const {
  json::Value record = json::Value::object();
  const mpz_class magnitude = abs(numerator());
  const mpz_class den = denominator();
  mpz_class num_root, den_root;
  mpz_sqrt(num_root.get_mpz_t(), magnitude.get_mpz_t());
  mpz_sqrt(den_root.get_mpz_t(), den.get_mpz_t());
  // The roots are floors, so squaring them back tells whether the parts were perfect squares. 9/4
  // gives the exact root 3/2, while 2 fails the test and is recorded as a radicand. A negative
  // value fails on its sign, although its magnitude was used for the roots.
  const bool exact = sign() >= 0 && num_root * num_root == magnitude && den_root * den_root == den;
  if (exact) {
    // Roots of coprime squares are coprime: the fraction is already normal.
    record["exact"] = from_gmp(mpq_class(num_root, den_root)).json_value();
  } else {
    record["radicand"] = json_value();
  }
  const double root = std::sqrt(approximate());
  // The root of a negative value is NaN, which JSON cannot hold, so it is written as null.
  record["approximate"] = std::isfinite(root) ? json::Value(root) : json::Value(nullptr);
  return record;
}

std::string Number::text() const {
  if (!big_) return den_ == 1 ? std::to_string(num_) : std::to_string(num_) + "/" + std::to_string(den_);
  std::string out = big_->get_num().get_str();
  if (big_->get_den() != 1) {
    out.push_back('/');
    out.append(big_->get_den().get_str());
  }
  return out;
}

void Number::json_text(std::string& out) const {
  out.append("{\"denominator\":\"");
  out.append(big_ ? big_->get_den().get_str() : std::to_string(den_));
  out.append("\",\"numerator\":\"");
  out.append(big_ ? big_->get_num().get_str() : std::to_string(num_));
  out.append("\"}");
}

json::Value Number::json_value() const {
  json::Value v = json::Value::object();
  auto& members = v.get_ref<json::Value::object_t&>();
  // In their byte order, each placed at the end.
  members.emplace_hint(members.end(), "denominator", big_ ? big_->get_den().get_str() : std::to_string(den_));
  members.emplace_hint(members.end(), "numerator", big_ ? big_->get_num().get_str() : std::to_string(num_));
  return v;
}

// Both pointers are followed untested: the caller must have established that both values are long,
// as `operator==` does.
bool Number::equal_big(const Number& a, const Number& b) { return *a.big_ == *b.big_; }

// Either operand may be short here, since `gmp` builds a fraction from the words when needed.
bool Number::less_big(const Number& a, const Number& b) { return a.gmp() < b.gmp(); }

json::Status Number::json_read(const json::Value& value, Number& into) {
  if (value.is_string()) {
    auto read = parsing::parse_number(value.get_ref<const std::string&>(), ".");
    if (!read) return json::fail(read.error().message);
    into = std::move(*read);
    return {};
  }
  if (!value.is_object()) return json::fail("Invalid numerator");
  const auto& members = value.get_ref<const json::Value::object_t&>();
  auto numerator = json_part(members, "numerator");
  if (!numerator) return json::fail("Invalid numerator");
  auto denominator = json_part(members, "denominator");
  // Refusing zero here also keeps it from `canonicalize`, which cannot take a zero denominator.
  if (!denominator || sgn(*denominator) <= 0) return json::fail("Invalid positive denominator");
  // The digit limit alone does not ensure the bound, since 160 digits can take up to 532 bits.
  // Reduction comes first, so an oversized pair with a large common factor can still be admitted.
  // `into` is assigned only on success.
  auto number = normalised(std::move(*numerator), std::move(*denominator));
  if (!number) return json::fail(number.error().message);
  into = std::move(*number);
  return {};
}

}  // namespace lumaro::data::model
