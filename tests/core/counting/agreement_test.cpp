// The engine's counts, ranks and membership against independent answers:
// brute-force enumeration of small generated primitives, and SymPy's counts of
// large ones (recorded once into sympy_counts.inc by sympy_counts.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::agreement_tests {
namespace {

// One recorded row. The multiplicities are comma-separated decimal text for split(); for a
// multinomial, primitive() replaces k with their sum.
struct SympyCase {
  const char* kind;
  std::uint64_t n;
  std::uint64_t k;
  const char* multiplicities;
  const char* count;  // empty: 2^256 or more
};

const SympyCase kSympy[] = {
#include "tests/core/counting/sympy_counts.inc"
};

// Members "m0" ... of pool "p", or types "t0" ... of an arrangement.
Primitive primitive(std::string_view kind, std::uint64_t n, std::uint64_t k, std::vector<std::uint64_t> multiplicities) {
  // The two flags are order and repetition: power has both, fallingProduct only order,
  // multisetSelection only repetition, binomial neither. A multinomial is an ordered draw with
  // repetition that its multiplicities then restrict.
  Primitive p = testing::drawn(n, k, kind == "power" || kind == "fallingProduct" || kind == "multinomial",
                               kind == "power" || kind == "multisetSelection" || kind == "multinomial");
  if (kind == "multinomial") {
    // Each position holds one type, so the length must equal the sum of the multiplicities. With
    // {2, 1} k becomes 3, and the arrangements are 0 0 1, 0 1 0 and 1 0 0.
    p.k = 0;
    for (std::size_t t = 0; t < multiplicities.size(); ++t) {
      p.members.push_back(json::Value{{"typeId", "t" + std::to_string(t)}});
      p.k += multiplicities[t];
    }
    p.multiplicities = std::move(multiplicities);
  } else {
    p.pool = "p";
  }
  return p;
}

// Empty text gives an empty list. For the last number find() returns npos, so substr takes the
// whole rest and the text is then emptied to end the loop.
std::vector<std::uint64_t> split(std::string_view text) {
  std::vector<std::uint64_t> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    out.push_back(std::stoull(std::string(text.substr(0, comma))));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return out;
}

// The rank of an outcome, by adding the completions of every smaller member at
// every position (a fresh budget for each count: this is the test's own work).
BigUint rank_of(const Primitive& p, const Outcome& outcome) {
  BigUint rank = 0;
  Outcome prefix;
  for (const Index chosen : outcome) {
    // For ordered pairs without repetition from three members, the outcome (1, 2) has two
    // completions below it at the first position, (0, _), and one at the second, (1, 0), so its
    // rank is 3. The prefix (1, 1) is also asked for and must count 0, so the sum relies on
    // impossible prefixes having no completions.
    for (Index x = 0; x < chosen; ++x) {
      prefix.push_back(x);
      algebra::Budget budget = testing::budget();
      rank += *primitive_count(p, prefix, counting_ceiling(), budget);
      prefix.pop_back();
    }
    prefix.push_back(chosen);
  }
  return rank;
}

TEST(CountingAgreement, SympyCountsAndRoundTripsOfLargePrimitives) {
  // Keeps the test from passing on an empty or badly shortened table.
  ASSERT_GE(std::size(kSympy), 100u);
  for (const SympyCase& c : kSympy) {
    const Primitive p = primitive(c.kind, c.n, c.k, split(c.multiplicities));
    const std::string label = std::string(c.kind) + " n=" + std::to_string(c.n) + " k=" + std::to_string(p.k);
    algebra::Budget budget = testing::budget();
    // The ceiling caps the count, so a case of 2^256 or more is expected to return the ceiling
    // itself and not its true size.
    const BigUint total = *primitive_count(p, {}, counting_ceiling(), budget);
    if (*c.count == '\0')
      EXPECT_EQ(total, counting_ceiling()) << label;
    else
      EXPECT_EQ(decimal(total), c.count) << label;
    Resolved node;
    node.id = "d";
    node.primitive = p;
    algebra::Budget record_budget = testing::budget();
    const json::Value record = *count(node, record_budget);
    EXPECT_EQ(record["status"], *c.count == '\0' ? "limitExceeded" : "exact") << label;
    // An empty primitive has no last rank, so total - 1 and the other samples would be
    // meaningless.
    if (total == 0) continue;
    // rank_of() makes one count for each smaller member at each position, up to 300 · 40 = 12,000
    // counts for one outcome within these bounds, and far more beyond them.
    const bool small = p.n <= 300 && p.k <= 40;
    // Samples both ends and two inner ranks; a total of 10 gives 0, 9, 3 and 6. For a total of 1
    // all four are 0.
    for (const BigUint& rank : {BigUint(0), BigUint(total - 1), BigUint(total / 3), BigUint(total * 2 / 3)}) {
      algebra::Budget unrank_budget = testing::budget();
      const auto outcome = traversal::unrank_primitive(p, rank, unrank_budget);
      // The result has two layers: the outer one fails when the calculation could not be done, the
      // inner one is empty when the rank lies past the end. They are checked apart so that a
      // failure names the right cause.
      ASSERT_TRUE(outcome.has_value()) << label << ": " << outcome.error().message;
      ASSERT_TRUE(outcome->has_value()) << label << " rank " << decimal(rank);
      algebra::Budget member_budget = testing::budget();
      EXPECT_TRUE(*traversal::member(node, traversal::encode(p, **outcome), member_budget)) << label;
      if (small) {
        EXPECT_EQ(rank_of(p, **outcome), rank) << label;
      }
    }
    // Only an uncapped total is the first rank past the end. At the ceiling that rank may still
    // have an outcome, so nothing is asserted there.
    if (total < counting_ceiling()) {
      algebra::Budget past = testing::budget();
      EXPECT_FALSE(traversal::unrank_primitive(p, total, past)->has_value()) << label;
    }
  }
}

// A small deterministic generator, so that every run checks the same cases.
struct Lcg {
  std::uint64_t state;
  // The product wraps modulo 2^64, which unsigned arithmetic defines. The low bits of such a
  // generator repeat after short periods, so the top 31 bits are used. A bound of 0 returns 0
  // without dividing, yet still advances the state.
  std::uint64_t below(std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return bound == 0 ? 0 : (state >> 33) % bound;
  }
};

// Every outcome of a primitive, by listing all n^k sequences in base-n order
// and keeping those its kind allows.
std::vector<Outcome> enumerate(const Primitive& p) {
  // The last position is the least significant digit, so codes run in lexicographic order, which
  // is also the rank order the engine is held to. With n = 3 and k = 2, code 5 gives 5 % 3 = 2 and
  // then 1, the sequence (1, 2).
  std::vector<Outcome> out;
  std::uint64_t all = 1;
  // For k = 0 the product stays 1 and the single empty sequence is listed, even when n is 0. With
  // n = 0 and k above 0 it becomes 0, so the loop never takes a remainder by zero.
  for (std::uint64_t i = 0; i < p.k; ++i) all *= p.n;
  for (std::uint64_t code = 0; code < all; ++code) {
    Outcome o(p.k);
    std::uint64_t rest = code;
    for (std::uint64_t i = p.k; i-- > 0;) {
      o[i] = rest % p.n;
      rest /= p.n;
    }
    bool keep = true;
    if (p.multiplicities) {
      for (std::size_t t = 0; t < p.multiplicities->size(); ++t)
        keep = keep && static_cast<std::uint64_t>(std::count(o.begin(), o.end(), t)) == (*p.multiplicities)[t];
    } else {
      for (std::size_t i = 1; i < o.size(); ++i) {
        // An unordered outcome is kept only in its ascending form, so a selection is listed once:
        // of (0, 1) and (1, 0) just the first remains. Equal neighbours pass only with repetition.
        if (!p.ordered) keep = keep && (p.repetition ? o[i] >= o[i - 1] : o[i] > o[i - 1]);
        if (!p.repetition)
          for (std::size_t j = 0; j < i; ++j) keep = keep && o[i] != o[j];
      }
    }
    if (keep) out.push_back(o);
  }
  return out;
}

// The bounds keep enumeration cheap: at most 5^4 = 625 sequences for a draw, and 3^6 = 729 for a
// multinomial of three types used twice each. Zero members, zero length and zero multiplicities
// can all come up, so the empty cases are covered too.
Primitive generated(Lcg& rng) {
  const std::uint64_t kind = rng.below(5);
  if (kind == 4) {
    std::vector<std::uint64_t> multiplicities(rng.below(4));
    for (auto& m : multiplicities) m = rng.below(3);
    return primitive("multinomial", multiplicities.size(), 0, multiplicities);
  }
  static constexpr std::string_view kKinds[] = {"power", "fallingProduct", "binomial", "multisetSelection"};
  return primitive(kKinds[kind], rng.below(6), rng.below(5), {});
}

Resolved leaf(const Primitive& p, std::string id) {
  Resolved node;
  node.id = std::move(id);
  node.primitive = p;
  return node;
}

std::string show(const Outcome& o) {
  std::string out;
  for (const Index i : o) out += std::to_string(i) + " ";
  return out;
}

TEST(CountingAgreement, BruteForceOfSmallPrimitivesAndComposites) {
  Lcg rng{42};
  for (int round = 0; round < 100; ++round) {
    const Primitive p = generated(rng);
    const std::vector<Outcome> listed = enumerate(p);
    const std::string label = "round " + std::to_string(round) + " n=" + std::to_string(p.n) + " k=" + std::to_string(p.k);
    algebra::Budget budget = testing::budget();
    ASSERT_EQ(*primitive_count(p, {}, counting_ceiling(), budget), listed.size()) << label;
    Resolved node;
    node.id = "d";
    node.primitive = p;
    // Goes one step past the last outcome to check that the first unused rank gives an empty
    // result and not a failure.
    for (std::size_t i = 0; i <= listed.size(); ++i) {
      const auto outcome = *traversal::unrank_primitive(p, i, budget);
      if (i == listed.size()) {
        EXPECT_FALSE(outcome.has_value()) << label;
        break;
      }
      ASSERT_TRUE(outcome.has_value()) << label;
      EXPECT_EQ(*outcome, listed[i]) << label << " rank " << i;
      EXPECT_EQ(rank_of(p, listed[i]), i) << label;
    }
    // Completions of every prefix, and membership of every sequence that decodes.
    std::uint64_t sequences = 1;
    // The factor of at least 1 does not matter when n is 0, because the loop below is then skipped
    // before it could divide by n.
    for (std::uint64_t i = 0; i < p.k; ++i) sequences *= std::max<std::uint64_t>(p.n, 1);
    for (std::uint64_t code = 0; code < sequences && p.n > 0; ++code) {
      Outcome o(p.k);
      std::uint64_t rest = code;
      for (std::uint64_t i = p.k; i-- > 0;) {
        o[i] = rest % p.n;
        rest /= p.n;
      }
      // A sequence out of pool order makes member() fail for an unordered draw instead of
      // answering false, so only sorted ones are asked there. The prefix counts below still take
      // unsorted sequences, whose expected count is 0.
      const bool canonical = p.ordered || std::is_sorted(o.begin(), o.end());
      if (canonical) {
        const bool inside = std::find(listed.begin(), listed.end(), o) != listed.end();
        EXPECT_EQ(*traversal::member(node, traversal::encode(p, o), budget), inside) << label << " " << show(o);
      }
      for (std::size_t length = 0; length <= o.size(); ++length) {
        const Outcome prefix(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(length));
        const auto expected = std::count_if(listed.begin(), listed.end(), [&](const Outcome& full) {
          // The prefix is never longer than k, the length of each listed outcome, so the
          // comparison cannot run past its end.
          return std::equal(prefix.begin(), prefix.end(), full.begin());
        });
        EXPECT_EQ(*primitive_count(p, prefix, counting_ceiling(), budget), expected) << label << " " << show(prefix);
      }
    }

    // The same primitive filtered by a generated condition.
    if (p.n == 0) continue;
    // The condition needs a member to name, so a round with n = 0 has already ended, and its
    // product and union are skipped with it.
    Resolved filtered;
    filtered.kind = Resolved::Kind::Constrained;
    filtered.id = "c";
    filtered.base = std::make_unique<Resolved>(leaf(p, "d"));
    ResolvedPredicate& condition = filtered.predicate;
    // A position has a meaning only in an ordered draw, so unordered ones get an occurrence
    // condition. The random draw stands first in the test, so the generator advances whether or
    // not p is ordered.
    if (rng.below(2) == 0 || !p.ordered) {
      condition.kind = ResolvedPredicate::Kind::Occurrences;
      condition.member = rng.below(p.n);
      condition.comparison = std::array<std::string, 3>{"eq", "ge", "le"}[rng.below(3)];
      condition.bound = rng.below(3);
    } else {
      condition.kind = ResolvedPredicate::Kind::PositionIs;
      // The position may equal k, one past the last, so conditions that point outside the outcome
      // are tried as well.
      condition.position = rng.below(p.k + 1);
      condition.member = rng.below(p.n);
    }
    // The accepted list comes from the engine's own test() applied to the brute-force list. What
    // is checked here is therefore that counting and unranking agree with that filter and keep the
    // base order, not the meaning of the condition.
    std::vector<Outcome> accepted;
    for (const Outcome& o : listed) {
      algebra::Budget test_budget = testing::budget();
      if (*condition.test(o, test_budget)) accepted.push_back(o);
    }
    algebra::Budget scan_budget = testing::budget();
    EXPECT_EQ(*exact_count(filtered, counting_ceiling(), scan_budget), accepted.size()) << label;
    for (std::size_t i = 0; i <= accepted.size(); ++i) {
      algebra::Budget unrank_budget = testing::budget();
      const auto value = *traversal::unrank(filtered, i, unrank_budget);
      if (i == accepted.size()) {
        EXPECT_FALSE(value.has_value()) << label;
      } else {
        ASSERT_TRUE(value.has_value()) << label;
        EXPECT_EQ(*value, traversal::encode(p, accepted[i])) << label;
      }
    }

    // A product and a tagged union of this primitive and the next one.
    const Primitive q = generated(rng);
    const std::vector<Outcome> other = enumerate(q);
    Resolved product;
    product.kind = Resolved::Kind::Product;
    product.id = "r";
    product.children.push_back(ResolvedChild{"x", leaf(p, "d")});
    product.children.push_back(ResolvedChild{"y", leaf(q, "e")});
    Resolved sum;
    sum.kind = Resolved::Kind::TaggedUnion;
    sum.id = "u";
    sum.children.push_back(ResolvedChild{"x", leaf(p, "d")});
    sum.children.push_back(ResolvedChild{"y", leaf(q, "e")});
    // One budget serves all product and union calls of this round, unlike the fresh ones used for
    // the filtered node.
    algebra::Budget composite = testing::budget();
    EXPECT_EQ(*exact_count(product, counting_ceiling(), composite), listed.size() * other.size()) << label;
    EXPECT_EQ(*exact_count(sum, counting_ceiling(), composite), listed.size() + other.size()) << label;
    // The last child varies fastest. With three outcomes in the second child, rank 4 is 4 / 3 = 1
    // in the first and 4 % 3 = 1 in the second. If either list is empty the loop does not run, so
    // there is no division by zero.
    for (std::size_t r = 0; r < listed.size() * other.size(); ++r) {
      const json::Value expected{{"x", traversal::encode(p, listed[r / other.size()])},
                                 {"y", traversal::encode(q, other[r % other.size()])}};
      EXPECT_EQ(**traversal::unrank(product, r, composite), expected) << label;
      EXPECT_TRUE(*traversal::member(product, expected, composite)) << label;
    }
    for (std::size_t r = 0; r < listed.size() + other.size(); ++r) {
      // A union places its alternatives end to end: with 2 and 3 outcomes, rank 3 is the second
      // alternative's outcome 3 - 2 = 1. The tag stays part of the value, so equal outcomes of
      // both alternatives remain distinct.
      const bool first = r < listed.size();
      const json::Value expected{
          {"alternativeId", first ? "x" : "y"},
          {"outcome", first ? traversal::encode(p, listed[r]) : traversal::encode(q, other[r - listed.size()])}};
      EXPECT_EQ(**traversal::unrank(sum, r, composite), expected) << label;
      EXPECT_TRUE(*traversal::member(sum, expected, composite)) << label;
    }
  }
}

}  // namespace
}  // namespace lumaro::counting::agreement_tests
