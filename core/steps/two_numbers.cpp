/*
 * Searches divisor pairs of a·c in rising order, gives them signs that fit the product and stops
 * at the first pair adding up to b. The pairs tried on the way become part of the explanation.
 */
#include "core/steps/two_numbers.hpp"

#include <string>

#include "core/slip_kinds/spell.hpp"

namespace lumaro::steps {

std::optional<TwoNumbers> two_numbers(const Expr& member, const std::array<Rational, 3>& coefficients) {
  const std::optional<std::int64_t> c = int64(coefficients[0]);
  const std::optional<std::int64_t> b = c ? int64(coefficients[1]) : std::nullopt;
  const std::optional<std::int64_t> a = b ? int64(coefficients[2]) : std::nullopt;
  if (!a) return std::nullopt;
  std::int64_t product = 0;
  if (__builtin_mul_overflow(*a, *c, &product)) return std::nullopt;
  // The bound keeps the loop within 100 rounds and makes the negation and sums below free of
  // overflow.
  if (product == 0 || product > 10000 || product < -10000) return std::nullopt;
  const std::int64_t magnitude = product < 0 ? -product : product;
  std::vector<Tried> tried;
  std::optional<std::pair<std::int64_t, std::int64_t>> found;
  for (std::int64_t d = 1; !found; ++d) {
    if (magnitude % d == 0) {
      const std::int64_t q = magnitude / d;
      std::int64_t m = d;
      std::int64_t n = q;
      // A positive product gives both numbers the sign of b. For a negative one the larger divisor
      // takes it: with product -6 and b = -1, the pairs are 1, -6 and then 2, -3, which works.
      if (product > 0) {
        if (*b < 0) m = -d, n = -q;
      } else if (*b >= 0) {
        m = -d;
      } else {
        n = -q;
      }
      const bool works = m + n == *b;
      tried.push_back(Tried{std::to_string(m), std::to_string(n), works});
      if (works) found = std::pair{m, n};
    }
    // Beyond the square root the same pairs would return swapped.
    if (!found && (d + 1) * (d + 1) > magnitude) break;
  }
  if (!found) return std::nullopt;
  if (tried.size() > 4) tried.erase(tried.begin(), tried.end() - 4);
  TwoNumbers out;
  out.links.push_back(link("wanted",
                           {{"member", slips::spell(member, 0)},
                            {"product", std::to_string(product)},
                            {"sum", std::to_string(*b)}},
                           {}, std::nullopt));
  Link pairs = link("pairs", {}, {}, std::nullopt);
  pairs.tried = std::move(tried);
  out.links.push_back(std::move(pairs));
  out.m = found->first;
  out.n = found->second;
  return out;
}

}  // namespace lumaro::steps
