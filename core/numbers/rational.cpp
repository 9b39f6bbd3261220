// Exact rationals over GMP, held to 256 bits per part.
//
// Texts are checked for shape and length before any conversion, so reading a
// number never costs more than converting 80 digits. The bound is tested on the
// reduced result with mpz_sizeinbase, never through a fixed-width type.
//
// Values whose parts fit a machine word are added, multiplied and compared with
// Knuth's reduced-operand formulas: every common factor is taken out of 64-bit
// operands before multiplying, so the products fit 128 bits and the result is
// already in lowest terms. A result whose part leaves the word, and every
// operation with a long value, goes through GMP.
#include "core/numbers/rational.hpp"

#include <charconv>
#include <climits>
#include <concepts>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <utility>

#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::rational {
namespace {

constexpr std::string_view kCode = "invalid_expression";
constexpr std::size_t kBits = 256;
constexpr std::size_t kMaxTextBytes = 80;
// 10^77 is the largest power of ten within 256 bits.
constexpr std::size_t kMaxFractionDigits = 77;

MathError refusal(std::string_view message) { return MathError{kCode, std::string(message)}; }

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(refusal(message)); }

constexpr std::string_view kNotInteger = "A rational numerator and denominator must be decimal integers.";
constexpr std::string_view kInputLimit = "The integer exceeds the 256-bit input limit.";
constexpr std::string_view kZeroDenominator = "A rational denominator must be nonzero.";
constexpr std::string_view kDecimalLimit = "The decimal denominator exceeds the 256-bit integer limit.";
constexpr std::string_view kDivisionByZero = "Division by zero is undefined.";
constexpr std::string_view kOperationLimit = "This operation exceeds the 256-bit exact integer limit.";

// Fewer limbs than the bound holds settle it without counting bits.
bool fits(const mpz_class& z) {
  return mpz_size(z.get_mpz_t()) < kBits / GMP_NUMB_BITS || mpz_sizeinbase(z.get_mpz_t(), 2) <= kBits;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Makes `into` n/d in lowest terms with a positive denominator (zero as 0/1),
// taking over the limbs of n and d; d is nonzero. Refuses a part above the bound.
std::optional<MathError> take_lowest_terms(mpq_class& into, mpz_class& n, mpz_class& d) {
  mpz_swap(mpq_numref(into.get_mpq_t()), n.get_mpz_t());
  if (mpz_cmp_ui(d.get_mpz_t(), 1) == 0) {
    // n/1 is already in lowest terms.
    mpz_set_ui(mpq_denref(into.get_mpq_t()), 1);
  } else {
    mpz_swap(mpq_denref(into.get_mpq_t()), d.get_mpz_t());
    mpq_canonicalize(into.get_mpq_t());
  }
  if (!fits(into.get_num()) || !fits(into.get_den())) return refusal(kOperationLimit);
  return std::nullopt;
}

std::optional<MathError> read_fraction(mpq_class& into, std::string_view numerator, std::string_view denominator) {
  auto n = integer(numerator);
  if (!n) return std::move(n).error();
  auto d = integer(denominator);
  if (!d) return std::move(d).error();
  if (*d == 0) return refusal(kZeroDenominator);
  return take_lowest_terms(into, *n, *d);
}

std::optional<MathError> read_decimal(mpq_class& into, std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return read_fraction(into, text, "1");

  std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  if (whole.empty()) whole = "0";
  std::string joined;
  joined.reserve(whole.size() + fraction.size());
  joined.append(whole).append(fraction);
  auto n = integer(joined);
  if (!n) return std::move(n).error();
  // Tested on the unreduced power: trailing zeros do not make room.
  if (fraction.size() > kMaxFractionDigits) return refusal(kDecimalLimit);

  mpz_class d;
  mpz_ui_pow_ui(d.get_mpz_t(), 10, fraction.size());
  return take_lowest_terms(into, *n, d);
}

}  // namespace

