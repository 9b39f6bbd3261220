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
// engine modules take a GMP copy of the fraction through gmp() (or of one part
// through gmp_numerator() and gmp_denominator()) and admit a fraction they
// computed themselves through Rational::bounded.
//
// Nearly every number a learner meets has both parts within a machine word, so
// such a value is held in two words and its arithmetic runs on 64- and 128-bit
// integers; only a value with a longer part lives in a GMP fraction. The form
// is chosen by the value alone (machine words whenever both parts fit), so
// equal values always have equal forms. Copying, moving and building a small
// value allocate nothing.
//
// JSON form: {"numerator": "<decimal>", "denominator": "<decimal>"}, numbers as
// texts so that 256-bit values pass exactly. Reading goes through Rational::make,
// so a value read from JSON holds the same invariants.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

#include "core/json/json.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::rational {

// Reads a signed decimal integer: an optional "+" or "-", then ASCII digits only
// (leading zeros allowed), at most 80 bytes in all, magnitude below 2^256.
core::Result<mpz_class> integer(std::string_view text);

class Rational {
 public:
  // Zero. Readers fill default-constructed values.
  Rational() = default;
  Rational(const Rational& other) : num_(other.num_), den_(other.den_) {
    if (other.big_) big_ = clone(*other.big_);
  }
  // A moved-from long value is left as zero.
  Rational(Rational&& other) noexcept : num_(other.num_), den_(other.den_), big_(other.big_) { other.big_ = nullptr; }
  Rational& operator=(const Rational& other) {
    if (this != &other) *this = Rational(other);
    return *this;
  }
  Rational& operator=(Rational&& other) noexcept {
    if (this != &other) {
      if (big_) drop(big_);
      num_ = other.num_;
      den_ = other.den_;
      big_ = other.big_;
      other.big_ = nullptr;
    }
    return *this;
  }
  ~Rational() {
    if (big_) drop(big_);
  }

  // An integer. Every long fits except the most negative one, which is held
  // in the long form like any other value outside the machine words.
  static Rational from_integer(long value);

  // From numerator and denominator texts read by `integer`, brought to lowest
  // terms with the sign on the numerator.
  static core::Result<Rational> make(std::string_view numerator, std::string_view denominator);
  // From a decimal text such as "2.50", "-.5", "3." or "7".
  static core::Result<Rational> parse_decimal(std::string_view text);
  // Admits a fraction already in lowest terms with a positive denominator (what
  // GMP's own arithmetic delivers) when both parts fit in 256 bits.
  static core::Result<Rational> bounded(mpq_class fraction);

  static Rational zero() { return Rational(); }
  static Rational one() { return from_integer(1); }

  core::Result<Rational> add(const Rational& rhs) const;
  core::Result<Rational> sub(const Rational& rhs) const;
  core::Result<Rational> mul(const Rational& rhs) const;
  core::Result<Rational> div(const Rational& rhs) const;
  // Cannot leave the bound, so they cannot fail.
  Rational neg() const;
  Rational abs() const;

  // -1, 0 or 1.
  int sign() const;
  bool is_zero() const { return !big_ && num_ == 0; }
  bool is_negative() const { return sign() < 0; }
  bool is_one() const { return !big_ && num_ == 1 && den_ == 1; }
  bool is_integer() const { return big_ ? big_->get_den() == 1 : den_ == 1; }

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

  // GMP copies of the value and of its parts, for work the engine does in GMP.
  mpq_class gmp() const;
  mpz_class gmp_numerator() const;
  mpz_class gmp_denominator() const;

  friend bool operator==(const Rational& a, const Rational& b);
  friend std::strong_ordering operator<=>(const Rational& a, const Rational& b);

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Rational& into);

 private:
  Rational(std::int64_t num, std::int64_t den) : num_(num), den_(den) {}
  // Takes a fraction in lowest terms with a positive denominator into the
  // form its size calls for.
  static Rational from_gmp(mpq_class value);
  // Out of line, so that the common short value's copy and destruction stay small.
  static mpq_class* clone(const mpq_class& value);
  static void drop(mpq_class* value) noexcept;
  // The word arithmetic, with its 128-bit intermediates.
  friend struct Words;

  // The value is num_/den_ (lowest terms, den_ > 0, neither part the most
  // negative word) while big_ is null; otherwise *big_ (owned), with a part
  // outside those words, and num_ and den_ kept at 0 and 1.
  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
  mpq_class* big_ = nullptr;
};

// Streams the display text.
std::ostream& operator<<(std::ostream& out, const Rational& value);

}  // namespace lumaro::rational

namespace lumaro {
using rational::Rational;
}  // namespace lumaro
