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

bool valid_prefix(const Primitive& p, std::span<const Index> prefix) {
  if (prefix.size() > p.k) return false;
  for (const Index i : prefix)
    if (i >= p.n) return false;
  if (p.multiplicities) {
    const auto& m = *p.multiplicities;
    std::vector<std::uint64_t> used(m.size(), 0);
    for (const Index i : prefix)
      if (++used[i] > m[i]) return false;
    return true;
  }
  if (!p.ordered) {
    for (std::size_t j = 1; j < prefix.size(); ++j) {
      if (p.repetition ? prefix[j] < prefix[j - 1] : prefix[j] <= prefix[j - 1]) return false;
    }
  }
  if (p.repetition) return true;
  std::vector<Index> sorted(prefix.begin(), prefix.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

core::Result<BigUint> choose(std::uint64_t n, std::uint64_t k, const BigUint& ceiling, algebra::Budget& budget) {
  if (n < k) return BigUint(0);
  const std::uint64_t j = std::min(k, n - k);
  if (j == 0) return BigUint(1);
  BigUint value = 1;
  for (std::uint64_t i = 1; i <= j; ++i) {
    LUMARO_CHECK(budget.integer_visit(2));
    // Machine-word factors go straight to GMP, without a temporary integer.
    static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
    mpz_mul_ui(value.get_mpz_t(), value.get_mpz_t(), static_cast<unsigned long>(n - j + i));
    mpz_divexact_ui(value.get_mpz_t(), value.get_mpz_t(), static_cast<unsigned long>(i));
    if (value >= ceiling) return ceiling;
  }
  return value;
}

core::Result<BigUint> mul(BigUint a, const BigUint& b, const BigUint& ceiling, algebra::Budget& budget) {
  LUMARO_CHECK(budget.integer_visit(1));
  a *= b;
  return clamp(std::move(a), ceiling);
}

core::Result<BigUint> primitive_count(const Primitive& p, std::span<const Index> prefix, const BigUint& ceiling,
                                      algebra::Budget& budget) {
  LUMARO_CHECK(budget.integer_visit(1));
  if (!valid_prefix(p, prefix)) return BigUint(0);
  if (p.multiplicities) {
    std::vector<std::uint64_t> left = *p.multiplicities;
    for (const Index i : prefix) --left[i];
    BigUint value = 1;
    std::uint64_t sum = 0;
    for (const std::uint64_t r : left) {
      sum += r;
      BigUint c = LUMARO_TRY(choose(sum, r, ceiling, budget));
      value = LUMARO_TRY(mul(std::move(value), c, ceiling, budget));
    }
    return value;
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
  if (!p.ordered) return choose(p.repetition ? m + r - 1 : m, r, ceiling, budget);
  BigUint value = 1;
  for (std::uint64_t i = 0; i < r; ++i) {
    LUMARO_CHECK(budget.integer_visit(1));
    mpz_mul_ui(value.get_mpz_t(), value.get_mpz_t(), static_cast<unsigned long>(p.repetition ? m : m - i));
    if (value > ceiling) value = ceiling;
  }
  return value;
}

std::string_view rule(const Primitive& p) {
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
      if (!scan.exhausted)
        return std::unexpected(MathError{"computation_limit", "The filtered space has only a partial count."});
      return big(scan.matched);
    }
  }
  return BigUint(0);
}

json::Value diagnostic(MathError error) {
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
      json::Value record = LUMARO_TRY(count(child.node, budget));
      children.push_back(json::Value{{"count", std::move(record)}, {"id", child.id}});
    }
    evidence["children"] = std::move(children);
  }
  return json::Value{{"evidence", std::move(evidence)}, {"kind", "count"}, {"status", "exact"}, {"value", decimal(*counted)}};
}

}  // namespace lumaro::counting