core::Result<mpz_class> integer(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return refuse(kNotInteger);
  for (const char c : digits)
    if (!is_digit(c)) return refuse(kNotInteger);
  if (text.size() > kMaxTextBytes) return refuse(kInputLimit);

  // Up to 19 digits fit an unsigned 64-bit word, read without GMP's reader.
  if (digits.size() <= 19) {
    std::uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    mpz_class z;
    mpz_set_ui(z.get_mpz_t(), value);
    if (negative) mpz_neg(z.get_mpz_t(), z.get_mpz_t());
    return z;
  }
  // GMP reads a terminated string; the text fits a buffer on the stack.
  char terminated[kMaxTextBytes + 1];
  terminated[digits.copy(terminated, kMaxTextBytes)] = '\0';
  mpz_class z;
  mpz_set_str(z.get_mpz_t(), terminated, 10);
  if (!fits(z)) return refuse(kInputLimit);
  if (negative) mpz_neg(z.get_mpz_t(), z.get_mpz_t());
  return z;
}

namespace {

__extension__ using Wide = __int128;
__extension__ using UWide = unsigned __int128;

// A part held in a word: the most negative word is left out so that negation
// never leaves the form.
bool word(Wide v) { return v > INT64_MIN && v <= INT64_MAX; }

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

UWide magnitude(Wide v) { return v < 0 ? UWide{0} - static_cast<UWide>(v) : static_cast<UWide>(v); }

void set_wide(mpz_ptr into, Wide v) {
  const UWide m = magnitude(v);
  const auto high = static_cast<std::uint64_t>(m >> 64);
  const auto low = static_cast<std::uint64_t>(m);
  static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
  mpz_set_ui(into, high);
  mpz_mul_2exp(into, into, 64);
  mpz_add_ui(into, into, low);
  if (v < 0) mpz_neg(into, into);
}

// The value of a text `integer` accepts whose digits fit a word with room to
// spare (at most 18), read without GMP; nothing for any other text, which the
// full reader then takes or refuses.
std::optional<std::int64_t> short_integer(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

struct Words {
  // n/d with d > 0 and no common factor, in the form its size calls for.
  static Rational lowest(Wide n, Wide d) {
    if (word(n) && word(d)) return Rational(static_cast<std::int64_t>(n), static_cast<std::int64_t>(d));
    mpq_class q;
    set_wide(mpq_numref(q.get_mpq_t()), n);
    set_wide(mpq_denref(q.get_mpq_t()), d);
    return Rational::from_gmp(std::move(q));
  }

  // n/d with d nonzero, brought to lowest terms; both within 18 digits.
  static Rational reduce(std::int64_t n, std::int64_t d) {
    if (d < 0) n = -n, d = -d;
    const auto g = static_cast<std::int64_t>(std::gcd(magnitude(n), magnitude(d)));
    return Rational(n / g, d / g);
  }

  static Rational add(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (b == 1 && d == 1) return lowest(Wide{a} + c, 1);
    const std::uint64_t g = std::gcd(static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(d));
    const auto bg = static_cast<std::int64_t>(static_cast<std::uint64_t>(b) / g);
    const auto dg = static_cast<std::int64_t>(static_cast<std::uint64_t>(d) / g);
    // Each product is below 2^126, so the sum cannot overflow.
    const Wide t = Wide{a} * dg + Wide{c} * bg;
    if (t == 0) return Rational();
    const std::uint64_t h = g == 1 ? 1 : std::gcd(static_cast<std::uint64_t>(magnitude(t) % g), g);
    return lowest(t / static_cast<Wide>(h), Wide{bg} * static_cast<std::int64_t>(static_cast<std::uint64_t>(d) / h));
  }

  static Rational mul(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    if (a == 0 || c == 0) return Rational();
    const auto g = static_cast<std::int64_t>(std::gcd(magnitude(a), static_cast<std::uint64_t>(d)));
    const auto h = static_cast<std::int64_t>(std::gcd(magnitude(c), static_cast<std::uint64_t>(b)));
    return lowest(Wide{a / g} * (c / h), Wide{b / h} * (d / g));
  }
};

namespace {

// The GMP way for operands of which one at least is long: the result, or the
// refusal when it leaves the bound.
core::Result<Rational> in_gmp(void (*operation)(mpq_ptr, mpq_srcptr, mpq_srcptr), const Rational& a,
                              const Rational& b) {
  mpq_class out;
  operation(out.get_mpq_t(), a.gmp().get_mpq_t(), b.gmp().get_mpq_t());
  return Rational::bounded(std::move(out));
}

// mpq_get_d truncates, so the rounding is done here: take the quotient with 53
// or 54 significant bits by integer division, then round half to even on the
// dropped bit and the remainder. Within 256 bits no value is subnormal or
// overflows, so ldexp is exact.
double nearest(const mpq_class& value) {
  const int sign = sgn(value);
  if (sign == 0) return 0.0;
  // Parts below 2^53 are exact doubles, and IEEE division rounds their
  // quotient to nearest, ties to even, as the long way below does.
  const mpz_srcptr num = mpq_numref(value.get_mpq_t());
  const mpz_srcptr den = mpq_denref(value.get_mpq_t());
  constexpr mp_limb_t kExact = mp_limb_t{1} << 53;
  if (mpz_size(num) == 1 && mpz_size(den) == 1 && mpz_getlimbn(num, 0) < kExact && mpz_getlimbn(den, 0) < kExact) {
    const double size = static_cast<double>(mpz_getlimbn(num, 0)) / static_cast<double>(mpz_getlimbn(den, 0));
    return sign < 0 ? -size : size;
  }
  mpz_class n = ::abs(value.get_num());
  mpz_class d = value.get_den();
  // n/d lies in [2^(nb-db-1), 2^(nb-db+1)); scaling by 2^-shift puts it in [2^52, 2^54).
  long shift = static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 2)) -
               static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2)) - 53;
  if (shift >= 0)
    d <<= static_cast<mp_bitcnt_t>(shift);
  else
    n <<= static_cast<mp_bitcnt_t>(-shift);
  mpz_class q;
  mpz_class r;
  mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());

  bool round_up = false;
  if (mpz_sizeinbase(q.get_mpz_t(), 2) > 53) {
    const bool half = mpz_odd_p(q.get_mpz_t()) != 0;
    q >>= 1;
    ++shift;
    round_up = half && (r != 0 || mpz_odd_p(q.get_mpz_t()) != 0);
  } else {
    const int against_half = cmp(mpz_class(r << 1), d);
    round_up = against_half > 0 || (against_half == 0 && mpz_odd_p(q.get_mpz_t()) != 0);
  }
  if (round_up) ++q;
  // q <= 2^53, exactly representable.
  const double size = std::ldexp(q.get_d(), static_cast<int>(shift));
  return sign < 0 ? -size : size;
}

