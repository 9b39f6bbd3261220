/*
 * Exercises products, tagged unions and constrained draws through unranking, membership and paged
 * windows. JSON models are resolved to nodes, and most results are written back to JSON and
 * compared as text, so key order and spacing count. Windows follow two paths: nodes whose outcomes
 * have direct ranks are paged by rank, while a constrained node is scanned over its base, which
 * makes its offsets, cursors and row ranks base ranks. The helpers give each call a fresh budget,
 * so work in one does not count against the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::composite_tests {
namespace {

using testing::draw;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;

// p: 2 outcomes (one position from a, b); q: 3 outcomes (one from c, d, e).
const std::string kPools = "[" + named_pool(2, "a") + "," + named_pool(3, "b") + "]";
const std::string kP = draw("dp", 1, true, true, "a");
const std::string kQ = draw("dq", 1, true, true, "b");

// The list name differs by kind, parts for a product and alternatives for a union; the entries are
// the same text for both, so the two tests differ in nothing but the combination.
std::string pair_of(std::string_view kind, std::string_view list) {
  return R"({"kind":")" + std::string(kind) + R"(","id":"r",")" + std::string(list) + R"(":[{"id":"p","label":"","choice":)" +
         kP + R"(},{"id":"q","label":"","choice":)" + kQ + "}]}";
}

// A rank past the end gives the text none. A failure gives it too, but also marks the test as
// failed, so the two cannot be confused. The error is read only when the check fails, because the
// streamed message is not evaluated otherwise.
std::string value_at(const Resolved& node, std::uint64_t rank) {
  algebra::Budget budget = testing::budget();
  auto v = traversal::unrank(node, big(rank), budget);
  EXPECT_TRUE(v.has_value()) << v.error().message;
  return v && *v ? json::write(**v) : "none";
}

const std::string kA0 = R"([{"memberId":"am0","poolId":"a"}])";
const std::string kA1 = R"([{"memberId":"am1","poolId":"a"}])";
const std::string kB0 = R"([{"memberId":"bm0","poolId":"b"}])";
const std::string kB1 = R"([{"memberId":"bm1","poolId":"b"}])";

TEST(CountingComposite, ProductsAndUnionsInRankOrder) {
  const Resolved product = testing::resolved(space(kPools, pair_of("product", "parts")));
  EXPECT_EQ(value_at(product, 0), R"({"p":)" + kA0 + R"(,"q":)" + kB0 + "}");
  // The second part has 3 outcomes, so rank 4 splits into 4 / 3 = 1 and 4 % 3 = 1. Ranks end at 2
  // · 3 - 1 = 5, which makes 6 the first without an outcome.
  EXPECT_EQ(value_at(product, 4), R"({"p":)" + kA1 + R"(,"q":)" + kB1 + "}");
  EXPECT_EQ(value_at(product, 6), "none");
  const Resolved union_ = testing::resolved(space(kPools, pair_of("taggedUnion", "alternatives")));
  // The first alternative takes ranks 0 and 1, so rank 2 is outcome 0 of the second, and 2 + 3 = 5
  // is past the end.
  EXPECT_EQ(value_at(union_, 1), R"({"alternativeId":"p","outcome":)" + kA1 + "}");
  EXPECT_EQ(value_at(union_, 2), R"({"alternativeId":"q","outcome":)" + kB0 + "}");
  EXPECT_EQ(value_at(union_, 5), "none");
  // Three distinct members cannot be drawn from a pool of two, so this part has no outcome and the
  // whole product is empty, even at rank 0.
  const Resolved empty_part = testing::resolved(space(
      kPools, R"({"kind":"product","id":"r","parts":[{"id":"p","label":"","choice":)" + kP +
                  R"(},{"id":"z","label":"","choice":)" + draw("dz", 3, true, false, "a") + "}]}"));
  EXPECT_EQ(value_at(empty_part, 0), "none");
}

const std::string kAtLeastOne =
    R"({"kind":"occurrences","member":{"memberId":"bm0","poolId":"b"},"comparison":"ge","bound":{"kind":"literal","value":"1"}})";

std::string filtered(std::string_view id, std::string_view base) {
  return R"({"kind":"constrained","id":")" + std::string(id) + R"(","base":)" + std::string(base) +
         R"(,"predicate":)" + kAtLeastOne + "}";
}

TEST(CountingComposite, ConstrainedNodesByAcceptedOrdinal) {
  // Of the nine ordered pairs, those holding b0 are 00, 01, 02, 10 and 20 in base order. Ordinal 4
  // is therefore the pair 20, and 5 is the first past the end.
  const Resolved node = testing::resolved(space(kPools, filtered("c", draw("d", 2, true, true, "b"))));
  EXPECT_EQ(value_at(node, 0), R"([{"memberId":"bm0","poolId":"b"},{"memberId":"bm0","poolId":"b"}])");
  EXPECT_EQ(value_at(node, 4), R"([{"memberId":"bm2","poolId":"b"},{"memberId":"bm0","poolId":"b"}])");
  EXPECT_EQ(value_at(node, 5), "none");
  // The limit concerns the requested ordinal itself: 99,999 is still answered with no outcome,
  // while 100,000 is refused although the base has only nine candidates.
  EXPECT_EQ(value_at(node, 99'999), "none");
  algebra::Budget budget = testing::budget();
  expect_failure(traversal::unrank(node, 100'000, budget), "computation_limit",
                 "This accepted ordinal requires a larger filtered traversal.");

  // The count of the filtered part spends the candidates that its rescan
  // would need: a limit of the calculation, reported as one.
  const Resolved product = testing::resolved(space(
      "[" + testing::indexed_pool("100") + "]",
      R"({"kind":"product","id":"r","parts":[{"id":"x","label":"","choice":{"kind":"constrained","id":"c","base":)" +
          draw("d", 2, true, true) +
          R"(,"predicate":{"kind":"positionIs","position":0,"member":{"index":"99","poolId":"p"}}}}]})"));
  algebra::Budget limited = testing::budget();
  limited.candidates = 84'999;  // room for the count's 10,001 visits and half the rescan
  // The accepted pairs start with index 99, so ordinal 99 is the pair (99, 99) at base rank 99 ·
  // 100 + 99 = 9,999. Finding it means visiting all 10,000 candidates again after the count, which
  // this budget does not allow.
  const auto lost = traversal::unrank(product, 99, limited);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error().message, "A component outcome is unavailable.");
  // The message speaks of the component, but the code must still say that a limit was met, so that
  // callers do not take the outcome for a missing one.
  EXPECT_EQ(lost.error().code, "computation_limit");
}

// For values that are well formed and get a yes or no. Badly shaped values make member() fail, and
// the tests below call it directly for those.
bool belongs(const Resolved& node, std::string_view value) {
  algebra::Budget budget = testing::budget();
  const auto answer = traversal::member(node, J(value), budget);
  EXPECT_TRUE(answer.has_value()) << value << ": " << answer.error().message;
  return answer && *answer;
}

TEST(CountingComposite, MembershipThroughEveryKind) {
  const Resolved product = testing::resolved(space(kPools, pair_of("product", "parts")));
  EXPECT_TRUE(belongs(product, R"({"p":)" + kA1 + R"(,"q":)" + kB1 + "}"));
  // A missing component means the value does not belong, whereas an unknown extra component is a
  // failure.
  EXPECT_FALSE(belongs(product, R"({"p":)" + kA1 + "}"));
  EXPECT_FALSE(belongs(product, R"({"p":[],"q":)" + kB1 + "}"));
  algebra::Budget budget = testing::budget();
  expect_failure(traversal::member(product, J(R"({"p":)" + kA1 + R"(,"q":)" + kB1 + R"(,"z":[]})"), budget),
                 "invalid_counting", "A product component identity is foreign.");
  // The empty p already rules the value out, since its length must be 1. The wrong shape of q is
  // reported all the same, so an earlier mismatch does not hide a malformed component.
  expect_failure(traversal::member(product, J(R"({"p":[],"q":{}})"), budget), "invalid_counting",
                 "Use a member sequence for this outcome.");
  expect_failure(traversal::member(product, J("[]"), budget), "invalid_counting", "Use a keyed tuple for a product.");

  const Resolved union_ = testing::resolved(space(kPools, pair_of("taggedUnion", "alternatives")));
  EXPECT_TRUE(belongs(union_, R"({"alternativeId":"q","outcome":)" + kB1 + "}"));
  // Dropping the closing bracket of one list and the opening bracket of the other joins them into
  // a list of two members, too long for a draw of one.
  EXPECT_FALSE(belongs(union_, R"({"alternativeId":"p","outcome":)" + kA1.substr(0, kA1.size() - 1) + "," + kA1.substr(1) + "}"));
  expect_failure(traversal::member(union_, J(R"({"alternativeId":"p"})"), budget), "invalid_counting",
                 "Include the alternative tag and its outcome.");
  expect_failure(traversal::member(union_, J(R"({"alternativeId":"z","outcome":[]})"), budget), "invalid_counting",
                 "Choose a captured alternative tag.");
  // A second key under another name gets past the check that reported the lone tag, so the
  // complaint now comes from the missing member sequence.
  expect_failure(traversal::member(union_, J(R"({"alternativeId":"p","other":[]})"), budget), "invalid_counting",
                 "Use a member sequence for this outcome.");

  const Resolved unordered = testing::resolved(space(kPools, draw("d", 2, false, false, "b")));
  // A wrong length or a repeated member is an ordinary no. A pair in reverse pool order is a
  // failure, because an unordered outcome has just one accepted spelling.
  EXPECT_TRUE(belongs(unordered, R"([{"memberId":"bm0","poolId":"b"},{"memberId":"bm2","poolId":"b"}])"));
  EXPECT_FALSE(belongs(unordered, R"([{"memberId":"bm0","poolId":"b"}])"));
  EXPECT_FALSE(belongs(unordered, R"([{"memberId":"bm1","poolId":"b"},{"memberId":"bm1","poolId":"b"}])"));
  expect_failure(traversal::member(unordered, J(R"([{"memberId":"bm2","poolId":"b"},{"memberId":"bm0","poolId":"b"}])"), budget),
                 "invalid_counting", "Put an unordered outcome in captured pool order.");
  const Resolved constrained = testing::resolved(space(kPools, filtered("c", draw("d", 2, true, true, "b"))));
  EXPECT_TRUE(belongs(constrained, R"([{"memberId":"bm1","poolId":"b"},{"memberId":"bm0","poolId":"b"}])"));
  EXPECT_FALSE(belongs(constrained, R"([{"memberId":"bm1","poolId":"b"},{"memberId":"bm2","poolId":"b"}])"));
}

// A failed request is recorded and gives a null value, so the caller's later checks fail as well
// but the test goes on.
json::Value page(const Resolved& node, std::string_view request) {
  algebra::Budget budget = testing::budget();
  auto w = traversal::window(node, J(request), budget);
  EXPECT_TRUE(w.has_value()) << request << ": " << w.error().message;
  return w ? *w : json::Value();
}

// Ranks are decimal strings in the record. Each is followed by a space, the last one too, which
// the expected texts must include.
std::string rank_list(const json::Value& window) {
  std::string out;
  for (const auto& row : window["rows"]) out += row["rank"].get<std::string>() + " ";
  return out;
}

TEST(CountingWindows, RankPathPages) {
  // The draw has 5 · 4 · 3 = 60 outcomes, and a request that names no count gets 32 rows. From
  // offset 48 just 60 - 48 = 12 are left.
  const Resolved node = testing::primitive_node(5, 3, true, false);
  json::Value w = page(node, "{}");
  EXPECT_EQ(w["rows"].size(), 32u);
  EXPECT_EQ(w["rows"][31]["rank"], "31");
  EXPECT_EQ(json::write(w["baseExtent"]), R"({"end":"32","start":"0"})");
  EXPECT_EQ(w["exhausted"], false);
  EXPECT_EQ(json::write(w["nextCursor"]), R"({"offset":"32"})");
  EXPECT_EQ(w["total"]["value"], "60");
  EXPECT_EQ(w["kind"], "outcomes");
  w = page(node, R"({"offset":"48"})");
  EXPECT_EQ(w["rows"].size(), 12u);
  EXPECT_EQ(w["exhausted"], true);
  EXPECT_TRUE(w["nextCursor"].is_null());
  // At or past the end the page is empty and exhausted, with start equal to end, instead of a
  // failure.
  for (const char* past : {R"({"offset":"60"})", R"({"offset":"1000"})"}) {
    w = page(node, past);
    EXPECT_TRUE(w["rows"].empty());
    EXPECT_EQ(w["exhausted"], true);
    EXPECT_EQ(w["baseExtent"]["start"], w["baseExtent"]["end"]);
  }
  // Asking for no rows leaves the cursor where it was, so paging can resume from 7. At 60 nothing
  // remains, and the page counts as exhausted even though it was asked for no rows.
  w = page(node, R"({"count":0,"offset":"7"})");
  EXPECT_TRUE(w["rows"].empty());
  EXPECT_EQ(json::write(w["nextCursor"]), R"({"offset":"7"})");
  EXPECT_EQ(page(node, R"({"count":0,"offset":"60"})")["exhausted"], true);
  EXPECT_EQ(page(node, R"({"count":256})")["rows"].size(), 60u);
  // A count or offset of the wrong type, or a negative or fractional count, still gives a page
  // that starts at rank 0. An offset given as a string is parsed, and bad text there is refused,
  // as the checks below show.
  for (const char* other : {R"({"count":"10"})", R"({"count":-1})", R"({"count":2.5})", R"({"offset":5})"})
    EXPECT_EQ(rank_list(page(node, other)).substr(0, 2), "0 ") << other;
  EXPECT_EQ(rank_list(page(node, R"({"offset":"007","count":2})")), "7 8 ");
  algebra::Budget budget = testing::budget();
  expect_failure(traversal::window(node, J(R"({"count":257})"), budget), "invalid_counting", "Request at most 256 rows.");
  expect_failure(traversal::window(node, J(R"({"offset":"1.5"})"), budget), "nonnegative_integer_required",
                 "Use an exact nonnegative decimal integer.");
  // 2^256 needs 257 bits, so it is the smallest offset that is too large.
  expect_failure(traversal::window(node, J(R"({"offset":")" + decimal(power_of_two(256)) + "\"}"), budget),
                 "computation_limit", "The integer exceeds 256 bits.");

  // A count record that is not exact still lists rows, without an end.
  const Resolved huge = testing::primitive_node(4, 128, true, true);
  // 4^128 equals 2^256, just enough to reach the counting ceiling, so the total is not exact and
  // the page cannot claim to be the last.
  w = page(huge, R"({"count":1})");
  EXPECT_EQ(w["total"]["status"], "limitExceeded");
  EXPECT_EQ(w["exhausted"], false);
}

// The leading number keeps the ids distinct. For up to ten members it is one digit, so each id has
// exactly the given width and rows have equal size.
std::string long_pool(int members, std::size_t width) {
  std::string out = R"([{"kind":"named","id":"p","name":"P","members":[)";
  for (int i = 0; i < members; ++i)
    out += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + std::string(width - 1, 'y') + R"(","label":""})";
  return out + "]}]";
}

TEST(CountingWindows, RankPathByteBound) {
  const Resolved wide = testing::resolved(space(long_pool(2, 120), draw("d", 128, true, true)));
  // Each row takes 24 + 128 · (29 + 120) = 19,096 bytes, so the byte bound ends the page long
  // before the 256 rows asked for. The cursor must then point at the first row left out, which the
  // second page confirms.
  const json::Value first = page(wide, R"({"count":256})");
  const std::size_t rows = first["rows"].size();
  ASSERT_GT(rows, 0u);
  EXPECT_LE(json::write(first["rows"]).size(), traversal::kWindowBytes);
  EXPECT_EQ(first["exhausted"], false);
  EXPECT_EQ(first["nextCursor"]["offset"], std::to_string(rows));
  const json::Value second = page(wide, R"({"count":1,"offset":")" + std::to_string(rows) + "\"}");
  EXPECT_EQ(second["rows"][0]["rank"], std::to_string(rows));
  Resolved huge;
  huge.kind = Resolved::Kind::Product;
  huge.id = "r";
  // Two components with 128 ids of 1,000 bytes come to more than 256,000 bytes in one row. An
  // empty page would leave the cursor in place forever, so this is a failure instead.
  for (int i = 0; i < 2; ++i) huge.children.push_back(ResolvedChild{"x" + std::to_string(i), testing::wide_primitive(1'000, 128)});
  algebra::Budget budget = testing::budget();
  expect_failure(traversal::window(huge, J("{}"), budget), "presentation_limit",
                 "This single outcome exceeds the window record limit.");
}

TEST(CountingWindows, IndexedPoolRowsStopWhereTheirTextDoes) {
  // Indexed members are measured from their index digits and the pool id's
  // escaped text, not written out: a pool id with escapes and indices of every
  // width must stop the page at the same row as the written text would.
  for (const std::size_t width : {1'700u, 1'701u, 2'500u}) {
    Resolved node;
    node.id = "d";
    // The quote and the backslash take two bytes each once escaped, and the control character
    // takes six, so measuring the raw id would come out too small.
    node.primitive.pool = std::string("p\"\\\x01\xc3\xa9") + std::string(width, 'z');
    node.primitive.n = 1'000'000;
    node.primitive.k = 40;
    node.primitive.ordered = true;
    node.primitive.repetition = true;
    // The offset is 10^24 - 1, which in base 1,000,000 is 999,999 at each of the last four
    // positions and 0 before them. The next rank carries, leaving a single 1 followed by four
    // zeros, so the index widths change sharply between the first row and the second.
    const json::Value w = page(node, R"({"count":256,"offset":"999999999999999999999999"})");
    const std::size_t rows = w["rows"].size();
    ASSERT_GT(rows, 0u) << width;
    const json::Value next = page(node, R"({"count":1,"offset":")" + w["nextCursor"]["offset"].get<std::string>() + "\"}");
    const std::size_t taken = json::write(w["rows"]).size();
    EXPECT_LE(taken, traversal::kWindowBytes) << width;
    // Together the two checks fix the stopping row: the rows taken fit, and adding the next one
    // would not. A size estimate that is too high would end the page early and fail here.
    EXPECT_GT(taken + json::write(next["rows"][0]).size(), traversal::kWindowBytes) << width;
  }
}

TEST(CountingWindows, ExactlyAtTheByteBound) {
  // A row of k positions whose member ids have w bytes takes 24 + k (29 + w)
  // bytes: 79 positions of 204-byte ids give 18,431. The measure is the rows
  // gathered so far (brackets and commas) plus the new row, without the comma
  // before it: exactly 184,320 for the tenth row, which is taken.
  for (const auto& [width, rows] : std::initializer_list<std::pair<std::size_t, std::size_t>>{{204, 10}, {205, 9}}) {
    const Resolved node = testing::wide_primitive(width, 79, "d", 2);
    const json::Value w = page(node, R"({"count":256})");
    ASSERT_EQ(w["rows"].size(), rows) << width;
    // The ten rows are 10 · 18,431 bytes plus 2 brackets and 9 commas, 184,321 in all, one over
    // the bound because the comma before the last row is not measured. With 205-byte ids a row has
    // 18,510 bytes, and nine of them need 8 commas. Ranks 0 to 9 have one digit, which keeps the
    // rows equal.
    EXPECT_EQ(json::write(w["rows"]).size(), width == 204 ? traversal::kWindowBytes + 1 : 2 + 9 * 18'510 + 8);
    EXPECT_EQ(w["nextCursor"]["offset"], std::to_string(rows));
  }
  // The scan path sums the rows alone: 104 positions of 148-byte ids give
  // 18,432 bytes a row, ten of them exactly 184,320.
  for (const auto& [width, rows] : std::initializer_list<std::pair<std::size_t, std::size_t>>{{148, 10}, {149, 9}}) {
    // The condition's member and bound keep their defaults. As the expected rows and extent end
    // agree, it turns no scanned candidate away, so only the byte bound stops the page.
    Resolved node;
    node.kind = Resolved::Kind::Constrained;
    node.id = "c";
    node.base = std::make_unique<Resolved>(testing::wide_primitive(width, 104, "d", 2));
    node.predicate.kind = ResolvedPredicate::Kind::Occurrences;
    node.predicate.comparison = "ge";
    const json::Value w = page(node, R"({"count":256})");
    ASSERT_EQ(w["rows"].size(), rows) << width;
    EXPECT_EQ(w["total"]["reason"], "recordLimit");
    // The candidate that did not fit is left outside the extent, so the end is the base rank of
    // the first row not shown.
    EXPECT_EQ(w["baseExtent"]["end"], std::to_string(rows));
  }
}

TEST(CountingWindows, ScanPathPages) {
  // Ordered pairs from b0, b1, b2 that hold b0: base ranks 0, 1, 2, 3 and 6.
  const Resolved node = testing::resolved(space(kPools, filtered("c", draw("d", 2, true, true, "b"))));
  // A scan from 0 to the end of the base has seen all nine candidates, so its five matches are an
  // exact total.
  json::Value w = page(node, "{}");
  EXPECT_EQ(rank_list(w), "0 1 2 3 6 ");
  EXPECT_EQ(json::write(w["total"]), R"({"status":"exact","value":"5"})");
  EXPECT_EQ(w["exhausted"], true);
  EXPECT_TRUE(w["nextCursor"].is_null());
  EXPECT_EQ(json::write(w["baseExtent"]), R"({"end":"9","scanned":"9","start":"0"})");
  // The offset is a base rank and not an ordinal among the matches: rank 2 itself matches and
  // comes first. Ranks 0 and 1 were not examined, so the total stays partial at three even though
  // the scan reached the end.
  w = page(node, R"({"offset":"2"})");
  EXPECT_EQ(rank_list(w), "2 3 6 ");
  EXPECT_EQ(json::write(w["total"]), R"({"matchedSoFar":"3","reason":"workLimit","status":"partial"})");
  EXPECT_EQ(w["exhausted"], true);
  // The scan stops as soon as the second row is found, after two candidates, and the cursor
  // continues from base rank 2.
  w = page(node, R"({"count":2})");
  EXPECT_EQ(rank_list(w), "0 1 ");
  EXPECT_EQ(w["exhausted"], false);
  EXPECT_EQ(json::write(w["nextCursor"]), R"({"offset":"2"})");
  EXPECT_EQ(json::write(w["baseExtent"]), R"({"end":"2","scanned":"2","start":"0"})");
  // With no rows wanted nothing is scanned, so there is not even a partial count to report, and
  // the cursor stays at 4.
  w = page(node, R"({"count":0,"offset":"4"})");
  EXPECT_EQ(json::write(w),
            R"({"baseExtent":{"end":"4","scanned":"0","start":"4"},"exhausted":false,"kind":"outcomes","nextCursor":{"offset":"4"},"rows":[],"total":{"status":"unavailable"}})");
}

}  // namespace
}  // namespace lumaro::counting::composite_tests
