// Short data numbers brought over one common denominator, and their order.
//
// Most columns hold values with a few small denominators (whole numbers,
// tenths, halves). Multiplied by the least common multiple of their
// denominators they become machine integers, which order, count and sum
// without a fraction's arithmetic. The bounds keep every figure the
// calculations take from them far inside both machine words and the 512-bit
// limit of data arithmetic: a denominator of at most 2^40, scaled numerators
// of at most 2^50 in magnitude and at most 2^20 values; past them (or for a
// value held in a GMP fraction) there is no scaled form, and the callers take
// their general path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include <gmpxx.h>

#include "core/data/model/number.hpp"

namespace lumaro::data::model {

inline constexpr std::int64_t kScaledDenominator = std::int64_t{1} << 40;
inline constexpr std::int64_t kScaledNumerator = std::int64_t{1} << 50;
inline constexpr std::size_t kScaledCount = std::size_t{1} << 20;

struct Scaled {
  std::int64_t denominator = 1;          // the least common multiple of the denominators
  std::vector<std::int64_t> numerators;  // each value times `denominator`, in the values' order
  std::int64_t low = 0, high = 0;        // the least and the greatest numerator (0 for none)

  // Appends a numerator already over `denominator`.
  [[gnu::always_inline]] void push(std::int64_t a) {
    if (numerators.empty() || a < low) low = a;
    if (numerators.empty() || a > high) high = a;
    numerators.push_back(a);
  }
};

// Builds the scaled form of numbers given one at a time, in one pass: a new
// denominator that the common one does not divide grows it, and the
// numerators so far are multiplied up (the common denominator at least
// doubles each time, so that happens at most 40 times).
class Scaler {
 public:
  explicit Scaler(std::size_t expected) { out_.numerators.reserve(std::min(expected, kScaledCount)); }

  // Adds the next number; false, and from then on for good, once the numbers
  // have no scaled form.
  [[gnu::always_inline]] bool add(const Number& x) {
    if (!good_) return false;
    if (!x.is_short() || out_.numerators.size() >= kScaledCount) return good_ = false;
    const std::int64_t den = x.short_denominator();
    Seen& entry = seen_[den & 15];
    if (entry.denominator != den) {
      if (!admit(den)) return good_ = false;
      seen_[den & 15] = Seen{den, out_.denominator / den};
    }
    const __int128 a = static_cast<__int128>(x.short_numerator()) * seen_[den & 15].factor;
    if (a > kScaledNumerator || a < -kScaledNumerator) return good_ = false;
    out_.push(static_cast<std::int64_t>(a));
    return true;
  }

  // The scaled form of the numbers added, if they have one.
  std::optional<Scaled> finish() && {
    if (!good_) return std::nullopt;
    return std::move(out_);
  }

 private:
  // Makes the common denominator a multiple of `den`.
  bool admit(std::int64_t den) {
    if (den > kScaledDenominator) return false;
    if (out_.denominator % den == 0) return true;
    const std::int64_t grown = out_.denominator / std::gcd(out_.denominator, den) * den;  // both at most 2^40
    if (grown > kScaledDenominator) return false;
    const std::int64_t factor = grown / out_.denominator;
    for (std::int64_t& a : out_.numerators) {
      const __int128 b = static_cast<__int128>(a) * factor;
      if (b > kScaledNumerator || b < -kScaledNumerator) return false;
      a = static_cast<std::int64_t>(b);
    }
    out_.low *= factor;
    out_.high *= factor;
    out_.denominator = grown;
    for (Seen& entry : seen_) entry = Seen{};  // every factor changed
    return true;
  }

