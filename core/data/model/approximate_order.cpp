// The radix sort of doubles by their bits.
#include "core/data/model/approximate_order.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumaro::data::model {
namespace {

// The bits of a double as an unsigned word of the same order: negative values
// have every bit flipped, the others only the sign bit. Zero of either sign
// becomes the key of +0.
std::uint64_t order_key(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Eleven bits a pass: six passes cover a word, and the table of counts of a
// pass stays within the first level of cache.
constexpr unsigned kRadixBits = 11;
constexpr unsigned kRadixPasses = (64 + kRadixBits - 1) / kRadixBits;
constexpr std::size_t kRadixDigits = std::size_t{1} << kRadixBits;

std::size_t radix_digit(std::uint64_t key, unsigned pass) {
  return static_cast<std::size_t>(key >> (kRadixBits * pass)) & (kRadixDigits - 1);
}

struct Item {
  std::uint64_t key;
  std::uint32_t position;
};

// Sorts the items by key, stably; the items' positions start in ascending
// order. `bits` is the OR of the keys: the digits above its highest bit are
// zero in every key and are not counted.
std::vector<std::uint32_t> ordered(std::vector<Item>& items, std::uint64_t bits) {
  const std::size_t n = items.size();
  if (n < 256) {
    // Few values sort faster by comparison; the position breaks ties.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.key < b.key || (a.key == b.key && a.position < b.position);
    });
  } else {
    std::vector<Item> spare(n);
    const unsigned passes = (static_cast<unsigned>(std::bit_width(bits)) + kRadixBits - 1) / kRadixBits;
    std::vector<std::array<std::uint32_t, kRadixDigits>> counts(passes);
    for (auto& c : counts) c.fill(0);
    for (const Item& item : items)
      for (unsigned pass = 0; pass < passes; ++pass) ++counts[pass][radix_digit(item.key, pass)];
    // Each pass is stable, so after the last one equal keys keep the order
    // of their positions and the keys are in order digit by digit.
    for (unsigned pass = 0; pass < passes; ++pass) {
      std::array<std::uint32_t, kRadixDigits>& c = counts[pass];
      if (c[radix_digit(items[0].key, pass)] == n) continue;
      std::uint32_t start = 0;
      for (std::uint32_t& bucket : c) {
        const std::uint32_t here = bucket;
        bucket = start;
        start += here;
      }
      for (const Item& item : items) spare[c[radix_digit(item.key, pass)]++] = item;
      items.swap(spare);
    }
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = items[i].position;
  return order;
}

}  // namespace

std::vector<std::uint32_t> approximate_order(std::span<const double> doubles) {
  std::vector<Item> items(doubles.size());
  for (std::size_t i = 0; i < doubles.size(); ++i) items[i] = Item{order_key(doubles[i]), static_cast<std::uint32_t>(i)};
  return ordered(items, ~std::uint64_t{0});
}

std::vector<std::uint32_t> radix_order(std::span<const std::uint64_t> keys) {
  std::vector<Item> items(keys.size());
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    items[i] = Item{keys[i], static_cast<std::uint32_t>(i)};
    bits |= keys[i];
  }
  return ordered(items, bits);
}

}  // namespace lumaro::data::model
