/*
 * Counts primitives in two ways: in 64-bit words with 128-bit products when the ceiling fits a
 * word, and otherwise in words that move to GMP once a value outgrows them. Both check the prefix,
 * work out what may follow it and apply the same closed form, so a change to one belongs in the
 * other too. exact_count walks a node and its children for one clamped number; count calls it,
 * turns its failures into diagnostics, then calls itself on the children for their evidence. The
 * loops charge the budget as they go, so a count can end midway.
 */
#include "core/counting/counts.hpp"

#include <algorithm>

#include "core/counting/traversal.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting {

const BigUint& counting_ceiling() {
  static const BigUint ceiling = power_of_two(256);
  return ceiling;
}

BigUint clamp(BigUint value, const BigUint& ceiling) {
  if (value > ceiling) return ceiling;
  return value;
}

namespace {

using Wide = unsigned __int128;
// The GMP calls below take 64-bit values as unsigned long, and a narrower type would cut off their
// upper bits.
static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));

BigUint from_wide(Wide value) {
  // The lowest limb comes first, as the order argument -1 tells mpz_import: 2^64 + 5 becomes the
  // limbs 5 and 1.
  const std::uint64_t limbs[2] = {static_cast<std::uint64_t>(value), static_cast<std::uint64_t>(value >> 64)};
  BigUint out;
  mpz_import(out.get_mpz_t(), 2, -1, sizeof limbs[0], 0, 0, limbs);
  return out;
}

// Positions and types are few (an outcome has at most 128 positions), so the
// scratch of the prefix tests lives on the stack; a larger inventory of types
// falls back to the heap.
constexpr std::size_t kStackItems = 128;

// Room for `n` items: on the stack up to kStackItems, on the heap past it. The
// items are not initialised.
template <class T>
class Scratch {
 public:
  // at_ is declared last so that stack_ and heap_ already exist when it is set; declared before
  // heap_, it would resize a vector not yet constructed.
  explicit Scratch(std::size_t n) : at_(n <= kStackItems ? stack_ : (heap_.resize(n), heap_.data())) {}
  // at_ may point into this object's own stack_, so a copied pointer would still lead to the old
  // object.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  T* data() { return at_; }
  T& operator[](std::size_t i) { return at_[i]; }

 private:
  T stack_[kStackItems];
  std::vector<T> heap_;
  T* at_;
};

// How many of each type the prefix has left, written into `left`.
void types_left(const std::vector<std::uint64_t>& m, std::span<const Index> prefix, std::uint64_t* left) {
  std::copy(m.begin(), m.end(), left);
  // Callers test valid_prefix first; a type taken more often than it occurs would wrap its
  // unsigned count round to a huge number.
  for (const Index i : prefix) --left[i];
}

}  // namespace

// Decides which way a count is done: 2^64 - 1 comes back as a word, while 2^64 gives none. A
// negative ceiling gives none as well.
std::optional<std::uint64_t> word_ceiling(const BigUint& ceiling) {
  if (mpz_sgn(ceiling.get_mpz_t()) < 0 || !mpz_fits_ulong_p(ceiling.get_mpz_t())) return std::nullopt;
  return mpz_get_ui(ceiling.get_mpz_t());
}

bool valid_prefix(const Primitive& p, std::span<const Index> prefix) {
  if (prefix.size() > p.k) return false;
  for (const Index i : prefix)
    if (i >= p.n) return false;
  if (p.multiplicities) {
    const auto& m = *p.multiplicities;
    if (prefix.empty()) return true;
    Scratch<std::uint64_t> used(m.size());
    std::fill(used.data(), used.data() + m.size(), 0);
    for (const Index i : prefix)
      if (++used[i] > m[i]) return false;
    return true;
  }
  // An unordered selection has one accepted spelling, with its indexes rising, so it is not
  // counted twice. Of 0,2 and 2,0 only the first passes, and 1,1 passes only with repetition.
  if (!p.ordered) {
    for (std::size_t j = 1; j < prefix.size(); ++j) {
      if (p.repetition ? prefix[j] < prefix[j - 1] : prefix[j] <= prefix[j - 1]) return false;
    }
  }
  if (p.repetition || prefix.size() < 2) return true;
  if (!p.ordered) return true;  // strictly increasing, tested above
  // Sorting a copy brings equal indexes together: 3,1,3 becomes 1,3,3 and is refused.
  Scratch<Index> sorted(prefix.size());
  std::copy(prefix.begin(), prefix.end(), sorted.data());
  Index* const end = sorted.data() + prefix.size();
  std::sort(sorted.data(), end);
  return std::adjacent_find(sorted.data(), end) == end;
}

