// Exact data numbers: arithmetic under the 512-bit bound, the square-root
// record, the text form and the two JSON forms.
#include "core/data/model/number.hpp"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "core/data/parsing/number_text.hpp"

namespace lumaro::data::model {
namespace {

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

void write_digits(std::string& out, const mpz_class& value) {
  out.push_back('"');
  out.append(value.get_str());
  out.push_back('"');
}

}  // namespace

std::size_t bit_length(const mpz_class& value) {
  return sgn(value) == 0 ? 0 : mpz_sizeinbase(value.get_mpz_t(), 2);
}

Number Number::int_(std::int64_t n) {
  static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
  const std::uint64_t magnitude = n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  mpz_class value(static_cast<unsigned long>(magnitude));
  if (n < 0) value = -value;
  return Number(mpq_class(value));
}

bool Number::within(std::size_t bits) const {
  return bit_length(value_.get_num()) <= bits && bit_length(value_.get_den()) <= bits;
}

core::Result<Number> Number::checked(mpq_class fraction) {
  Number number(std::move(fraction));
  if (!number.within(kArithmeticBits))
    return std::unexpected(MathError{kArithmeticLimit, "Data arithmetic exceeds 512 bits."});
  return number;
}

core::Result<Number> Number::normalised(mpz_class numerator, mpz_class denominator) {
  mpq_class fraction(std::move(numerator), std::move(denominator));
  fraction.canonicalize();
  return checked(std::move(fraction));
}

core::Result<Number> Number::add(const Number& rhs) const { return checked(value_ + rhs.value_); }
core::Result<Number> Number::sub(const Number& rhs) const { return checked(value_ - rhs.value_); }
core::Result<Number> Number::mul(const Number& rhs) const { return checked(value_ * rhs.value_); }

core::Result<Number> Number::div(const Number& rhs) const {
  if (rhs.is_zero()) return std::unexpected(MathError{kUndefined, "Division by zero."});
  return checked(value_ / rhs.value_);
}

double Number::approximate() const {
  const mpz_class& num = value_.get_num();
  const mpz_class& den = value_.get_den();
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
  const std::size_t shift = bit_length(q) - 53;
  const unsigned long low = mpz_fdiv_ui(q.get_mpz_t(), 1UL << shift);
  mpz_fdiv_q_2exp(q.get_mpz_t(), q.get_mpz_t(), shift);
  unsigned long mantissa = q.get_ui();
  const unsigned long half = 1UL << (shift - 1);
  if (low > half || (low == half && (sticky || (mantissa & 1U) != 0))) ++mantissa;
  const double magnitude = std::ldexp(static_cast<double>(mantissa), static_cast<int>(static_cast<long>(shift) - k));
  return sgn(num) < 0 ? -magnitude : magnitude;
}

json::Value Number::square_root() const {
  json::Value record = json::Value::object();
  mpz_class num_root, den_root;
  const mpz_class magnitude = abs(value_.get_num());
  mpz_sqrt(num_root.get_mpz_t(), magnitude.get_mpz_t());
  mpz_sqrt(den_root.get_mpz_t(), value_.get_den_mpz_t());
  const bool exact = sign() >= 0 && num_root * num_root == magnitude && den_root * den_root == value_.get_den();
  if (exact) {
    // Roots of coprime squares are coprime: the fraction is already normal.
    record["exact"] = Number(mpq_class(num_root, den_root)).json_value();
  } else {
    record["radicand"] = json_value();
  }
  const double root = std::sqrt(approximate());
  record["approximate"] = std::isfinite(root) ? json::Value(root) : json::Value(nullptr);
  return record;
}

std::string Number::text() const {
  std::string out = value_.get_num().get_str();
  if (value_.get_den() != 1) {
    out.push_back('/');
    out.append(value_.get_den().get_str());
  }
  return out;
}

void Number::json_text(std::string& out) const {
  out.append("{\"denominator\":");
  write_digits(out, value_.get_den());
  out.append(",\"numerator\":");
  write_digits(out, value_.get_num());
  out.push_back('}');
}

json::Value Number::json_value() const {
  json::Value v = json::Value::object();
  auto& members = v.get_ref<json::Value::object_t&>();
  members.emplace("denominator", value_.get_den().get_str());
  members.emplace("numerator", value_.get_num().get_str());
  return v;
}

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
  if (!denominator || sgn(*denominator) <= 0) return json::fail("Invalid positive denominator");
  auto number = normalised(std::move(*numerator), std::move(*denominator));
  if (!number) return json::fail(number.error().message);
  into = std::move(*number);
  return {};
}

}  // namespace lumaro::data::model
