// The order of numbers by their nearest doubles, which sorting takes first:
// rounding never reverses an order, so values with different doubles are
// already in their exact order, and only runs of equal doubles are compared
// exactly afterwards.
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

}  // namespace lumaro::data::model