// Builds up from the smaller of k and n - k. After step i the value is C(n - j + i, i), so each
// division is exact: C(5, 2) goes 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
core::Result<std::uint64_t> choose_word(std::uint64_t n, std::uint64_t k, std::uint64_t ceiling,
                                        algebra::Budget& budget) {
  if (n < k) return 0;
  const std::uint64_t j = std::min(k, n - k);
  if (j == 0) return 1;
  std::uint64_t value = 1;
  for (std::uint64_t i = 1; i <= j; ++i) {
    LUMARO_CHECK(budget.integer_visit(2));
    // value < 2^64 and the factor < 2^64, so the product fits in 128 bits.
    const Wide next = static_cast<Wide>(value) * (n - j + i) / i;
    // The values never fall from one step to the next, so the first to reach the ceiling settles
    // the answer.
    if (next >= ceiling) return ceiling;
    value = static_cast<std::uint64_t>(next);
  }
  return value;
}

// Follows the steps of choose_word, but finishes in spill if a value passes 64 bits. For C(68, 34)
// the word holds 14226520737620288370 before the last step, which doubles it to
// 28453041475240576740, more than 2^64. When a word is returned, spill is left as it was.
core::Result<std::optional<std::uint64_t>> choose_fitting(std::uint64_t n, std::uint64_t k, const BigUint& ceiling,
                                                          algebra::Budget& budget, BigUint& spill) {
  if (n < k) return std::optional<std::uint64_t>(0);
  const std::uint64_t j = std::min(k, n - k);
  if (j == 0) return std::optional<std::uint64_t>(1);
  const auto small = word_ceiling(ceiling);
  std::uint64_t value = 1;
  std::uint64_t i = 1;
  bool wide = false;
  for (; i <= j; ++i) {
    LUMARO_CHECK(budget.integer_visit(2));
    // value < 2^64 and the factor < 2^64, so the product fits in 128 bits.
    const Wide next = static_cast<Wide>(value) * (n - j + i) / i;
    if (small && next >= *small) return std::optional<std::uint64_t>(*small);
    if (next >> 64) {
      // A ceiling past every word: carry on in GMP from here.
      spill = from_wide(next);
      if (spill >= ceiling) {
        spill = ceiling;
        return std::nullopt;
      }
      wide = true;
      // This factor is already in spill, so the GMP loop must start at the next one.
      ++i;
      break;
    }
    value = static_cast<std::uint64_t>(next);
  }
  if (!wide) return std::optional<std::uint64_t>(value);
  for (; i <= j; ++i) {
    LUMARO_CHECK(budget.integer_visit(2));
    mpz_mul_ui(spill.get_mpz_t(), spill.get_mpz_t(), static_cast<unsigned long>(n - j + i));
    // mpz_divexact_ui is right only when nothing remains, so the multiplication has to come first.
    mpz_divexact_ui(spill.get_mpz_t(), spill.get_mpz_t(), static_cast<unsigned long>(i));
    if (spill >= ceiling) {
      spill = ceiling;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

core::Result<BigUint> choose(std::uint64_t n, std::uint64_t k, const BigUint& ceiling, algebra::Budget& budget) {
  BigUint spill;
  const auto value = LUMARO_TRY(choose_fitting(n, k, ceiling, budget, spill));
  if (value) return big(*value);
  // No word means that the value is in spill, not that the count failed.
  return spill;
}
core::Result<BigUint> mul(BigUint a, const BigUint& b, const BigUint& ceiling, algebra::Budget& budget) {
  LUMARO_CHECK(budget.integer_visit(1));
  a *= b;
  return clamp(std::move(a), ceiling);
}

core::Result<std::uint64_t> primitive_count_word(const Primitive& p, std::span<const Index> prefix,
                                                 std::uint64_t ceiling, algebra::Budget& budget) {
  LUMARO_CHECK(budget.integer_visit(1));
  if (!valid_prefix(p, prefix)) return 0;
  if (p.multiplicities) {
    const auto& m = *p.multiplicities;
    Scratch<std::uint64_t> left(m.size());
    types_left(m, prefix, left.data());
    std::uint64_t value = 1;
    std::uint64_t sum = 0;
    // Places the types one after another, each choosing left[t] of the sum positions filled so
    // far. Multiplicities 2, 1, 1 without a prefix give C(2, 2) * C(3, 1) * C(4, 1) = 1 * 3 * 4 =
    // 12; after the prefix 0 they are 1, 1, 1 and give 6.
    for (std::size_t t = 0; t < m.size(); ++t) {
      sum += left[t];
      const std::uint64_t c = LUMARO_TRY(choose_word(sum, left[t], ceiling, budget));
      LUMARO_CHECK(budget.integer_visit(1));
      const Wide product = static_cast<Wide>(value) * c;
      value = product > ceiling ? ceiling : static_cast<std::uint64_t>(product);
    }
    return value;
  }
  const std::uint64_t a = prefix.size();
  const std::uint64_t r = p.k - a;
  const auto minus = [](std::uint64_t x, std::uint64_t y) { return x > y ? x - y : 0; };
  // m becomes the number of members the next position may take. With n = 5, k = 3 and the
  // unordered prefix 1 it is 5 - 1 - 1 = 3 without repetition, giving C(3, 2) = 3 completions;
  // with repetition it is 4, giving C(5, 2) = 10.
  std::uint64_t m = p.n;
  if (p.ordered && !p.repetition)
    m = minus(p.n, a);
  else if (!p.ordered && a > 0)
    m = minus(minus(p.n, prefix.back()), p.repetition ? 0 : 1);
  // A finished prefix is one outcome even when no member is left, so this test must come before
  // the one on m. A draw of length 0 from an empty pool counts 1.
  if (r == 0) return 1;
  if (m == 0 || (!p.repetition && m < r)) return 0;
  if (!p.ordered) return choose_word(p.repetition ? m + r - 1 : m, r, ceiling, budget);
  std::uint64_t value = 1;
  // Three ordered places from five members give 5 * 4 * 3 = 60, or 125 with repetition. The loop
  // goes through all r factors even at the ceiling, so its charge depends on r alone.
  for (std::uint64_t i = 0; i < r; ++i) {
    LUMARO_CHECK(budget.integer_visit(1));
    const Wide product = static_cast<Wide>(value) * (p.repetition ? m : m - i);
    value = product > ceiling ? ceiling : static_cast<std::uint64_t>(product);
  }
  return value;
}

core::Result<BigUint> primitive_count(const Primitive& p, std::span<const Index> prefix, const BigUint& ceiling,
                                      algebra::Budget& budget) {
  // The word version makes its own opening charge, so the charge below must stay after this return
  // or the visit would be paid twice.
  if (const auto small = word_ceiling(ceiling)) return big(LUMARO_TRY(primitive_count_word(p, prefix, *small, budget)));
  // The ceiling is past every word: values stay in a word while they fit and
  // move to GMP when they outgrow it.
  LUMARO_CHECK(budget.integer_visit(1));
  if (!valid_prefix(p, prefix)) return BigUint(0);
  BigUint spill;
  if (p.multiplicities) {
    const auto& m = *p.multiplicities;
    Scratch<std::uint64_t> left(m.size());
    types_left(m, prefix, left.data());
    std::uint64_t value = 1;
    BigUint wide;
    bool is_wide = false;
    std::uint64_t sum = 0;
    for (std::size_t t = 0; t < m.size(); ++t) {
      sum += left[t];
      const auto c = LUMARO_TRY(choose_fitting(sum, left[t], ceiling, budget, spill));
      LUMARO_CHECK(budget.integer_visit(1));
      if (!is_wide && c) {
        const Wide product = static_cast<Wide>(value) * *c;
        if (!(product >> 64)) {
          value = static_cast<std::uint64_t>(product);
          continue;
        }
        wide = from_wide(product);
        is_wide = true;
      } else {
        // A single choice can outgrow a word while the running value still fits; the value is then
        // lifted into wide before spill multiplies it.
        if (!is_wide) {
          wide = big(value);
          is_wide = true;
        }
        if (c)
          mpz_mul_ui(wide.get_mpz_t(), wide.get_mpz_t(), static_cast<unsigned long>(*c));
        else
          wide *= spill;
      }
      if (wide > ceiling) wide = ceiling;
    }
    if (is_wide) return wide;
    return big(value);
  }
  const std::uint64_t a = prefix.size();
  const std::uint64_t r = p.k - a;
  const auto minus = [](std::uint64_t x, std::uint64_t y) { return x > y ? x - y : 0; };
  std::uint64_t m = p.n;
  if (p.ordered && !p.repetition)
    m = minus(p.n, a);
  else if (!p.ordered && a > 0)
    m = minus(minus(p.n, prefix.back()), p.repetition ? 0 : 1);
  if (r == 0) return BigUint(1);
  if (m == 0 || (!p.repetition && m < r)) return BigUint(0);
  if (!p.ordered) {
    const auto c = LUMARO_TRY(choose_fitting(p.repetition ? m + r - 1 : m, r, ceiling, budget, spill));
    if (c) return big(*c);
    return spill;
  }
  std::uint64_t value = 1;
  std::uint64_t i = 0;
  for (; i < r; ++i) {
    LUMARO_CHECK(budget.integer_visit(1));
    const Wide product = static_cast<Wide>(value) * (p.repetition ? m : m - i);
    if (product >> 64) {
      spill = from_wide(product);
      if (spill > ceiling) spill = ceiling;
      ++i;
      break;
    }
    value = static_cast<std::uint64_t>(product);
  }
  // The word loop can also break on the last factor, and i then equals r as well, so only a
  // nonzero spill shows that the result is in GMP. Two members in 64 ordered places with
  // repetition give 2^64 in this way.
  if (i == r && spill == 0) return big(value);
  for (; i < r; ++i) {
    LUMARO_CHECK(budget.integer_visit(1));
    mpz_mul_ui(spill.get_mpz_t(), spill.get_mpz_t(), static_cast<unsigned long>(p.repetition ? m : m - i));
    if (spill > ceiling) spill = ceiling;
  }
  return spill;
}

std::string_view rule(const Primitive& p) {
  // Multiplicities settle the formula whatever the two flags say, so they are tested first, as in
  // the counting functions.
  if (p.multiplicities) return "multinomial";
  if (p.ordered) return p.repetition ? "power" : "fallingProduct";
  return p.repetition ? "multisetSelection" : "binomial";
}

core::Result<BigUint> exact_count(const Resolved& node, const BigUint& ceiling, algebra::Budget& budget) {
  switch (node.kind) {
    case Resolved::Kind::Primitive: return primitive_count(node.primitive, {}, ceiling, budget);
    case Resolved::Kind::Product: {
      std::vector<BigUint> counts;
      counts.reserve(node.children.size());
      for (const ResolvedChild& child : node.children)
        counts.push_back(LUMARO_TRY(exact_count(child.node, ceiling, budget)));
      BigUint value = 1;
      // The loop cannot stop at the ceiling, since a later part with count 0 still makes the
      // product 0. Without parts the value stays 1.
      for (const BigUint& c : counts) value = LUMARO_TRY(mul(std::move(value), c, ceiling, budget));
      return value;
    }
    case Resolved::Kind::TaggedUnion: {
      BigUint value = 0;
      for (const ResolvedChild& child : node.children)
        value = clamp(value + LUMARO_TRY(exact_count(child.node, ceiling, budget)), ceiling);
      return value;
    }
    case Resolved::Kind::Constrained: {
      const traversal::Scan scan = LUMARO_TRY(traversal::scan(node, 0, false, 0, false, budget));
      // A partial number must not enter a parent's product or sum, where it would pass for exact.
      if (!scan.exhausted)
        return std::unexpected(MathError{"computation_limit", "The filtered space has only a partial count."});
      return big(scan.matched);
    }
  }
  return BigUint(0);
}

json::Value diagnostic(MathError error) {
  // Holds for each code not named below, computation_limit among them.
  std::string_view status = "limitExceeded";
  if (error.code == "canceled")
    status = "canceled";
  else if (error.code == "missing_input")
    status = "missingInput";
  else if (error.code == "incompatible_input" || error.code == "nonnegative_integer_required")
    status = "incompatibleInput";
  return json::Value{{"diagnostic", {{"code", std::string(error.code)}, {"message", std::move(error.message)}}},
                     {"kind", "count"},
                     {"status", std::string(status)}};
}

core::Result<json::Value> count(const Resolved& node, algebra::Budget& budget) {
  // Scanned here and not through exact_count, so that an unfinished scan is reported as partial,
  // with the rank it reached, and not as a diagnostic.
  if (node.kind == Resolved::Kind::Constrained) {
    const traversal::Scan scan = LUMARO_TRY(traversal::scan(node, 0, false, 0, false, budget));
    if (scan.exhausted)
      return json::Value{{"evidence",
                          {{"checkerVersion", 1},
                           {"end", decimal(scan.next)},
                           {"exhausted", true},
                           {"nodeId", node.id},
                           {"rule", "exhaustiveFilter"},
                           {"scanned", std::to_string(scan.scanned)},
                           {"start", "0"}}},
                         {"kind", "count"},
                         {"status", "exact"},
                         {"value", std::to_string(scan.matched)}};
    return json::Value{{"kind", "count"},
                       {"matchedSoFar", std::to_string(scan.matched)},
                       {"nextBaseRank", decimal(scan.next)},
                       {"reason", scan.reason},
                       {"scanned", std::to_string(scan.scanned)},
                       {"status", "partial"}};
  }
  auto counted = exact_count(node, counting_ceiling(), budget);
  if (!counted) return diagnostic(std::move(counted).error());
  // The count is clamped, so one equal to the ceiling may stand for a larger number. The largest
  // value reported is 2^256 - 1.
  if (*counted >= counting_ceiling())
    return diagnostic(MathError{"computation_limit", "The exact cardinality exceeds 256 bits."});
  json::Value evidence = {{"checkerVersion", 1}, {"nodeId", node.id}};
  if (node.kind == Resolved::Kind::Primitive) {
    const Primitive& p = node.primitive;
    json::Value inventory = nullptr;
    if (p.multiplicities) {
      inventory = json::Value::array();
      for (const std::uint64_t m : *p.multiplicities) inventory.push_back(m);
    }
    evidence["rule"] = std::string(rule(p));
    evidence["conditions"] = json::Value{{"inventory", std::move(inventory)},
                                         {"k", std::to_string(p.k)},
                                         {"n", std::to_string(p.n)},
                                         {"order", p.ordered ? "ordered" : "unordered"},
                                         {"repetition", p.repetition ? "allowed" : "forbidden"}};
  } else {
    evidence["rule"] = node.kind == Resolved::Kind::Product ? "independentProduct" : "taggedSum";
    json::Value children = json::Value::array();
    for (const ResolvedChild& child : node.children) {
      // Each child is counted again for its own record and charges the budget again: a leaf under
      // two nested products is counted three times. A child's record may be a diagnostic for
      // reaching the ceiling while its product is exactly 0 through another part.
      json::Value record = LUMARO_TRY(count(child.node, budget));
      children.push_back(json::Value{{"count", std::move(record)}, {"id", child.id}});
    }
    evidence["children"] = std::move(children);
  }
  return json::Value{{"evidence", std::move(evidence)}, {"kind", "count"}, {"status", "exact"}, {"value", decimal(*counted)}};
}

}  // namespace lumaro::counting