  // The denominators met so far with their factors, in a small table by
  // their low bits: a column's few denominators are divided once each.
  struct Seen {
    std::int64_t denominator = 0, factor = 0;
  };
  Seen seen_[16];
  Scaled out_;
  bool good_ = true;
};

// The scaled form of the n numbers number_at(0), ..., number_at(n - 1).
template <class Get>
std::optional<Scaled> scale(std::size_t n, const Get& number_at) {
  if (n > kScaledCount) return std::nullopt;
  Scaler scaler(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!scaler.add(number_at(i))) return std::nullopt;
  return std::move(scaler).finish();
}

// The positions of the numerators in ascending order, equal ones in position
// order: a counting sort when their range is narrow, else a radix sort of
// their offsets from the least.
std::vector<std::uint32_t> stable_order(const Scaled& scaled);
// The same for integers `a` from `low` to `high` whose range fits a word.
std::vector<std::uint32_t> stable_order(std::span<const std::int64_t> a, std::int64_t low, std::int64_t high);

// Exact order keys of short numbers of small denominators, for numbers that
// have no scaled form (fractions of many denominators). With q the greatest
// denominator and M = q^2, two different values differ by at least 1/M, so
// they never share the key floor(x M): equal keys are equal values, and the
// keys' order is the values' order. Sorting and telling values apart then
// takes integers only, without doubles or a fraction's comparison.
struct OrderKeys {
  std::vector<std::int64_t> keys;  // in the numbers' order
  std::int64_t low = 0, high = 0;  // the least and the greatest key (0 for none)
};

// The bounds of order keys: the greatest denominator at most 2^24, every
// numerator times M at most 2^62 in magnitude.
inline constexpr std::int64_t kKeyDenominator = std::int64_t{1} << 24;
inline constexpr std::int64_t kKeyProduct = std::int64_t{1} << 62;
// Integers below this in magnitude are exact doubles.
inline constexpr std::int64_t kExactDouble = std::int64_t{1} << 53;

// The order keys of the n numbers number_at(0), ..., number_at(n - 1), when
// every one is short and within the bounds.
template <class Get>
std::optional<OrderKeys> order_keys(std::size_t n, const Get& number_at) {
  if (n > kScaledCount) return std::nullopt;
  std::int64_t widest_denominator = 1;
  std::uint64_t widest_numerator = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Number& x = number_at(i);
    if (!x.is_short()) return std::nullopt;
    widest_denominator = std::max(widest_denominator, x.short_denominator());
    const std::int64_t p = x.short_numerator();
    widest_numerator = std::max(widest_numerator, p < 0 ? ~static_cast<std::uint64_t>(p) + 1 : static_cast<std::uint64_t>(p));
  }
  if (widest_denominator > kKeyDenominator) return std::nullopt;
  const std::int64_t m = widest_denominator * widest_denominator;
  if (widest_numerator > static_cast<std::uint64_t>(kKeyProduct / m)) return std::nullopt;
  OrderKeys out;
  out.keys.resize(n);
  std::int64_t low = 0, high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Number& x = number_at(i);
    const std::int64_t t = x.short_numerator() * m, q = x.short_denominator();
    std::int64_t k = 0;
    if (t > -kExactDouble && t < kExactDouble) {
      // t and q are exact doubles, so their quotient is rounded once and
      // lies within 1 of t / q: its integer part is within 2 of the floor,
      // which the remainder then finds. A division of doubles costs a
      // fraction of one of words.
      k = static_cast<std::int64_t>(static_cast<double>(t) / static_cast<double>(q));
      std::int64_t r = t - k * q;
      while (r < 0) --k, r += q;
      while (r >= q) ++k, r -= q;
    } else {
      k = t / q;
      if (t % q != 0 && t < 0) --k;  // the floor, not the quotient toward zero
    }
    out.keys[i] = k;
    if (i == 0 || k < low) low = k;
    if (i == 0 || k > high) high = k;
  }
  out.low = low;
  out.high = high;
  return out;
}

// The positions of the numbers of the keys in ascending order of value,
// equal values in position order.
inline std::vector<std::uint32_t> stable_order(const OrderKeys& keys) {
  return stable_order(keys.keys, keys.low, keys.high);
}

// An integer of at most 127 bits as a GMP integer.
mpz_class wide_integer(__int128 value);

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Scaled;
using model::Scaler;
}  // namespace lumaro::data
