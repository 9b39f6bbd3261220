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
// Values are immutable once built; the operations answer new ones.
//
// JSON: written as {"denominator":"<decimal>","numerator":"<decimal>"} (that
// order in both forms); read from that object or from a string of number text
// (decimal mark "."); any other JSON value is refused.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // n/1.
  static Number int_(std::int64_t n);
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

  const mpq_class& value() const { return value_; }
  mpz_class numerator() const { return value_.get_num(); }
  mpz_class denominator() const { return value_.get_den(); }
  int sign() const { return sgn(value_); }
  bool is_zero() const { return sign() == 0; }
  // Whether both parts are within `bits`.
  bool within(std::size_t bits) const;

  // The nearest double, ties to even; every bounded value has a finite one.
  double approximate() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Number& into);

  friend bool operator==(const Number& a, const Number& b) { return a.value_ == b.value_; }
  friend bool operator<(const Number& a, const Number& b) { return a.value_ < b.value_; }

 private:
  explicit Number(mpq_class value) : value_(std::move(value)) {}
  mpq_class value_;
};

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Number;
}  // namespace lumaro::data
