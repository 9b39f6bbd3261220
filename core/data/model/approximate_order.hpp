// The order of numbers by their nearest doubles, which sorting takes first:
// rounding never reverses an order, so values with different doubles are
// already in their exact order, and only runs of equal doubles are compared
// exactly afterwards; and the same stable radix sort on words.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumaro::data::model {

// The positions 0 .. n - 1 of `doubles` (finite, n below 2^32) in ascending
// order of their values, equal values (0 and -0 among them) in position
// order. A radix sort on the doubles' bits, taken in a form whose unsigned
// order is their order, eleven bits a pass, skipping the digits every value
// shares: no comparison and no branch per value.
std::vector<std::uint32_t> approximate_order(std::span<const double> doubles);

// The positions 0 .. n - 1 of `keys` (n below 2^32) in ascending order of the
// keys, equal keys in position order: the same radix sort on the keys
// themselves, which skips the digits every key shares (keys of a narrow range
// take one or two passes).
std::vector<std::uint32_t> radix_order(std::span<const std::uint64_t> keys);

}  // namespace lumaro::data::model
