// The stable order of scaled numerators and the conversion of wide integers.
#include "core/data/model/scaled.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/data/model/approximate_order.hpp"

namespace lumaro::data::model {

std::vector<std::uint32_t> stable_order(const Scaled& scaled) {
  return stable_order(scaled.numerators, scaled.low, scaled.high);
}

std::vector<std::uint32_t> stable_order(std::span<const std::int64_t> a, std::int64_t low, std::int64_t high) {
  const std::size_t n = a.size();
  if (n == 0) return {};
  // A counting sort costs the range and n; up to a range of a few times n
  // plus what a small table of counts costs, that is less than any other.
  const auto range = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
  if (range <= 4 * static_cast<std::uint64_t>(n) + 65536) {
    std::vector<std::uint32_t> order(n);
    std::vector<std::uint32_t> start(range + 1, 0);
    for (const std::int64_t x : a) ++start[static_cast<std::size_t>(x - low) + 1];
    for (std::size_t i = 1; i <= range; ++i) start[i] += start[i - 1];
    for (std::size_t i = 0; i < n; ++i) order[start[static_cast<std::size_t>(a[i] - low)]++] = static_cast<std::uint32_t>(i);
    return order;
  }
  // Otherwise the offsets from the least, a radix sort's keys: it takes only
  // the digits the range spans.
  std::vector<std::uint64_t> offsets(n);
  for (std::size_t i = 0; i < n; ++i) offsets[i] = static_cast<std::uint64_t>(a[i]) - static_cast<std::uint64_t>(low);
  return radix_order(offsets);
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
