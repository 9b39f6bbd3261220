// Exact rationals: the one exact number type of the engine.
//
// A Rational wraps a GMP fraction and keeps three invariants for every value it
// hands out: the denominator is positive, numerator and denominator share no
// factor above 1 (zero is 0/1), and each is at most 256 bits long. Arithmetic
// that would leave that bound is refused with a MathError rather than letting
// numbers grow without limit; only the reduced result is held to the bound, the
// intermediate products of one operation may be longer.
//
// Because the form is normal, equality is equality of numerator and
// denominator. Values are immutable; every operation returns a new one. Other
// engine modules read the wrapped fraction through value() and admit a fraction
// they computed themselves through Rational::bounded.
//
// JSON form: {"numerator": "<decimal>", "denominator": "<decimal>"}, numbers as
// texts so that 256-bit values pass exactly. Reading goes through Rational::make,
// so a value read from JSON holds the same invariants.
#pragma once

#include <compare>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

#include "core/json/json.hpp"
#include "core/math_error.hpp"

namespace lumaro::rational {

// Reads a signed decimal integer: an optional "+" or "-", then ASCII digits only
// (leading zeros allowed), at most 80 bytes in all, magnitude below 2^256.
core::Result<mpz_class> integer(std::string_view text);

class Rational {
 public:
  // Zero. Readers fill default-constructed values.
  Rational() = default;

  // From numerator and denominator texts read by `integer`, brought to lowest
  // terms with the sign on the numerator.
  static core::Result<Rational> make(std::string_view numerator, std::string_view denominator);
  // From a decimal text such as "2.50", "-.5", "3." or "7".
  static core::Result<Rational> parse_decimal(std::string_view text);
  // Admits a fraction already in lowest terms with a positive denominator (what
  // GMP's own arithmetic delivers) when both parts fit in 256 bits.
  static core::Result<Rational> bounded(mpq_class fraction);

  static Rational zero() { return Rational(); }
  static Rational one();

  core::Result<Rational> add(const Rational& rhs) const;
  core::Result<Rational> sub(const Rational& rhs) const;
  core::Result<Rational> mul(const Rational& rhs) const;
  core::Result<Rational> div(const Rational& rhs) const;
  // Cannot leave the bound, so they cannot fail.
  Rational neg() const;
  Rational abs() const;

  bool is_negative() const { return sgn(value_) < 0; }
  bool is_one() const { return value_.get_num() == value_.get_den(); }
  bool is_integer() const { return value_.get_den() == 1; }

  // Decimal texts; the sign, when there is one, is on the numerator.
  std::string numerator() const;
  std::string denominator() const;
  // "7", "-3/4".
  std::string display() const;
  // "7", "\frac{1}{2}", "-\frac{3}{4}": the minus stands before the fraction.
  std::string latex() const;

  // The exact square root when numerator and denominator are both perfect
  // squares; nothing otherwise, or for a negative value.
  std::optional<Rational> sqrt_exact() const;
  // The nearest double, ties to even. Finite, and non-zero for a non-zero value,
  // since every part lies within 256 bits.
  double approximate() const;

  const mpq_class& value() const { return value_; }

  friend bool operator==(const Rational& a, const Rational& b);
  friend std::strong_ordering operator<=>(const Rational& a, const Rational& b);

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Rational& into);

 private:
  explicit Rational(mpq_class value) : value_(std::move(value)) {}

  mpq_class value_;
};

// Streams the display text.
std::ostream& operator<<(std::ostream& out, const Rational& value);

}  // namespace lumaro::rational

namespace lumaro {
using rational::Rational;
}  // namespace lumaro
