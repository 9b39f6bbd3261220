/*
 * Builds the divisors of n by multiplying out its prime powers, sorts them and cuts the requested
 * window from the sorted list. The window is read first, so a window that is refused fails the
 * call for any n. Zero, an incomplete factorisation and too large a count each return early,
 * before any divisor is built.
 */
#include "core/integers/divisors.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/factor.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {

// For 12 = 2²·3 the count is 3·2 = 6 and the sorted list is 1, 2, 3, 4, 6, 12; offset 2 with count
// 3 lists 3, 4, 6.
core::Result<json::Value> divisors(const mpz_class& n, const json::Value& arguments, algebra::Budget& budget) {
  const Window listing = LUMARO_TRY(window(arguments));
  if (n == 0) {
    json::Value rows = json::Value::array();
    // Counting i from 1 makes offset 0 start at the divisor 1; offset 10 with count 3 gives 11,
    // 12, 13.
    for (std::uint64_t i = 1; i <= listing.count; ++i) rows.push_back(decimal(LUMARO_TRY(bounded(listing.offset + i))));
    return exact("divisors", {{"input", "0"},
                              {"collection", "infinite"},
                              {"count", nullptr},
                              {"offset", decimal(listing.offset)},
                              {"rows", std::move(rows)},
                              {"windowComplete", false}});
  }

  json::Value factorisation = LUMARO_TRY(factor(n, budget));
  if (factorisation["complete"] != true) {
    return json::Value{{"kind", "divisors"},
                       {"status", "partial"},
                       {"factorisation", std::move(factorisation)},
                       {"rows", json::Value::array()},
                       {"count", nullptr},
                       {"detail", "A complete factorisation is needed to enumerate every divisor."}};
  }
  mpz_class total = 1;
  // A divisor picks a power from 0 to the exponent for each prime, hence the plus one. Knowing the
  // total beforehand keeps the list below within kMaxDivisors.
  for (const json::Value& f : factorisation["factors"]) total *= f["exponent"].get<std::uint64_t>() + 1;
  if (total > kMaxDivisors) {
    return json::Value{{"kind", "divisors"},
                       {"status", "limitExceeded"},
                       {"count", decimal(total)},
                       {"factorisation", std::move(factorisation)},
                       {"rows", json::Value::array()},
                       {"detail", "The complete collection exceeds 4,096 materialized divisors."}};
  }

  // Prime by prime: every divisor found so far times each power of the next
  // prime, then one sort.
  std::vector<mpz_class> found{1};
  for (const json::Value& f : factorisation["factors"]) {
    const mpz_class base(f["base"].get<std::string>());
    const std::uint64_t exponent = f["exponent"].get<std::uint64_t>();
    // The copy is needed because found grows inside the loop: appending could invalidate its
    // iterators, and new products would be multiplied again.
    const std::vector<mpz_class> before = found;
    mpz_class power = 1;
    // Power zero is skipped, as those divisors are already in found.
    for (std::uint64_t k = 1; k <= exponent; ++k) {
      power *= base;
      for (const mpz_class& s : before) {
        LUMARO_CHECK(budget.integer_visit(1));
        found.push_back(LUMARO_TRY(bounded(s * power)));
      }
    }
  }
  // The products arrive out of order, for 12 as 1, 2, 4, 3, 6, 12.
  std::stable_sort(found.begin(), found.end());

  // An offset past the end, even one too large for an unsigned long, becomes the list's size and
  // yields no rows.
  const std::size_t start = listing.offset.fits_ulong_p()
                                ? static_cast<std::size_t>(std::min<unsigned long>(listing.offset.get_ui(), found.size()))
                                : found.size();
  json::Value rows = json::Value::array();
  for (std::size_t i = start; i < found.size() && rows.size() < listing.count; ++i) rows.push_back(decimal(found[i]));
  // True only when the window holds the entire list, so a later window that reaches the end is
  // still false. It is taken before rows is moved away.
  const bool whole = listing.offset == 0 && rows.size() == found.size();
  return exact("divisors", {{"input", decimal(n)},
                            {"collection", "finite"},
                            {"count", decimal(total)},
                            {"offset", decimal(listing.offset)},
                            {"windowComplete", whole},
                            {"rows", std::move(rows)},
                            {"factorisation", std::move(factorisation)}});
}

}  // namespace lumaro::integers
