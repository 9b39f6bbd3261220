// The two-numbers search of a learner factorising a·x² + b·x + c by hand: two
// whole numbers whose product is a·c and whose sum is b, found by trying the
// divisors of a·c from the smallest. It is written as two links: "wanted"
// (the member, the product and the sum) and "pairs" (the last four pairs
// tried, the pair found last).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/numbers/rational.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::steps {

struct TwoNumbers {
  std::vector<Link> links;
  std::int64_t m = 0;
  std::int64_t n = 0;
};

// `coefficients` are c0, c1, c2 (constant first). None unless all three are
// whole numbers of 64 bits with 0 < |a·c| <= 10000 and some divisor pair adds
// up to b.
std::optional<TwoNumbers> two_numbers(const Expr& member, const std::array<Rational, 3>& coefficients);

}  // namespace lumaro::steps
