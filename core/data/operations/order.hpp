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

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include <gmpxx.h>

#include "core/data/model/number.hpp"

namespace lumaro::data::operations {

inline constexpr std::int64_t kScaledDenominator = std::int64_t{1} << 40;
inline constexpr std::int64_t kScaledNumerator = std::int64_t{1} << 50;
inline constexpr std::size_t kScaledCount = std::size_t{1} << 20;

struct Scaled {
  std::int64_t denominator = 1;          // the least common multiple of the denominators
  std::vector<std::int64_t> numerators;  // each value times `denominator`, in the values' order
  std::int64_t low = 0, high = 0;        // the least and the greatest numerator (0 for none)
};

// The scaled form of the n numbers number_at(0), ..., number_at(n - 1).
template <class Get>
std::optional<Scaled> scale(std::size_t n, const Get& number_at) {
  if (n > kScaledCount) return std::nullopt;
  Scaled out;
  // The denominators met so far, each with its factor, in a small table by
  // their low bits: a column's few denominators are divided once each.
  struct Seen {
    std::int64_t denominator = 0, factor = 0;
  };
  Seen seen[16];
  for (std::size_t i = 0; i < n; ++i) {
    const Number& x = number_at(i);
    if (!x.is_short()) return std::nullopt;
    const std::int64_t den = x.short_denominator();
    Seen& entry = seen[den & 15];
    if (entry.denominator == den) continue;
    entry.denominator = den;
    if (den > kScaledDenominator) return std::nullopt;
    if (out.denominator % den == 0) continue;
    out.denominator = out.denominator / std::gcd(out.denominator, den) * den;  // both at most 2^40
    if (out.denominator > kScaledDenominator) return std::nullopt;
  }
  for (Seen& entry : seen) entry = Seen{};
  out.numerators.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Number& x = number_at(i);
    const std::int64_t den = x.short_denominator();
    Seen& entry = seen[den & 15];
    if (entry.denominator != den) entry = Seen{den, out.denominator / den};
    const __int128 a = static_cast<__int128>(x.short_numerator()) * entry.factor;
    if (a > kScaledNumerator || a < -kScaledNumerator) return std::nullopt;
    const auto scaled = static_cast<std::int64_t>(a);
    out.numerators[i] = scaled;
    if (i == 0 || scaled < out.low) out.low = scaled;
    if (i == 0 || scaled > out.high) out.high = scaled;
  }
  return out;
}

// The positions of the numerators in ascending order, equal ones in position
// order: a counting sort when their range is narrow, else a stable sort.
std::vector<std::uint32_t> stable_order(const Scaled& scaled);

// An integer of at most 127 bits as a GMP integer.
mpz_class wide_integer(__int128 value);

}  // namespace lumaro::data::operations
