// Exact rationals over GMP, held to 256 bits per part.
//
// Texts are checked for shape and length before any conversion, so reading a
// number never costs more than converting 80 digits. The bound is tested on the
// reduced result with mpz_sizeinbase, never through a fixed-width type.
#include "core/rational.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <utility>

#include "core/json/record.hpp"
#include "core/result.hpp"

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

// Every result is built in place inside the expected that is returned, and each
// such function has exactly one return statement so that g++ elides the copy:
// moving an mpq_class re-initialises the source, and GMP allocates a fresh
// denominator limb for that, which on small operands costs as much as the
// arithmetic itself.

// Replaces a result outside the bound by the refusal.
void admit(core::Result<Rational>& result) {
  const mpq_class& q = result->value();
  if (!fits(q.get_num()) || !fits(q.get_den())) result = refuse(kOperationLimit);
}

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

core::Result<Rational> Rational::make(std::string_view numerator, std::string_view denominator) {
  core::Result<Rational> out(std::in_place);
  if (auto refused = read_fraction(out->value_, numerator, denominator)) out = std::unexpected(std::move(*refused));
  return out;
}

core::Result<Rational> Rational::parse_decimal(std::string_view text) {
  core::Result<Rational> out(std::in_place);
  if (auto refused = read_decimal(out->value_, text)) out = std::unexpected(std::move(*refused));
  return out;
}

core::Result<Rational> Rational::bounded(mpq_class fraction) {
  core::Result<Rational> out(std::in_place);
  if (!fits(fraction.get_num()) || !fits(fraction.get_den()))
    out = refuse(kOperationLimit);
  else
    out->value_.swap(fraction);
  return out;
}

Rational Rational::one() {
  Rational out;
  mpz_set_ui(mpq_numref(out.value_.get_mpq_t()), 1);
  return out;
}

// Sums, differences and products of two integers skip GMP's common-factor step;
// the denominator of a fresh value is already 1.
core::Result<Rational> Rational::add(const Rational& rhs) const {
  core::Result<Rational> out(std::in_place);
  if (is_integer() && rhs.is_integer())
    mpz_add(mpq_numref(out->value_.get_mpq_t()), mpq_numref(value_.get_mpq_t()), mpq_numref(rhs.value_.get_mpq_t()));
  else
    mpq_add(out->value_.get_mpq_t(), value_.get_mpq_t(), rhs.value_.get_mpq_t());
  admit(out);
  return out;
}

core::Result<Rational> Rational::sub(const Rational& rhs) const {
  core::Result<Rational> out(std::in_place);
  if (is_integer() && rhs.is_integer())
    mpz_sub(mpq_numref(out->value_.get_mpq_t()), mpq_numref(value_.get_mpq_t()), mpq_numref(rhs.value_.get_mpq_t()));
  else
    mpq_sub(out->value_.get_mpq_t(), value_.get_mpq_t(), rhs.value_.get_mpq_t());
  admit(out);
  return out;
}

core::Result<Rational> Rational::mul(const Rational& rhs) const {
  core::Result<Rational> out(std::in_place);
  if (is_integer() && rhs.is_integer())
    mpz_mul(mpq_numref(out->value_.get_mpq_t()), mpq_numref(value_.get_mpq_t()), mpq_numref(rhs.value_.get_mpq_t()));
  else
    mpq_mul(out->value_.get_mpq_t(), value_.get_mpq_t(), rhs.value_.get_mpq_t());
  admit(out);
  return out;
}

core::Result<Rational> Rational::div(const Rational& rhs) const {
  core::Result<Rational> out(std::in_place);
  if (sgn(rhs.value_) == 0)
    out = refuse(kDivisionByZero);
  else {
    mpq_div(out->value_.get_mpq_t(), value_.get_mpq_t(), rhs.value_.get_mpq_t());
    admit(out);
  }
  return out;
}

Rational Rational::neg() const {
  Rational out;
  mpq_neg(out.value_.get_mpq_t(), value_.get_mpq_t());
  return out;
}

Rational Rational::abs() const { return is_negative() ? neg() : *this; }

namespace {

// The decimal text of an integer; one that fits a machine word (nearly every
// one met) is written without GMP's conversion and its buffer.
std::string decimal(const mpz_class& value) {
  if (value.fits_slong_p()) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value.get_si());
    return std::string(digits, written.ptr);
  }
  return value.get_str();
}

}  // namespace

std::string Rational::numerator() const { return decimal(value_.get_num()); }

std::string Rational::denominator() const { return decimal(value_.get_den()); }

std::string Rational::display() const {
  if (is_integer()) return numerator();
  return numerator() + "/" + denominator();
}

std::string Rational::latex() const {
  if (is_integer()) return numerator();
  std::string out = is_negative() ? "-" : "";
  const mpz_class magnitude = ::abs(value_.get_num());
  out.append("\\frac{").append(magnitude.get_str()).append("}{").append(denominator()).append("}");
  return out;
}

std::optional<Rational> Rational::sqrt_exact() const {
  if (is_negative()) return std::nullopt;
  const mpz_class& n = value_.get_num();
  const mpz_class& d = value_.get_den();
  const mpz_class s = sqrt(n);
  const mpz_class t = sqrt(d);
  if (s * s != n || t * t != d) return std::nullopt;
  // Roots of coprime squares are coprime, so s/t is already in lowest terms.
  return Rational(mpq_class(s, t));
}

// mpq_get_d truncates, so the rounding is done here: take the quotient with 53
// or 54 significant bits by integer division, then round half to even on the
// dropped bit and the remainder. Within 256 bits no value is subnormal or
// overflows, so ldexp is exact.
double Rational::approximate() const {
  const int sign = sgn(value_);
  if (sign == 0) return 0.0;
  // Parts below 2^53 are exact doubles, and IEEE division rounds their
  // quotient to nearest, ties to even, as the long way below does.
  const mpz_srcptr num = mpq_numref(value_.get_mpq_t());
  const mpz_srcptr den = mpq_denref(value_.get_mpq_t());
  constexpr mp_limb_t kExact = mp_limb_t{1} << 53;
  if (mpz_size(num) == 1 && mpz_size(den) == 1 && mpz_getlimbn(num, 0) < kExact && mpz_getlimbn(den, 0) < kExact) {
    const double magnitude = static_cast<double>(mpz_getlimbn(num, 0)) / static_cast<double>(mpz_getlimbn(den, 0));
    return sign < 0 ? -magnitude : magnitude;
  }
  mpz_class n = ::abs(value_.get_num());
  mpz_class d = value_.get_den();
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
  const double magnitude = std::ldexp(q.get_d(), static_cast<int>(shift));
  return sign < 0 ? -magnitude : magnitude;
}

bool operator==(const Rational& a, const Rational& b) { return a.value_ == b.value_; }

std::strong_ordering operator<=>(const Rational& a, const Rational& b) { return cmp(a.value_, b.value_) <=> 0; }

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
    const std::string** slot = key == "numerator" ? &numerator : key == "denominator" ? &denominator : nullptr;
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
