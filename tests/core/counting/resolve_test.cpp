/*
 * Checks how a specification and a JSON object of parameter values become a tree of Resolved
 * nodes, and what those nodes then answer. The tests write both inputs as JSON text and call
 * resolve without calling validate first. Sizes end up as n and k in a Primitive, which converts
 * between members and indices; conditions end up as a predicate that tests an outcome and charges
 * a Budget. Failures are compared by code and exact message, so rewording a message in the engine
 * breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/resolve.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::resolve_tests {
namespace {

using testing::draw;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;

const std::string kParameterDraw =
    R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"ordered","repetition":"allowed"})";

// The cell text goes in unquoted after the key k, so it has to be a complete JSON value. Empty
// pools text selects one named pool of three members.
core::Result<Resolved> with_cell(std::string_view cell, std::string_view pools = "") {
  const std::string pool_list = pools.empty() ? "[" + named_pool(3) + "]" : std::string(pools);
  const Specification s = space(pool_list, kParameterDraw, R"([{"id":"k","name":"k"}])");
  return resolve(s, J(std::string(R"({"k":)") + std::string(cell) + "}"));
}

TEST(CountingResolution, SizesFromCellsAndLiteralsUnderTheirLimits) {
  EXPECT_EQ(with_cell(R"({"status":"exact","value":"128"})")->primitive.k, 128u);
  expect_failure(with_cell(R"({"status":"exact","value":"129"})"), "input_limit", "This field supports at most 128.");
  // Thirty nines do not fit in 64 bits, whose largest value has twenty digits. The same message as
  // for 129 shows that such a size is refused and does not wrap round to a small one.
  expect_failure(with_cell(R"({"status":"exact","value":")" + std::string(30, '9') + "\"}"), "input_limit",
                 "This field supports at most 128.");
  // The value has to be a decimal string, so the JSON number 7 is refused although 7 is a valid
  // size.
  expect_failure(with_cell(R"({"status":"exact","value":7})"), "invalid_counting", "Use an exact parameter value.");
  expect_failure(with_cell(R"({"status":"exact","value":"x"})"), "nonnegative_integer_required",
                 "Use an exact nonnegative decimal integer.");
  expect_failure(with_cell(R"({"status":"missingInput","diagnostic":{"code":"missing_input","message":"Type k."}})"),
                 "missing_input", "Type k.");
  // The diagnostic has no code here, yet the failure carries missing_input. Its empty message is
  // kept and not replaced by the text for an unset parameter.
  expect_failure(with_cell(R"({"status":"missingInput","diagnostic":{"message":""}})"), "missing_input", "");
  expect_failure(with_cell(R"({"status":"incompatibleInput"})"), "incompatible_input",
                 "This parameter requires an exact nonnegative integer.");
  expect_failure(with_cell("3"), "incompatible_input", "This parameter requires an exact nonnegative integer.");
  const Specification s = space("[" + named_pool(3) + "]", kParameterDraw, R"([{"id":"k","name":"k"}])");
  expect_failure(resolve(s, J("{}")), "missing_input", "A parameter is unset.");
  expect_failure(resolve(s, J("null")), "missing_input", "A parameter is unset.");

  // The size becomes primitive.n under a limit of 1,000,000, separate from the 128 that bounds
  // lengths. Size 0 resolves too, even though the draw asks for one member.
  auto indexed = [](std::string_view size) { return resolve(space("[" + testing::indexed_pool(size) + "]", draw("d", 1, true, true)), J("{}")); };
  EXPECT_EQ(indexed("1000000")->primitive.n, 1'000'000u);
  EXPECT_EQ(indexed("0")->primitive.n, 0u);
  expect_failure(indexed("1000001"), "input_limit", "This field supports at most 1000000.");
}

TEST(CountingResolution, DrawsAndArrangementsBecomePrimitives) {
  const Resolved named = testing::resolved(space("[" + named_pool(3) + "]", draw("d", 2, false, true)));
  EXPECT_EQ(named.primitive.n, 3u);
  EXPECT_EQ(named.primitive.k, 2u);
  EXPECT_FALSE(named.primitive.ordered);
  EXPECT_TRUE(named.primitive.repetition);
  EXPECT_FALSE(named.primitive.pool.has_value());
  // member and index are inverses: pm2 stands at 2, counted from zero. The lookup accepts its keys
  // in either order.
  EXPECT_EQ(json::write(named.primitive.member(2)), R"({"memberId":"pm2","poolId":"p"})");
  EXPECT_EQ(*named.primitive.index(J(R"({"poolId":"p","memberId":"pm2"})")), 2u);

  // The length k of an arrangement is not written in the text: it is the sum of the two
  // multiplicities.
  auto arrangement = [](std::string_view a, std::string_view b) {
    return resolve(space("[]", R"({"kind":"multisetArrangement","id":"m","types":[{"id":"x","label":"","multiplicity":{"kind":"literal","value":")" +
                                       std::string(a) + R"("}},{"id":"y","label":"","multiplicity":{"kind":"literal","value":")" + std::string(b) + "\"}}]}"),
                   J("{}"));
  };
  const auto zero = arrangement("0", "0");
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->primitive.k, 0u);
  EXPECT_EQ(zero->primitive.members.size(), 2u);
  // Two limits apply. 100 + 28 = 128 fits, while 100 + 29 = 129 breaks the limit on the sum
  // although both numbers are fine alone. A single 129 is reported with the message for one field,
  // not the one for the sum.
  EXPECT_EQ(arrangement("100", "28")->primitive.k, 128u);
  expect_failure(arrangement("100", "29"), "input_limit", "An arrangement supports at most 128 positions.");
  expect_failure(arrangement("129", "0"), "input_limit", "This field supports at most 128.");

  const std::string labelled =
      R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed","slotLabels":["a","b","c"]})";
  // Three role labels meet a length of 2. A length may come from a parameter, so the number to
  // compare with is known once sizes are resolved.
  expect_failure(resolve(space("[" + named_pool(3) + "]", labelled), J("{}")), "invalid_counting",
                 "The role labels must match the draw length.");
}

TEST(CountingResolution, IndexedMemberReferences) {
  const Resolved node = testing::resolved(space("[" + testing::indexed_pool("10") + "]", draw("d", 2, true, true)));
  const Primitive& p = node.primitive;
  EXPECT_EQ(*p.index(J(R"({"index":"0","poolId":"p"})")), 0u);
  EXPECT_EQ(*p.index(J(R"({"index":"9","poolId":"p"})")), 9u);
  EXPECT_EQ(json::write(p.member(9)), R"({"index":"9","poolId":"p"})");
  const std::string_view outside = "A referenced member is outside this pool.";
  // Ten members have indices 0 to 9. Forty nines get the same answer as 10 and do not wrap round
  // to a valid index.
  expect_failure(p.index(J(R"({"index":"10","poolId":"p"})")), "invalid_counting", outside);
  expect_failure(p.index(J(R"({"index":")" + std::string(40, '9') + R"(","poolId":"p"})")), "invalid_counting", outside);
  // Refusing 09 leaves a member with one spelling, the one that member writes.
  expect_failure(p.index(J(R"({"index":"09","poolId":"p"})")), "invalid_counting",
                 "Use the canonical member index without leading zeroes.");
  expect_failure(p.index(J(R"({"index":9,"poolId":"p"})")), "invalid_counting", "Use an exact member index.");
  expect_failure(p.index(J(R"({"index":"9","poolId":"q"})")), "invalid_counting", "A member belongs to another pool.");
  // An extra key fails with the message for a foreign pool, even though poolId is right.
  expect_failure(p.index(J(R"({"index":"9","poolId":"p","x":1})")), "invalid_counting", "A member belongs to another pool.");
  expect_failure(p.index(J(R"({"index":"-1","poolId":"p"})")), "nonnegative_integer_required",
                 "Use an exact nonnegative decimal integer.");
}

TEST(CountingResolution, ConditionsTestEveryTermAndChargeEachNode) {
  const std::string pools = "[" + named_pool(3) + "]";
  auto condition = [&](std::string_view predicate) {
    Resolved node = testing::resolved(space(
        pools, R"({"kind":"constrained","id":"c","base":)" + draw("d", 3, true, true) + R"(,"predicate":)" + std::string(predicate) + "}"));
    return node;
  };
  auto occurs = [](std::string_view comparison, std::string_view bound) {
    return R"({"kind":"occurrences","member":{"memberId":"pm0","poolId":"p"},"comparison":")" + std::string(comparison) +
           R"(","bound":{"kind":"literal","value":")" + std::string(bound) + "\"}}";
  };
  struct Case {
    std::string predicate;
    Outcome outcome;
    bool holds;
  };
  // An outcome lists member indices, and pm0 is index 0. {1,2,1} holds no 0, so eq 0 is true;
  // {0,2,2} holds one, so le 0 is false; {0,1,0} holds two, so ge 2 is true. Positions count from
  // zero, which makes position 2 the last of three. Position 5 lies past the end and gives a plain
  // false, not a failure.
  const Case cases[] = {
      {occurs("eq", "0"), {1, 2, 1}, true},   {occurs("eq", "0"), {1, 0, 1}, false},
      {occurs("le", "0"), {2, 2, 2}, true},   {occurs("le", "0"), {0, 2, 2}, false},
      {occurs("ge", "0"), {1, 1, 1}, true},   {occurs("ge", "2"), {0, 1, 0}, true},
      {occurs("eq", "2"), {0, 0, 0}, false},
      {R"({"kind":"positionIs","position":5,"member":{"memberId":"pm0","poolId":"p"}})", {0, 0, 0}, false},
      {R"({"kind":"positionIs","position":2,"member":{"memberId":"pm0","poolId":"p"}})", {1, 1, 0}, true},
      {R"({"kind":"not","term":)" + occurs("eq", "0") + "}", {1, 0, 1}, true},
      {R"({"kind":"any","terms":[)" + occurs("eq", "3") + "," + occurs("eq", "1") + "]}", {1, 0, 1}, true},
  };
  for (const Case& c : cases) {
    const Resolved node = condition(c.predicate);
    algebra::Budget budget = testing::budget();
    EXPECT_EQ(*node.predicate.test(c.outcome, budget), c.holds) << c.predicate;
  }
  // {1,1,1} holds no 0, so the first term, eq 3, already makes the conjunction false. The charge
  // is still 3, one for the conjunction and one for each term: evaluation goes on to the second
  // term, and the cost does not drop when the first one fails.
  const Resolved both = condition(R"({"kind":"all","terms":[)" + occurs("eq", "3") + "," + occurs("eq", "1") + "]}");
  algebra::Budget budget = testing::budget();
  EXPECT_FALSE(*both.predicate.test(Outcome{1, 1, 1}, budget));
  EXPECT_EQ(budget.integer_visits, 3u);
  // With the counter at one million the next charge is refused, and the caller gets a failure
  // instead of a truth value.
  budget.integer_visits = 1'000'000;
  expect_failure(both.predicate.test(Outcome{1, 1, 1}, budget), "computation_limit",
                 "Integer calculation reached one million operations.");
  algebra::Budget canceled = testing::canceled_budget();
  expect_failure(both.predicate.test(Outcome{1, 1, 1}, canceled), "canceled", "The calculation was canceled.");
}

TEST(CountingResolution, FindSearchesNodeIdsOnly) {
  const Resolved root = testing::resolved(space(
      "[" + named_pool(3) + "]",
      R"({"kind":"product","id":"r","parts":[{"id":"x","label":"","choice":{"kind":"constrained","id":"c","base":)" +
          draw("d", 1, true, true) +
          R"(,"predicate":{"kind":"positionIs","position":0,"member":{"memberId":"pm0","poolId":"p"}}}}]})"));
  // find returns a pointer to the node inside the tree, not a copy, so it is valid only as long as
  // root is. The search includes the root and passes through a constrained node to its base; x is
  // the id of a part, not of a node, and gives null.
  EXPECT_EQ(root.find("r"), &root);
  ASSERT_NE(root.find("c"), nullptr);
  EXPECT_EQ(root.find("c")->kind, Resolved::Kind::Constrained);
  ASSERT_NE(root.find("d"), nullptr);
  EXPECT_EQ(root.find("d")->kind, Resolved::Kind::Primitive);
  EXPECT_EQ(root.find("x"), nullptr);
}

}  // namespace
}  // namespace lumaro::counting::resolve_tests
