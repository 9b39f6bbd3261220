// Exact data numbers: the one numeric value of the data topic.
//
// A Number is a GMP fraction kept in lowest terms with a positive denominator
// (zero is 0/1), so equality is equality of both parts. Two bounds keep the
// integers small: a value read from number text has parts of at most 256 bits
// (the reader in core/data/parsing/number_text.hpp enforces it), and every
// value that arithmetic or the JSON object form produces has parts of at most
// 512 bits, enforced by Number::checked. The bounds are tested on the bit
// length of the GMP integers themselves, never by a fixed-width type.
//
// Values are immutable once built; the operations answer new ones. A value
// whose parts fit in machine words is held in two words; only a longer one
// lives in a GMP fraction.
//
// JSON: written as {"denominator":"<decimal>","numerator":"<decimal>"} (that
// order in both forms); read from that object or from a string of number text
// (decimal mark "."); any other JSON value is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::model {

// The bound on a part of a value produced by arithmetic or read from the JSON
// object form.
inline constexpr std::size_t kArithmeticBits = 512;
// The bound on a part of a value read from number text.
inline constexpr std::size_t kTextBits = 256;

// The position of the highest set bit of |value|; 0 for zero.
std::size_t bit_length(const mpz_class& value);

class Number {
 public:
  // Zero.
  Number() = default;
  Number(const Number& other) : num_(other.num_), den_(other.den_) {
    if (other.big_) big_ = std::make_unique<mpq_class>(*other.big_);
  }
  // A moved-from value is still a valid value (zero, or its old value).
  Number(Number&& other) noexcept = default;
  Number& operator=(const Number& other) {
    if (this != &other) *this = Number(other);
    return *this;
  }
  Number& operator=(Number&& other) noexcept = default;
  ~Number() = default;

  // n/1.
  static Number int_(std::int64_t n);
  // numerator/denominator of machine integers (denominator positive), in
  // lowest terms.
  static Number lowest(std::int64_t numerator, std::int64_t denominator);
  // numerator/denominator already in lowest terms, the denominator positive
  // and neither part the most negative word (the caller's guarantee: readers
  // that reduce by a known factor skip the general division).
  static Number coprime(std::int64_t numerator, std::int64_t denominator) { return reduced(numerator, denominator); }
  // Admits a fraction in lowest terms with a positive denominator when both
  // parts are within 512 bits: "arithmetic_limit" otherwise.
  static core::Result<Number> checked(mpq_class fraction);
  // Brings an arbitrary fraction (denominator non-zero) to lowest terms and
  // admits it through `checked`.
  static core::Result<Number> normalised(mpz_class numerator, mpz_class denominator);

  core::Result<Number> add(const Number& rhs) const;
  core::Result<Number> sub(const Number& rhs) const;
  core::Result<Number> mul(const Number& rhs) const;
  // "undefined" for a zero divisor.
  core::Result<Number> div(const Number& rhs) const;

  // {"approximate": double or null, "exact": Number} or {"approximate": ...,
  // "radicand": Number}.
  json::Value square_root() const;

  // "5", "-7", "0", "-3/4", "22/7".
  std::string text() const;

  // GMP copies of the value and of its parts.
  mpq_class gmp() const;
  mpz_class numerator() const;
  mpz_class denominator() const;
  int sign() const;
  bool is_zero() const { return sign() == 0; }
  // Whether both parts are within `bits`.
  bool within(std::size_t bits) const;

  // Whether the value is held in two machine words, and those words (lowest
  // terms, positive denominator): the fast paths of the data operations work
  // on them directly.
  bool is_short() const { return !big_; }
  std::int64_t short_numerator() const { return num_; }
  std::int64_t short_denominator() const { return den_; }

  // The nearest double, ties to even; every bounded value has a finite one.
  double approximate() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Number& into);

  // Two short values compare in 128-bit words, inline: sorting and binning
  // compare far more often than they compute.
  friend bool operator==(const Number& a, const Number& b) {
    if (!a.big_ && !b.big_) [[likely]]
      return a.num_ == b.num_ && a.den_ == b.den_;
    return a.big_ && b.big_ && equal_big(a, b);  // the form follows the value
  }
  friend bool operator<(const Number& a, const Number& b) {
    if (!a.big_ && !b.big_) [[likely]]
      return static_cast<__int128>(a.num_) * b.den_ < static_cast<__int128>(b.num_) * a.den_;
    return less_big(a, b);
  }

 private:
  static bool equal_big(const Number& a, const Number& b);
  static bool less_big(const Number& a, const Number& b);
  // A value whose short parts are already in lowest terms (den > 0, neither
  // part the most negative word).
  static Number reduced(std::int64_t numerator, std::int64_t denominator) {
    Number number;
    number.num_ = numerator;
    number.den_ = denominator;
    return number;
  }

  // Takes a fraction in lowest terms with a positive denominator into the
  // form its size calls for.
  static Number from_gmp(mpq_class value);

  // The value is num_/den_ (lowest terms, den_ > 0, neither part the most
  // negative word) while big_ is null; otherwise *big_, with a part outside
  // those words, and num_ and den_ kept at 0 and 1. The form follows from the
  // value, so equal values have equal forms. Most data values are short, and
  // this keeps them out of GMP's allocations.
  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
  std::unique_ptr<mpq_class> big_;
};

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Number;
}  // namespace lumaro::data
