/*
 * Checks the counting core at two levels: raw numbers from primitive_count, valid_prefix, choose,
 * mul and clamp, and the JSON records that count and diagnostic produce. The number tests build
 * Primitive values directly, while the record tests assemble JSON text for a space, resolve it and
 * count the result. A Budget is passed by reference through the calls and accumulates their work,
 * so tests preset its counters to reach a limit without doing the work first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/counts.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::counts_tests {
namespace {

using testing::draw;
using testing::drawn;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;

// Describes arranging a multiset: n is the number of distinct kinds and k the total number of
// items. For {2, 1, 1} that gives n = 3 and k = 4, hence 4!/(2!·1!·1!) = 12 arrangements.
Primitive arranged(std::vector<std::uint64_t> multiplicities) {
  Primitive p;
  p.n = multiplicities.size();
  for (const auto m : multiplicities) p.k += m;
  // The move comes last because n and k are both read from the vector first.
  p.multiplicities = std::move(multiplicities);
  p.ordered = p.repetition = true;
  return p;
}

// Gives each call a fresh budget, so work from one case can't exhaust the next. The result is
// dereferenced unchecked, so pass arguments whose count succeeds.
std::string counted(const Primitive& p, const Outcome& prefix = {}, const BigUint& ceiling = counting_ceiling()) {
  algebra::Budget budget = testing::budget();
  return decimal(*primitive_count(p, prefix, ceiling, budget));
}

// With a prefix, the count covers the ways to finish an outcome that starts with it. An unordered
// draw of 3 from 5 without repetition that starts with 3 has just index 4 left for two slots,
// giving 0; starting with 1 leaves C(3,2) = 3. With repetition, a start of 2 leaves indices 2 to 4
// for two slots, giving C(4,2) = 6. Drawing nothing counts as one outcome even from an empty pool,
// and an invalid prefix yields 0, not an error.
TEST(CountingPrimitives, ClosedFormsAndPrefixCompletions) {
  struct Case {
    Primitive p;
    Outcome prefix;
    std::string value;
  };
  const Case cases[] = {
      {drawn(5, 3, true, false), {}, "60"},    {drawn(5, 3, true, true), {}, "125"},
      {drawn(5, 3, false, false), {}, "10"},   {drawn(5, 3, false, true), {}, "35"},
      {arranged({2, 1, 1}), {}, "12"},         {drawn(0, 0, true, false), {}, "1"},
      {drawn(0, 0, false, true), {}, "1"},     {drawn(0, 1, true, true), {}, "0"},
      {drawn(0, 2, false, true), {}, "0"},     {drawn(3, 5, true, false), {}, "0"},
      {drawn(3, 5, false, false), {}, "0"},    {drawn(3, 5, false, true), {}, "21"},
      {drawn(5, 3, false, false), {3}, "0"},   {drawn(5, 3, false, false), {1}, "3"},
      {drawn(5, 3, true, false), {4, 0}, "3"}, {drawn(5, 3, true, true), {4, 4}, "5"},
      {drawn(5, 3, false, true), {2}, "6"},    {arranged({2, 1}), {0, 1}, "1"},
      {arranged({2, 1}), {1, 1}, "0"},         {arranged({}), {}, "1"},
      {drawn(5, 2, true, false), {1, 1}, "0"}, {drawn(5, 2, true, true), {1, 5}, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(counted(c.p, c.prefix), c.value) << c.p.n << " " << c.p.k;
}

// Unordered outcomes have one canonical form: strictly increasing indices without repetition,
// nondecreasing with it. That is why {2, 1} fails in both unordered cases but passes when order
// matters. For arrangements each index may appear up to its multiplicity, so {0, 1, 0} fits {2, 1}
// while {1, 1} doesn't. Prefixes longer than k and indices of n or more fail as well.
TEST(CountingPrimitives, ValidPrefixFollowsOrderRepetitionAndMultiplicity) {
  EXPECT_FALSE(valid_prefix(drawn(5, 3, false, false), Outcome{2, 1}));
  EXPECT_FALSE(valid_prefix(drawn(5, 3, false, false), Outcome{1, 1}));
  EXPECT_TRUE(valid_prefix(drawn(5, 3, false, true), Outcome{1, 1}));
  EXPECT_FALSE(valid_prefix(drawn(5, 3, false, true), Outcome{2, 1}));
  EXPECT_FALSE(valid_prefix(drawn(5, 3, true, false), Outcome{1, 1}));
  EXPECT_TRUE(valid_prefix(drawn(5, 3, true, false), Outcome{2, 1}));
  EXPECT_FALSE(valid_prefix(arranged({2, 1}), Outcome{1, 1}));
  EXPECT_TRUE(valid_prefix(arranged({2, 1}), Outcome{0, 1, 0}));
  EXPECT_FALSE(valid_prefix(drawn(5, 2, true, true), Outcome{0, 0, 0}));
  EXPECT_FALSE(valid_prefix(drawn(5, 2, true, true), Outcome{5}));
}

// The ceiling saturates instead of failing: C(6,3) is 20 but comes back as 10, so a result equal
// to the ceiling means that value or more.
TEST(CountingPrimitives, CeilingsAndTheOperationLimit) {
  algebra::Budget budget = testing::budget();
  EXPECT_EQ(*choose(5, 2, 10, budget), 10);
  EXPECT_EQ(*choose(6, 3, 10, budget), 10);
  // The answers 0 for k > n and 1 for k = n must come without spending any integer visits.
  const auto before = budget.integer_visits;
  EXPECT_EQ(*choose(2, 5, 10, budget), 0);
  EXPECT_EQ(*choose(7, 7, 10, budget), 1);
  EXPECT_EQ(budget.integer_visits, before);
  EXPECT_EQ(counted(drawn(10, 5, true, true), {}, 1000), "1000");
  EXPECT_EQ(clamp(5, 3), 3);
  EXPECT_EQ(clamp(2, 3), 2);

  // One visit is left, so the first product succeeds and uses it up, and the same call then fails.
  // This shows that the limit is inclusive and that mul charges the budget it is given.
  budget.integer_visits = 999'999;
  EXPECT_TRUE(mul(2, 3, 100, budget).has_value());
  expect_failure(mul(2, 3, 100, budget), "computation_limit", "Integer calculation reached one million operations.");
  budget.integer_visits = 1'000'000;
  expect_failure(primitive_count(drawn(3, 1, true, true), {}, 100, budget), "computation_limit",
                 "Integer calculation reached one million operations.");
  algebra::Budget canceled = testing::canceled_budget();
  expect_failure(primitive_count(drawn(3, 1, true, true), {}, 100, canceled), "canceled", "The calculation was canceled.");
}

const std::string kPool4 = "[" + named_pool(4) + "]";

// Records are compared as complete JSON text, which pins key order and number types too: n, k and
// value are strings, while checkerVersion and the inventory entries are plain numbers.
TEST(CountingRecordsOfCounts, PrimitiveProductAndUnionRecords) {
  algebra::Budget budget = testing::budget();
  const Resolved binomial = testing::resolved(space(kPool4, draw("d", 2, false, false)));
  EXPECT_EQ(json::write(*count(binomial, budget)),
            R"({"evidence":{"checkerVersion":1,"conditions":{"inventory":null,"k":"2","n":"4","order":"unordered","repetition":"forbidden"},"nodeId":"d","rule":"binomial"},"kind":"count","status":"exact","value":"6"})");
  // The pool list is empty because an arrangement carries its own types. Two kinds with
  // multiplicities 2 and 1 give 3!/(2!·1!) = 3.
  const Resolved multinomial = testing::resolved(space(
      "[]", R"({"kind":"multisetArrangement","id":"m","types":[{"id":"x","label":"","multiplicity":{"kind":"literal","value":"2"}},{"id":"y","label":"","multiplicity":{"kind":"literal","value":"1"}}]})"));
  EXPECT_EQ(json::write(*count(multinomial, budget)),
            R"({"evidence":{"checkerVersion":1,"conditions":{"inventory":[2,1],"k":"3","n":"2","order":"ordered","repetition":"allowed"},"nodeId":"m","rule":"multinomial"},"kind":"count","status":"exact","value":"3"})");
  // The same two parts serve both composites: each has C(4,2) = 6 outcomes, so the product has 6·6
  // = 36 and the union 6 + 6 = 12.
  const std::string parts = R"([{"id":"x","label":"","choice":)" + draw("d1", 2, false, false) +
                            R"(},{"id":"y","label":"","choice":)" + draw("d2", 2, false, false) + "}]";
  // A composite's evidence embeds the full count record of each part, paired with the part's id
  // rather than the id of its node.
  const std::string child =
      R"({"evidence":{"checkerVersion":1,"conditions":{"inventory":null,"k":"2","n":"4","order":"unordered","repetition":"forbidden"},"nodeId":"d1","rule":"binomial"},"kind":"count","status":"exact","value":"6"})";
  const Resolved product = testing::resolved(space(kPool4, R"({"kind":"product","id":"r","parts":)" + parts + "}"));
  const json::Value record = *count(product, budget);
  EXPECT_EQ(record["value"], "36");
  EXPECT_EQ(record["evidence"]["rule"], "independentProduct");
  EXPECT_EQ(json::write(record["evidence"]["children"][0]), R"({"count":)" + child + R"(,"id":"x"})");
  EXPECT_EQ(record["evidence"]["children"][1]["id"], "y");
  const Resolved sum = testing::resolved(space(kPool4, R"({"kind":"taggedUnion","id":"r","alternatives":)" + parts + "}"));
  const json::Value summed = *count(sum, budget);
  EXPECT_EQ(summed["value"], "12");
  EXPECT_EQ(summed["evidence"]["rule"], "taggedSum");
  // With no parts, a product has the one empty outcome and a union has none, matching the neutral
  // values of multiplication and addition.
  const Resolved empty_product = testing::resolved(space(kPool4, R"({"kind":"product","id":"r","parts":[]})"));
  EXPECT_EQ((*count(empty_product, budget))["value"], "1");
  const Resolved empty_union = testing::resolved(space(kPool4, R"({"kind":"taggedUnion","id":"r","alternatives":[]})"));
  EXPECT_EQ((*count(empty_union, budget))["value"], "0");
}

// The two draws sit on either side of the limit: 4^128 = 2^256 needs 257 bits and is refused,
// while 8^85 = 2^255 fits and must be exact.
TEST(CountingRecordsOfCounts, TheCeilingOf256Bits) {
  algebra::Budget budget = testing::budget();
  const Resolved huge = testing::resolved(space(kPool4, draw("d", 128, true, true)));
  EXPECT_EQ(json::write(*count(huge, budget)),
            R"({"diagnostic":{"code":"computation_limit","message":"The exact cardinality exceeds 256 bits."},"kind":"count","status":"limitExceeded"})");
  const Resolved wide = testing::resolved(space("[" + named_pool(8) + "]", draw("d", 85, true, true)));
  const json::Value record = *count(wide, budget);
  EXPECT_EQ(record["status"], "exact");
  EXPECT_EQ(record["value"], decimal(power_of_two(255)));
}

// The predicate is pasted in as raw JSON, so it must be a complete object.
std::string filtered(std::string_view predicate) {
  return R"({"kind":"constrained","id":"c","base":)" + draw("d", 2, true, true) + R"(,"predicate":)" +
         std::string(predicate) + "}";
}
const std::string kHasFirst =
    R"({"kind":"occurrences","member":{"memberId":"pm0","poolId":"p"},"comparison":"ge","bound":{"kind":"literal","value":"1"}})";

// The scan visits all 3^2 = 9 ordered pairs. Four of them avoid pm0, which leaves 5 matches.
TEST(CountingRecordsOfCounts, FilteredNodesByScan) {
  const std::string pools = "[" + named_pool(3) + "]";
  const Resolved node = testing::resolved(space(pools, filtered(kHasFirst)));
  algebra::Budget budget = testing::budget();
  EXPECT_EQ(json::write(*count(node, budget)),
            R"({"evidence":{"checkerVersion":1,"end":"9","exhausted":true,"nodeId":"c","rule":"exhaustiveFilter","scanned":"9","start":"0"},"kind":"count","status":"exact","value":"5"})");
  EXPECT_EQ(*exact_count(node, counting_ceiling(), budget), 5);
  // Cancellation before the first candidate gives a partial record with zero progress, not a
  // diagnostic.
  algebra::Budget canceled = testing::canceled_budget();
  EXPECT_EQ(json::write(*count(node, canceled)),
            R"({"kind":"count","matchedSoFar":"0","nextBaseRank":"0","reason":"canceled","scanned":"0","status":"partial"})");
  algebra::Budget spent = testing::budget();
  // With the candidate counter preset this high, the filtered node can't be finished. The
  // enclosing union then reports limitExceeded, since a partial count of an alternative can't
  // serve as a term of an exact sum.
  spent.candidates = 100'000;
  const Resolved union_ = testing::resolved(
      space(pools, R"({"kind":"taggedUnion","id":"u","alternatives":[{"id":"a","label":"","choice":)" + filtered(kHasFirst) + "}]}"));
  EXPECT_EQ(json::write(*count(union_, spent)),
            R"({"diagnostic":{"code":"computation_limit","message":"The filtered space has only a partial count."},"kind":"count","status":"limitExceeded"})");
}

// Several codes share one status, so the record must also keep the original code and message for
// callers that need the precise reason.
TEST(CountingRecordsOfCounts, DiagnosticStatuses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"canceled", "canceled"}, {"missing_input", "missingInput"}, {"incompatible_input", "incompatibleInput"},
      {"nonnegative_integer_required", "incompatibleInput"}, {"invalid_counting", "limitExceeded"},
      {"input_limit", "limitExceeded"}, {"computation_limit", "limitExceeded"}};
  for (const auto& [code, status] : cases) {
    const json::Value record = diagnostic(MathError{code, "Why."});
    EXPECT_EQ(record["status"], status);
    EXPECT_EQ(record["diagnostic"]["code"], code);
    EXPECT_EQ(record["diagnostic"]["message"], "Why.");
    EXPECT_EQ(record["kind"], "count");
  }
}

}  // namespace
}  // namespace lumaro::counting::counts_tests
