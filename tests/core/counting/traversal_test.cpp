/*
 * Checks how the outcomes of a draw or arrangement are numbered, read from JSON and walked in
 * order. A rank leads to an outcome through unrank_primitive, and encode and decode turn outcomes
 * into JSON members and back. scan goes through the base ranks of a constrained node, counts the
 * outcomes that meet the predicate and reports where to resume. Budgets collect charges, so a scan
 * here gets its own, with counters preset where a limit is under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::traversal_tests {
namespace {

using testing::draw;
using testing::drawn;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;
using traversal::decode;
using traversal::encode;
using traversal::unrank_primitive;

// An empty answer means that the rank lies past the last outcome. A failed call returns the same,
// but has then been recorded as a test failure.
std::optional<Outcome> at(const Primitive& p, std::uint64_t rank) {
  algebra::Budget budget = testing::budget();
  auto result = unrank_primitive(p, big(rank), budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return result ? *result : std::nullopt;
}

TEST(CountingRanking, PrimitiveRankOrders) {
  struct Case {
    Primitive p;
    std::uint64_t rank;
    std::optional<Outcome> outcome;
  };
  // An arrangement of two types with multiplicities 2 and 1, so k has to be their sum, 3. It has
  // 3!/(2!·1!) = 3 outcomes: 001, 010 and 100, at ranks 0 to 2.
  Primitive xy;
  xy.n = 2;
  xy.k = 3;
  xy.multiplicities = std::vector<std::uint64_t>{2, 1};
  xy.ordered = xy.repetition = true;
  // Ranks follow lexicographic order. With order and repetition a rank reads as base 3, so 3 is
  // {1,0} and 9 is the first one past the end. Without repetition the six pairs run 01, 02, 10,
  // 12, 20, 21. Subsets of 2 from 4 run 01, 02, 03, 12, 13, 23, and multisets of 2 from 3 run 00,
  // 01, 02, 11, 12, 22. A draw of length 0 has one outcome, the empty one, whereas 3 from 2
  // without repetition has none, even at rank 0.
  const Case cases[] = {
      {drawn(3, 2, true, true), 0, Outcome{0, 0}},   {drawn(3, 2, true, true), 3, Outcome{1, 0}},
      {drawn(3, 2, true, true), 8, Outcome{2, 2}},   {drawn(3, 2, true, true), 9, std::nullopt},
      {drawn(3, 2, true, false), 3, Outcome{1, 2}},  {drawn(3, 2, true, false), 5, Outcome{2, 1}},
      {drawn(3, 2, true, false), 6, std::nullopt},   {drawn(4, 2, false, false), 3, Outcome{1, 2}},
      {drawn(4, 2, false, false), 5, Outcome{2, 3}}, {drawn(3, 2, false, true), 3, Outcome{1, 1}},
      {drawn(3, 2, false, true), 5, Outcome{2, 2}},  {xy, 0, Outcome{0, 0, 1}},
      {xy, 1, Outcome{0, 1, 0}},                     {xy, 2, Outcome{1, 0, 0}},
      {xy, 3, std::nullopt},                         {drawn(3, 0, true, false), 0, Outcome{}},
      {drawn(3, 0, true, false), 1, std::nullopt},   {drawn(2, 3, true, false), 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.p, c.rank), c.outcome) << c.p.n << " " << c.p.k << " " << c.rank;
  // The node was made for draws of length 1, yet both positions are written: encode follows the
  // length and order of the outcome, not k.
  EXPECT_EQ(json::write(encode(testing::primitive_node(2, 1, true, true).primitive, Outcome{1, 0})),
            R"([{"memberId":"pm1","poolId":"p"},{"memberId":"pm0","poolId":"p"}])");
}

TEST(CountingRanking, LargeRanksAndTheScratchBound) {
  // The last outcome of a 20-from-1,000 subset.
  const Primitive subset = drawn(1'000, 20, false, false);
  algebra::Budget budget = testing::budget();
  const BigUint total = *primitive_count(subset, {}, counting_ceiling(), budget);
  ASSERT_LT(total, counting_ceiling());
  algebra::Budget more = testing::budget();
  // Ranks start at 0, so the last is total - 1. In lexicographic order the last subset holds the
  // twenty largest indices, 980 to 999.
  const auto final_outcome = *unrank_primitive(subset, total - 1, more);
  ASSERT_TRUE(final_outcome.has_value());
  EXPECT_EQ(final_outcome->front(), 980u);
  EXPECT_EQ(final_outcome->back(), 999u);
  algebra::Budget past = testing::budget();
  // A rank equal to the total is no error: the call succeeds and holds an empty optional.
  EXPECT_FALSE(unrank_primitive(subset, total, past)->has_value());

  // A multiset of 64 from 100,000 has about 2^766 outcomes: past the first
  // candidate, the window binomials reach 2^512.
  const Primitive multiset = drawn(100'000, 64, false, true);
  algebra::Budget wide = testing::budget();
  const BigUint all = *primitive_count(multiset, {}, power_of_two(1'000), wide);
  // The total is known to exceed 2^700, so half of it is a rank in range, and the failure below
  // comes from the scratch bound and not from the rank.
  ASSERT_GT(all, power_of_two(700));
  algebra::Budget scratch = testing::budget();
  expect_failure(unrank_primitive(multiset, all / 2, scratch), "computation_limit",
                 "This subset window exceeds the ranking scratch bound.");
  algebra::Budget first = testing::budget();
  // About 64/100,063 of the outcomes, some 2^755, begin with member 0. Rank 2^255 falls well
  // inside them, so the first position is settled by its first candidate.
  EXPECT_TRUE(unrank_primitive(multiset, power_of_two(255), first)->has_value());
}

TEST(CountingRanking, DecodeRowsAndOffset) {
  const Primitive ordered = testing::primitive_node(3, 2, true, true).primitive;
  const Primitive unordered = testing::primitive_node(3, 2, false, true).primitive;
  const json::Value m1 = ordered.member(1);
  const json::Value m2 = ordered.member(2);
  EXPECT_EQ(*decode(unordered, json::Value::array({m1, m1})), (Outcome{1, 1}));
  EXPECT_EQ(*decode(ordered, json::Value::array({m2, m1})), (Outcome{2, 1}));
  // The same two members are accepted from the ordered draw. For the unordered one they are
  // refused and not sorted, which leaves an outcome with one spelling; equal neighbours are fine.
  expect_failure(decode(unordered, json::Value::array({m2, m1})), "invalid_counting",
                 "Put an unordered outcome in captured pool order.");
  expect_failure(decode(ordered, J("{}")), "invalid_counting", "Use a member sequence for this outcome.");
  // The draw has length 2, but 128 members are decoded: the bound of 128 is tested here, not the
  // length of the draw.
  json::Value long_list = json::Value::array();
  for (int i = 0; i < 128; ++i) long_list.push_back(m1);
  EXPECT_TRUE(decode(ordered, long_list).has_value());
  long_list.push_back(m1);
  expect_failure(decode(ordered, long_list), "invalid_counting", "An outcome has at most 128 positions.");
  expect_failure(decode(ordered, J(R"([{"memberId":"zz","poolId":"p"}])")), "invalid_counting",
                 "A referenced member is outside this pool.");

  EXPECT_EQ(*traversal::rows(J("{}"), 64), 32u);
  EXPECT_EQ(*traversal::rows(J(R"({"count":64})"), 64), 64u);
  EXPECT_EQ(*traversal::rows(J(R"({"count":0})"), 64), 0u);
  // Anything but a nonnegative JSON integer falls back to the default of 32 rows without an error,
  // even null or an array in place of the arguments. An integer above the given maximum does fail.
  for (const char* other : {R"({"count":"10"})", R"({"count":-1})", R"({"count":2.5})", "null", "[]"})
    EXPECT_EQ(*traversal::rows(J(other), 64), 32u) << other;
  expect_failure(traversal::rows(J(R"({"count":65})"), 64), "invalid_counting", "Request at most 64 rows.");
  // An offset is read from a string, so the number 5 counts as absent and gives 0. Leading zeroes
  // are allowed, unlike in a member index.
  EXPECT_EQ(*traversal::offset(J(R"({"offset":5})"), "offset"), 0);
  EXPECT_EQ(*traversal::offset(J(R"({"offset":"007"})"), "offset"), 7);
  EXPECT_EQ(*traversal::offset(J("{}"), "offset"), 0);
  expect_failure(traversal::offset(J(R"({"offset":"-1"})"), "offset"), "nonnegative_integer_required",
                 "Use an exact nonnegative decimal integer.");
}

// Ordered draws of 2 from 3 with repetition, keeping those that hold member 0:
// base ranks 0, 1, 2, 3 and 6.
const std::string kFiltered =
    R"({"kind":"constrained","id":"c","base":)" + draw("d", 2, true, true) +
    R"(,"predicate":{"kind":"occurrences","member":{"memberId":"pm0","poolId":"p"},"comparison":"ge","bound":{"kind":"literal","value":"1"}}})";

// Ranks read as base 3 here: 6 is {2,0} and is kept, while 4 is {1,1} and is dropped.
Resolved filtered() { return testing::resolved(space("[" + named_pool(3) + "]", kFiltered)); }

// A space follows every rank, the last one too, which is why the expected strings end in one.
std::string ranks(const traversal::Scan& scan) {
  std::string out;
  for (const json::Value& row : scan.rows) out += row["rank"].get<std::string>() + " ";
  return out;
}

TEST(CountingScan, TheWorkedExample) {
  const Resolved node = filtered();
  // start is a base rank, scanned counts the ranks examined from there, and next is the first one
  // not yet examined, to be passed as the start of a following scan.
  struct Case {
    std::uint64_t start;
    bool keep;
    std::uint64_t target;
    bool bounded;
    std::string rows;
    std::uint64_t matched, scanned, next;
    bool exhausted;
  };
  // With bounded set, rows up to the target are collected; without it, only the match that reaches
  // the target is kept, so target 3 gives rank 2 alone. Reaching the target at rank 6 leaves
  // exhausted false, although ranks 7 and 8 hold no match, because the scan does not look ahead.
  // Target 0 still yields the first match. A start past the end, such as 40, comes back unchanged
  // as next.
  const Case cases[] = {
      {0, false, 0, false, "", 5, 9, 9, true},    {0, true, 2, true, "0 1 ", 2, 2, 2, false},
      {0, true, 5, false, "6 ", 5, 7, 7, false},  {4, true, 2, true, "6 ", 1, 5, 9, true},
      {0, true, 5, true, "0 1 2 3 6 ", 5, 7, 7, false}, {6, true, 1, true, "6 ", 1, 1, 7, false},
      {9, true, 3, true, "", 0, 0, 9, true},      {40, false, 0, false, "", 0, 0, 40, true},
      {0, true, 0, true, "0 ", 1, 1, 1, false},   {0, true, 3, false, "2 ", 3, 3, 3, false},
  };
  for (const Case& c : cases) {
    algebra::Budget budget = testing::budget();
    const auto scan = traversal::scan(node, big(c.start), c.keep, c.target, c.bounded, budget);
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(ranks(*scan), c.rows) << c.start << " " << c.target;
    EXPECT_EQ(scan->matched, c.matched) << c.start << " " << c.target;
    EXPECT_EQ(scan->scanned, c.scanned) << c.start << " " << c.target;
    EXPECT_EQ(scan->next, c.next) << c.start << " " << c.target;
    EXPECT_EQ(scan->exhausted, c.exhausted) << c.start << " " << c.target;
    // The reason reads workLimit even when the scan ran to the end or met its target, so exhausted
    // has to be looked at first.
    EXPECT_EQ(scan->reason, "workLimit");
  }
  algebra::Budget budget = testing::budget();
  const auto row = traversal::scan(node, 6, true, 1, true, budget)->rows.at(0);
  EXPECT_EQ(json::write(row), R"({"outcome":[{"memberId":"pm2","poolId":"p"},{"memberId":"pm0","poolId":"p"}],"rank":"6"})");
}

TEST(CountingScan, LimitsEndTheScanWithAReason) {
  const Resolved node = filtered();
  algebra::Budget spent = testing::budget();
  // The counter already stands at the limit of 100,000 candidates. The scan still succeeds and
  // reports that it examined nothing.
  spent.candidates = 100'000;
  auto scan = traversal::scan(node, 0, false, 0, false, spent);
  EXPECT_EQ(scan->scanned, 0u);
  EXPECT_FALSE(scan->exhausted);
  EXPECT_EQ(scan->reason, "workLimit");
  algebra::Budget almost = testing::budget();
  // Three candidates are left before the limit, so three are examined and the rest of the nine are
  // not.
  almost.candidates = 99'997;
  scan = traversal::scan(node, 0, false, 0, false, almost);
  EXPECT_EQ(scan->scanned, 3u);
  EXPECT_EQ(almost.candidates, 100'000u);
  algebra::Budget canceled = testing::canceled_budget();
  scan = traversal::scan(node, 0, true, 3, true, canceled);
  // Cancellation ends a scan with a reason in a successful result, whereas a predicate tested
  // directly returns it as a failure.
  EXPECT_EQ(scan->reason, "canceled");
  EXPECT_EQ(scan->scanned, 0u);
  algebra::Budget operations = testing::budget();
  // Fifty integer operations remain under one million, too few for all nine outcomes. How many are
  // reached depends on their cost, so the test asks for fewer than nine and not for an exact
  // number.
  operations.integer_visits = 999'950;
  scan = traversal::scan(node, 0, false, 0, false, operations);
  EXPECT_FALSE(scan->exhausted);
  EXPECT_EQ(scan->reason, "workLimit");
  EXPECT_LT(scan->scanned, 9u);
  const Resolved plain = testing::primitive_node(3, 2, true, true);
  algebra::Budget budget = testing::budget();
  expect_failure(traversal::scan(plain, 0, false, 0, false, budget), "invalid_counting", "Choose a filtered primitive.");
}

// A pool whose members have ids of `width` bytes: rows of known size.
std::string wide_pool(int members, std::size_t width) {
  // The index is followed by width - 1 letters, so an id has exactly width bytes while the index
  // has one digit, that is for up to ten members.
  std::string out = R"([{"kind":"named","id":"p","name":"P","members":[)";
  for (int i = 0; i < members; ++i)
    out += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + std::string(width - 1, 'x') + R"(","label":""})";
  return out + "]}]";
}

TEST(CountingScan, TheWindowByteBound) {
  // Rows of 128 positions with 120-byte member ids: each about 18 KB, so ten
  // fit under 184,320 bytes and the eleventh stops the page.
  const std::string pools = wide_pool(2, 120);
  const std::string base = draw("d", 128, true, true);
  const Resolved all = testing::resolved(space(
      pools, R"({"kind":"constrained","id":"c","base":)" + base +
                 R"(,"predicate":{"kind":"occurrences","member":{"memberId":"0)" + std::string(119, 'x') +
                 R"(","poolId":"p"},"comparison":"ge","bound":{"kind":"literal","value":"0"}}})"));
  algebra::Budget budget = testing::budget();
  // The bound ge 0 holds for any outcome, so every candidate yields a row, and the target of 256
  // is high enough for the byte bound to stop the page first.
  const auto scan = traversal::scan(all, 0, true, 256, true, budget);
  ASSERT_TRUE(scan.has_value());
  std::size_t bytes = 0;
  for (const auto& row : scan->rows) bytes += json::write(row).size();
  const std::size_t one = json::write(scan->rows.at(0)).size();
  EXPECT_LE(bytes, traversal::kWindowBytes);
  // One more row of the same size would pass the bound, so the page is as full as it can be.
  EXPECT_GT(bytes + one, traversal::kWindowBytes);
  EXPECT_EQ(scan->reason, "recordLimit");
  EXPECT_EQ(scan->matched, scan->rows.size());
  // All candidates match from rank 0 on, so rows, matched and next agree. The row that did not fit
  // is not counted, and next points at it, so the following page starts there.
  EXPECT_EQ(scan->next, scan->rows.size());

  // One outcome alone past the bound: 128 positions of 1,500-byte ids.
  Resolved huge;
  // Put together by hand, with the base owned by the node. The base has a single member, so rank 0
  // meets the condition that position 0 holds member 0.
  huge.kind = Resolved::Kind::Constrained;
  huge.id = "c";
  huge.base = std::make_unique<Resolved>(testing::wide_primitive(1'500, 128));
  huge.predicate.kind = ResolvedPredicate::Kind::PositionIs;
  huge.predicate.position = 0;
  huge.predicate.member = 0;
  algebra::Budget other = testing::budget();
  // 128 ids of 1,500 bytes make 192,000 bytes. A row that cannot fit even on an empty page is a
  // failure, since a page without rows would leave next where it was.
  expect_failure(traversal::scan(huge, 0, true, 1, true, other), "presentation_limit",
                 "This outcome exceeds the window limit.");
  algebra::Budget unbounded = testing::budget();
  // Without bounded the byte limit does not apply, and the same row is returned.
  const auto kept = traversal::scan(huge, 0, true, 1, false, unbounded);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->rows.size(), 1u);
}

}  // namespace
}  // namespace lumaro::counting::traversal_tests