// The largest r with r² <= n.
std::uint64_t root_floor(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r > n / r) --r;
  while ((r + 1) <= n / (r + 1)) ++r;
  return r;
}

// The decimal text of a machine word.
template <std::integral Word>
std::string decimal(Word value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

// The decimal text of a long integer; one that fits a machine word after all
// is written without GMP's conversion and its buffer.
std::string decimal(const mpz_class& value) {
  return value.fits_slong_p() ? decimal(value.get_si()) : value.get_str();
}

}  // namespace

Rational Rational::from_gmp(mpq_class value) {
  const mpz_srcptr num = mpq_numref(value.get_mpq_t());
  const mpz_srcptr den = mpq_denref(value.get_mpq_t());
  if (mpz_fits_slong_p(num) && mpz_fits_slong_p(den)) {
    const long n = mpz_get_si(num);
    if (n != LONG_MIN) return Rational(n, mpz_get_si(den));
  }
  Rational out;
  out.big_ = new mpq_class(std::move(value));
  return out;
}

mpq_class* Rational::clone(const mpq_class& value) { return new mpq_class(value); }

void Rational::drop(mpq_class* value) noexcept { delete value; }

Rational Rational::from_integer(long value) {
  if (value == LONG_MIN) return from_gmp(mpq_class(mpz_class(value)));
  return Rational(value, 1);
}

