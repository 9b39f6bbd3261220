// The counting sort of scaled numerators and the conversion of wide integers.
#include "core/data/model/scaled.hpp"

#include <algorithm>
#include <bit>

namespace lumaro::data::model {

std::vector<std::uint32_t> stable_order(const Scaled& scaled) {
  const std::vector<std::int64_t>& a = scaled.numerators;
  const std::size_t n = a.size();
  std::vector<std::uint32_t> order(n);
  if (n == 0) return order;
  // Both bounds are within 2^50, so the range fits a word. A counting sort
  // costs the range and n; up to a range of a few times n plus what a small
  // table of counts costs, that is less than any comparison sort.
  const auto range = static_cast<std::uint64_t>(scaled.high - scaled.low) + 1;
  if (range <= 4 * static_cast<std::uint64_t>(n) + 65536) {
    std::vector<std::uint32_t> start(range + 1, 0);
    for (const std::int64_t x : a) ++start[static_cast<std::size_t>(x - scaled.low) + 1];
    for (std::size_t i = 1; i <= range; ++i) start[i] += start[i - 1];
    for (std::size_t i = 0; i < n; ++i) order[start[static_cast<std::size_t>(a[i] - scaled.low)]++] = static_cast<std::uint32_t>(i);
    return order;
  }
  // Otherwise each numerator's offset from the least and its position share
  // one word when they fit it: distinct keys, whose plain order is the stable
  // order, sorted without reading the numerators again.
  const unsigned position_bits = static_cast<unsigned>(std::bit_width(n - 1));
  if (static_cast<unsigned>(std::bit_width(range - 1)) + position_bits <= 64) {
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i)
      keys[i] = static_cast<std::uint64_t>(a[i] - scaled.low) << position_bits | static_cast<std::uint64_t>(i);
    std::sort(keys.begin(), keys.end());
    const std::uint64_t mask = position_bits == 0 ? 0 : (std::uint64_t{1} << position_bits) - 1;
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keys[i] & mask);
    return order;
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return a[x] < a[y]; });
  return order;
}

mpz_class wide_integer(__int128 value) {
  const bool negative = value < 0;
  const unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
  mpz_class out(static_cast<unsigned long>(magnitude >> 64));
  out <<= 64;
  out += static_cast<unsigned long>(magnitude);
  if (negative) out = -out;
  return out;
}

}  // namespace lumaro::data::model