core::Result<Rational> Rational::make(std::string_view numerator, std::string_view denominator) {
  const auto n = short_integer(numerator);
  const auto d = short_integer(denominator);
  if (n && d) {
    if (*d == 0) return refuse(kZeroDenominator);
    return Words::reduce(*n, *d);
  }
  mpq_class q;
  if (auto refused = read_fraction(q, numerator, denominator)) return std::unexpected(std::move(*refused));
  return from_gmp(std::move(q));
}

core::Result<Rational> Rational::parse_decimal(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos && text.size() <= 19) {
    // At most 18 digits in all, so the numerator and 10^k both fit a word.
    std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    if (whole.empty()) whole = "0";
    char joined[24];
    const std::size_t length = whole.copy(joined, sizeof joined);
    const std::size_t total = length + fraction.copy(joined + length, sizeof joined - length);
    if (const auto n = short_integer(std::string_view(joined, total))) {
      std::int64_t d = 1;
      for (std::size_t i = 0; i < fraction.size(); ++i) d *= 10;
      return Words::reduce(*n, d);
    }
  } else if (point == std::string_view::npos) {
    return make(text, "1");
  }
  mpq_class q;
  if (auto refused = read_decimal(q, text)) return std::unexpected(std::move(*refused));
  return from_gmp(std::move(q));
}

core::Result<Rational> Rational::bounded(mpq_class fraction) {
  if (!fits(fraction.get_num()) || !fits(fraction.get_den())) return refuse(kOperationLimit);
  return from_gmp(std::move(fraction));
}

core::Result<Rational> Rational::add(const Rational& rhs) const {
  if (!big_ && !rhs.big_) return Words::add(num_, den_, rhs.num_, rhs.den_);
  return in_gmp(mpq_add, *this, rhs);
}

core::Result<Rational> Rational::sub(const Rational& rhs) const {
  if (!big_ && !rhs.big_) return Words::add(num_, den_, -rhs.num_, rhs.den_);
  return in_gmp(mpq_sub, *this, rhs);
}

core::Result<Rational> Rational::mul(const Rational& rhs) const {
  if (!big_ && !rhs.big_) return Words::mul(num_, den_, rhs.num_, rhs.den_);
  return in_gmp(mpq_mul, *this, rhs);
}

core::Result<Rational> Rational::div(const Rational& rhs) const {
  if (rhs.is_zero()) return refuse(kDivisionByZero);
  if (!big_ && !rhs.big_)
    return rhs.num_ < 0 ? Words::mul(num_, den_, -rhs.den_, -rhs.num_) : Words::mul(num_, den_, rhs.den_, rhs.num_);
  return in_gmp(mpq_div, *this, rhs);
}

Rational Rational::neg() const {
  if (!big_) return Rational(-num_, den_);
  mpq_class out;
  mpq_neg(out.get_mpq_t(), big_->get_mpq_t());
  return from_gmp(std::move(out));
}

Rational Rational::abs() const { return is_negative() ? neg() : *this; }

int Rational::sign() const {
  if (big_) return sgn(*big_);
  return (num_ > 0) - (num_ < 0);
}

mpq_class Rational::gmp() const {
  if (big_) return *big_;
  mpq_class out;
  mpz_set_si(mpq_numref(out.get_mpq_t()), num_);
  mpz_set_si(mpq_denref(out.get_mpq_t()), den_);
  return out;
}

mpz_class Rational::gmp_numerator() const { return big_ ? mpz_class(big_->get_num()) : mpz_class(num_); }

mpz_class Rational::gmp_denominator() const { return big_ ? mpz_class(big_->get_den()) : mpz_class(den_); }

std::string Rational::numerator() const { return big_ ? decimal(big_->get_num()) : decimal(num_); }

std::string Rational::denominator() const { return big_ ? decimal(big_->get_den()) : decimal(den_); }

std::string Rational::display() const {
  if (is_integer()) return numerator();
  return numerator() + "/" + denominator();
}

std::string Rational::latex() const {
  if (is_integer()) return numerator();
  std::string out = is_negative() ? "-" : "";
  const std::string magnitude_text = big_ ? mpz_class(::abs(big_->get_num())).get_str() : decimal(magnitude(num_));
  out.append("\\frac{").append(magnitude_text).append("}{").append(denominator()).append("}");
  return out;
}

std::optional<Rational> Rational::sqrt_exact() const {
  if (is_negative()) return std::nullopt;
  if (!big_) {
    const std::uint64_t s = root_floor(static_cast<std::uint64_t>(num_));
    const std::uint64_t t = root_floor(static_cast<std::uint64_t>(den_));
    if (s * s != static_cast<std::uint64_t>(num_) || t * t != static_cast<std::uint64_t>(den_)) return std::nullopt;
    // Roots of coprime squares are coprime, so s/t is already in lowest terms.
    return Rational(static_cast<std::int64_t>(s), static_cast<std::int64_t>(t));
  }
  const mpz_class& n = big_->get_num();
  const mpz_class& d = big_->get_den();
  const mpz_class s = sqrt(n);
  const mpz_class t = sqrt(d);
  if (s * s != n || t * t != d) return std::nullopt;
  return from_gmp(mpq_class(s, t));
}

double Rational::approximate() const {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  if (!big_ && magnitude(num_) < kExact && static_cast<std::uint64_t>(den_) < kExact)
    return static_cast<double>(num_) / static_cast<double>(den_);
  return nearest(gmp());
}

bool operator==(const Rational& a, const Rational& b) {
  if (!a.big_ && !b.big_) return a.num_ == b.num_ && a.den_ == b.den_;
  if (a.big_ && b.big_) return *a.big_ == *b.big_;
  // The form follows the value, so a long value never equals a short one.
  return false;
}

std::strong_ordering operator<=>(const Rational& a, const Rational& b) {
  if (!a.big_ && !b.big_) return Wide{a.num_} * b.den_ <=> Wide{b.num_} * a.den_;
  return cmp(a.gmp(), b.gmp()) <=> 0;
}

std::ostream& operator<<(std::ostream& out, const Rational& value) { return out << value.display(); }

// ---- JSON form ------------------------------------------------------------

void Rational::json_text(std::string& out) const {
  out.append("{\"numerator\":");
  json::write_string(out, numerator());
  out.append(",\"denominator\":");
  json::write_string(out, denominator());
  out.push_back('}');
}

json::Value Rational::json_value() const {
  json::Value v = json::Value::object();
  auto& members = v.get_ref<json::Value::object_t&>();
  members.emplace("numerator", numerator());
  members.emplace("denominator", denominator());
  return v;
}

json::Status Rational::json_read(const json::Value& value, Rational& into) {
  if (!value.is_object()) return json::wrong_type("the rational object", value);
  const std::string* numerator = nullptr;
  const std::string* denominator = nullptr;
  for (const auto& [key, member] : value.get_ref<const json::Value::object_t&>()) {
    const std::string_view name = key;
    const std::string** slot = name == std::string_view("numerator")     ? &numerator
                               : name == std::string_view("denominator") ? &denominator
                                                                         : nullptr;
    if (slot == nullptr) return json::fail("unknown field \"" + key + "\" in a rational, expected numerator and denominator");
    if (!member.is_string()) return json::wrong_type("a string", member);
    *slot = &member.get_ref<const std::string&>();
  }
  if (numerator == nullptr) return json::fail("missing field \"numerator\" in a rational");
  if (denominator == nullptr) return json::fail("missing field \"denominator\" in a rational");
  // An engine refusal becomes the reader's failure with the message alone.
  into = LUMARO_TRY(make(*numerator, *denominator));
  return {};
}

}  // namespace lumaro::rational
