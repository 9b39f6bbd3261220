/*
 * Builds small counting nodes, puts JSON requests to the claim, tree and group views, and compares
 * the JSON answers or the exact refusal text. Most nodes come from a pool size, a draw length and
 * two flags for order and repetition, so expected totals can be worked out by hand. The helpers
 * that wrap a view make a fresh budget for each call, so one request's spending cannot alter the
 * next. Refusal checks call the views directly with a budget shared inside the test. Many
 * expectations compare serialized text, so key order and the choice of string or number are part
 * of what is checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/counts.hpp"
#include "core/counting/traversal.hpp"
#include "core/counting/views.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::views_tests {
namespace {

using testing::draw;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space;

// Reports a refusal as a non-fatal failure carrying its message, then returns a null value instead
// of dereferencing the empty result. The calling test therefore goes on to its own checks.
json::Value answer(core::Result<json::Value> result) {
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  return result ? *result : json::Value();
}

json::Value claimed(const Resolved& root, const json::Value& claim) {
  algebra::Budget budget = testing::budget();
  return answer(views::claim(root, json::Value{{"claim", claim}}, budget));
}

// Gives JSON text rather than a value so that requests can be spliced together. For example,
// pair(0, 1) parses a two-element array holding pm0 and pm1, both from pool p.
std::string m(int i) { return R"({"memberId":"pm)" + std::to_string(i) + R"(","poolId":"p"})"; }
json::Value pair(int a, int b) { return J("[" + m(a) + "," + m(b) + "]"); }

// Keeps the two-member draws in which pm0 occurs at least once. The predicate means that matches
// have to be found by visiting candidates, which is what lets the tests below produce partial
// counts and unavailable completions.
const std::string kFiltered =
    R"({"kind":"constrained","id":"c","base":)" + draw("d", 2, true, true) +
    R"(,"predicate":{"kind":"occurrences","member":{"memberId":"pm0","poolId":"p"},"comparison":"ge","bound":{"kind":"literal","value":"1"}}})";

TEST(CountingClaims, CountClaims) {
  const Resolved node = testing::primitive_node(5, 3, true, false);  // 60 outcomes
  // The node has 5 * 4 * 3 = 60 outcomes. Proposed counts are compared as numbers, so "060" is
  // established, yet the answer repeats the claim's own spelling while the evidence shows the
  // plain "60".
  for (const auto& [value, verdict] : std::initializer_list<std::pair<std::string, std::string>>{
           {"60", "established"}, {"060", "established"}, {"61", "refuted"}}) {
    const json::Value v = claimed(node, json::Value{{"kind", "count"}, {"value", value}});
    EXPECT_EQ(v["outcome"], verdict) << value;
    EXPECT_EQ(v["evidence"]["value"], "60");
    EXPECT_EQ(v["claim"]["value"], value);
    EXPECT_EQ(v["kind"], "claim");
    EXPECT_EQ(v["checkerVersion"], 1);
  }
  algebra::Budget budget = testing::budget();
  // A count has to be text: the JSON number 60 is refused before any parsing. The text "-60" gets
  // past that check and fails in the decimal reader, which has a different error code.
  expect_failure(views::claim(node, J(R"({"claim":{"kind":"count","value":60}})"), budget), "invalid_counting",
                 "Supply the proposed count.");
  expect_failure(views::claim(node, J(R"({"claim":{"kind":"count","value":"-60"}})"), budget),
                 "nonnegative_integer_required", "Use an exact nonnegative decimal integer.");
  // The total here is 4^128 = 2^256, too large to be given exactly. The verdict is then
  // unavailable, even for a claim of 1, rather than refuted.
  const Resolved huge = testing::primitive_node(4, 128, true, true);
  EXPECT_EQ(claimed(huge, J(R"({"kind":"count","value":"1"})"))["outcome"], "unavailable");

  // Partial count: 10 matched so far.
  const Resolved filtered = testing::resolved(space("[" + named_pool(3) + "]", kFiltered));
  // A partial count is only a lower bound. Three matches already exceed 2, so that claim is
  // refuted, but 3 and 500 stay undecided because unvisited candidates might still match.
  for (const auto& [value, verdict] : std::initializer_list<std::pair<std::string, std::string>>{
           {"2", "refuted"}, {"3", "unavailable"}, {"500", "unavailable"}}) {
    algebra::Budget spent = testing::budget();
    spent.candidates = 99'997;  // three candidates: ranks 0, 1, 2 all match
    const json::Value v = answer(views::claim(
        filtered, json::Value{{"claim", {{"kind", "count"}, {"value", value}}}}, spent));
    EXPECT_EQ(v["evidence"]["status"], "partial");
    EXPECT_EQ(v["outcome"], verdict) << value;
  }
}

TEST(CountingClaims, MembershipAndRefusals) {
  const Resolved node = testing::primitive_node(3, 2, true, false);
  // Without repetition, pm1 twice is not an outcome. The verdict judges the claim and not the
  // membership: claiming false is established, and claiming true for the same sequence is refuted
  // below.
  json::Value v = claimed(node, json::Value{{"kind", "membership"}, {"holds", false}, {"outcome", pair(1, 1)}});
  EXPECT_EQ(v["outcome"], "established");
  EXPECT_EQ(json::write(v["evidence"]), R"({"holds":false,"outcome":)" + json::write(pair(1, 1)) + "}");
  v = claimed(node, json::Value{{"kind", "membership"}, {"holds", true}, {"outcome", pair(1, 1)}});
  EXPECT_EQ(v["outcome"], "refuted");
  algebra::Budget budget = testing::budget();
  struct Refusal {
    std::string request;
    std::string_view message;
  };
  // Several rows carry two faults to fix which is reported first. An unknown text nodeId is
  // refused before the bad kind, while a numeric nodeId is passed over and the kind is refused
  // instead. A bad "holds" comes before the absent outcome, and an absent list is reported even
  // when its meaning is valid.
  const Refusal refusals[] = {
      {"{}", "Choose a count, membership or outcome-list claim."},
      {R"({"claim":{"nodeId":"zz","kind":"nothing"}})", "Choose a captured constructor."},
      {R"({"claim":{"nodeId":5,"kind":"nothing"}})", "Choose a count, membership or outcome-list claim."},
      {R"({"claim":{"kind":"membership","holds":"true"}})", "State whether membership is claimed."},
      {R"({"claim":{"kind":"outcomeList","meaning":"sample"}})", "Supply at most 256 proposed outcomes."},
      {R"({"claim":{"kind":"outcomeList","outcomes":[],"meaning":"all"}})", "Choose sample or complete list."},
      {R"({"claim":{"kind":"membership","holds":true}})", "Use a member sequence for this outcome."},
  };
  for (const Refusal& r : refusals) {
    const auto result = views::claim(node, J(r.request), budget);
    ASSERT_FALSE(result.has_value()) << r.request;
    EXPECT_EQ(result.error().message, r.message) << r.request;
  }
  json::Value many = json::Value::array();
  // One row past the limit of 256. The rows are also identical, so this shows that the length is
  // checked before duplicates could lead to a refuted verdict.
  for (int i = 0; i < 257; ++i) many.push_back(pair(0, 1));
  expect_failure(views::claim(node, json::Value{{"claim", {{"kind", "outcomeList"}, {"outcomes", many}, {"meaning", "sample"}}}}, budget),
                 "invalid_counting", "Supply at most 256 proposed outcomes.");

  // The 32 KiB bound on the claim's compact text, at and past it.
  json::Value at_bound = json::Value{{"kind", "nothing"}, {"pad", ""}};
  // Measures the text with an empty pad. Each 'x' then adds exactly one byte, so a pad of 32,768 -
  // base characters lands on the bound.
  const std::size_t base = json::write(at_bound).size();
  at_bound["pad"] = std::string(32'768 - base, 'x');
  ASSERT_EQ(json::write(at_bound).size(), 32'768u);
  // At the bound the claim passes the size check and is refused for its kind. One byte more and
  // the size refusal comes first.
  expect_failure(views::claim(node, json::Value{{"claim", at_bound}}, budget), "invalid_counting",
                 "Choose a count, membership or outcome-list claim.");
  at_bound["pad"] = std::string(32'769 - base, 'x');
  expect_failure(views::claim(node, json::Value{{"claim", at_bound}}, budget), "invalid_counting",
                 "Keep the claim within 32 KiB.");
}

TEST(CountingClaims, OutcomeLists) {
  const Resolved node = testing::primitive_node(3, 2, true, false);  // 6 outcomes
  // Builds an outcome-list claim from parsed rows. The meaning is passed through unchecked,
  // leaving its validation to the view.
  auto list = [](std::vector<json::Value> rows, std::string_view meaning) {
    json::Value outcomes = json::Value::array();
    for (json::Value& row : rows) outcomes.push_back(std::move(row));
    return json::Value{{"kind", "outcomeList"}, {"meaning", std::string(meaning)}, {"outcomes", std::move(outcomes)}};
  };
  json::Value v = claimed(node, list({pair(0, 1), pair(1, 0), pair(2, 1)}, "sample"));
  EXPECT_EQ(v["outcome"], "established");
  EXPECT_EQ(json::write(v["evidence"]), R"({"distinctMembers":3,"extent":"sample"})");
  EXPECT_EQ(json::write(claimed(node, list({}, "sample"))["evidence"]), R"({"distinctMembers":0,"extent":"sample"})");
  v = claimed(node, list({pair(0, 1), pair(1, 1), pair(0, 1)}, "sample"));
  EXPECT_EQ(v["outcome"], "refuted");
  EXPECT_EQ(json::write(v["evidence"]), R"({"reason":"duplicate","row":2})");
  v = claimed(node, list({pair(0, 1), pair(0, 1), pair(1, 1)}, "sample"));
  EXPECT_EQ(json::write(v["evidence"]), R"({"reason":"notMember","row":2})");
  // A complete list must name all 3 * 2 = 6 ordered pairs. The three rows tried next are valid and
  // distinct but leave three pairs out, so that claim is refuted.
  v = claimed(node, list({pair(0, 1), pair(0, 2), pair(1, 0), pair(1, 2), pair(2, 0), pair(2, 1)}, "complete"));
  EXPECT_EQ(v["outcome"], "established");
  EXPECT_EQ(v["evidence"]["value"], "6");
  EXPECT_EQ(claimed(node, list({pair(0, 1), pair(0, 2), pair(1, 0)}, "complete"))["outcome"], "refuted");
  // Two members cannot be drawn from a pool of one without repetition, so there are zero outcomes
  // and the empty list is complete.
  const Resolved empty = testing::primitive_node(1, 2, true, false);
  EXPECT_EQ(claimed(empty, list({}, "complete"))["outcome"], "established");
  algebra::Budget budget = testing::budget();
  // A row that cannot be read as a member sequence fails the whole request, even though the
  // repeated row before it would otherwise have given a verdict.
  expect_failure(views::claim(node, json::Value{{"claim", list({pair(0, 1), pair(0, 1), J("{}")}, "sample")}}, budget),
                 "invalid_counting", "Use a member sequence for this outcome.");
}

json::Value explored(const Resolved& node, std::string_view request) {
  algebra::Budget budget = testing::budget();
  return answer(views::tree(node, J(request), budget));
}

TEST(CountingTree, ChildrenOfAPrefix) {
  const Resolved pairs = testing::primitive_node(5, 2, false, false);
  // Unordered outcomes are written in pool order, so after pm3 only pm4 can follow.
  json::Value t = explored(pairs, R"({"prefix":[)" + m(3) + "]}");
  ASSERT_EQ(t["rows"].size(), 1u);
  EXPECT_EQ(json::write(t["rows"][0]),
            R"({"complete":true,"completions":{"status":"exact","value":"1"},"member":)" + m(4) + R"(,"prefix":[)" + m(3) +
                "," + m(4) + "]}");
  EXPECT_TRUE(t["nextCursor"].is_null());
  EXPECT_EQ(t["kind"], "tree");
  EXPECT_EQ(t["baseOnly"], false);
  // With three places to fill, pm3 then pm4 leaves nobody for the last one. Branches without
  // completions are left out rather than listed with a count of zero.
  const Resolved triples = testing::primitive_node(5, 3, false, false);
  t = explored(triples, R"({"prefix":[)" + m(3) + "]}");
  EXPECT_TRUE(t["rows"].empty());
  EXPECT_TRUE(t["nextCursor"].is_null());

  const Resolved ordered = testing::primitive_node(2, 2, true, true);
  t = explored(ordered, "{}");
  ASSERT_EQ(t["rows"].size(), 2u);
  // After the first of two places, either member can fill the second, giving 2 completions. A
  // row's "complete" describes the prefix extended by that member, while the top-level one
  // describes the requested prefix.
  EXPECT_EQ(t["rows"][1]["completions"]["value"], "2");
  EXPECT_EQ(t["rows"][1]["complete"], false);
  EXPECT_EQ(t["complete"], false);
  t = explored(ordered, R"({"prefix":[)" + m(0) + "]}");
  EXPECT_EQ(t["rows"][0]["complete"], true);
  EXPECT_EQ(t["rows"][0]["completions"]["value"], "1");
  // A request that lists nothing, through a full prefix or a zero count, hands its own offset back
  // as the cursor.
  t = explored(ordered, R"({"prefix":[)" + m(0) + "," + m(1) + R"(],"offset":"1"})");
  EXPECT_TRUE(t["rows"].empty());
  EXPECT_EQ(t["complete"], true);
  EXPECT_EQ(json::write(t["nextCursor"]), R"({"offset":"1"})");
  t = explored(ordered, R"({"count":0})");
  EXPECT_EQ(json::write(t["nextCursor"]), R"({"offset":"0"})");
  // The offset is read only from text. The number 3 is ignored and both children are returned,
  // whereas a real offset of 3 would lie past this pool of two.
  EXPECT_EQ(explored(ordered, R"({"offset":3})")["rows"].size(), 2u);
  EXPECT_TRUE(explored(ordered, R"({"offset":"1000000"})")["nextCursor"].is_null());
  // A count that is text, negative or fractional falls back to 32 rows instead of being refused.
  // The pool of 40 is large enough to tell that default from a full listing.
  for (const char* other : {R"({"count":"5"})", R"({"count":-1})", R"({"count":2.5})"})
    EXPECT_EQ(explored(testing::primitive_node(40, 1, true, true), other)["rows"].size(), 32u);
  EXPECT_EQ(explored(testing::primitive_node(70, 1, true, true), R"({"count":64})")["rows"].size(), 64u);
}

TEST(CountingTree, RefusalsInTheirOrder) {
  const Resolved unordered = testing::primitive_node(5, 2, false, false);
  algebra::Budget budget = testing::budget();
  struct Case {
    std::string request;
    std::string_view message;
  };
  // A repeated member is infeasible rather than out of order, as is a prefix longer than the draw.
  // The offset is parsed before the count is checked, so a request with both wrong reports the
  // offset.
  const Case cases[] = {
      {R"({"prefix":null})", "Use a member sequence for this outcome."},
      {R"({"prefix":[)" + m(2) + "," + m(1) + "]}", "Put an unordered outcome in captured pool order."},
      {R"({"prefix":[)" + m(1) + "," + m(1) + "]}", "Choose a feasible prefix."},
      {R"({"prefix":[)" + m(1) + "," + m(2) + "," + m(3) + "]}", "Choose a feasible prefix."},
      {R"({"offset":"1000001"})", "Choose a child offset within the pool."},
      {R"({"offset":"x","count":65})", "Use an exact nonnegative decimal integer."},
      {R"({"count":65})", "Request at most 64 rows."},
  };
  for (const Case& c : cases) {
    const auto result = views::tree(unordered, J(c.request), budget);
    ASSERT_FALSE(result.has_value()) << c.request;
    EXPECT_EQ(result.error().message, c.message) << c.request;
  }
  const Resolved product = testing::resolved(space("[" + named_pool(2) + "]",
      R"({"kind":"product","id":"r","parts":[{"id":"x","label":"","choice":)" + draw("d", 1, true, true) + "}]}"));
  expect_failure(views::tree(product, J("{}"), budget), "invalid_counting",
                 "Choose a primitive construction to explore its branches.");
  // Two places, order and repetition would all allow x twice, but x has a multiplicity of one. The
  // multiplicities therefore limit the prefix even with the repetition flag set.
  Primitive arrangement;
  arrangement.n = 2;
  arrangement.k = 2;
  arrangement.multiplicities = std::vector<std::uint64_t>{1, 1};
  arrangement.ordered = arrangement.repetition = true;
  arrangement.members = {J(R"({"typeId":"x"})"), J(R"({"typeId":"y"})")};
  Resolved node;
  node.primitive = arrangement;
  expect_failure(views::tree(node, J(R"({"prefix":[{"typeId":"x"},{"typeId":"x"}]})"), budget), "invalid_counting",
                 "Choose a feasible prefix.");
}

TEST(CountingTree, ConstrainedBasesAndTheCeiling) {
  const Resolved filtered = testing::resolved(space("[" + named_pool(3) + "]", kFiltered));
  const json::Value t = explored(filtered, "{}");
  // The tree of a constrained node shows the branches of its base. All three members appear, but
  // their completions are unavailable because the condition can be settled only by traversal.
  EXPECT_EQ(t["baseOnly"], true);
  ASSERT_EQ(t["rows"].size(), 3u);
  for (const auto& row : t["rows"])
    EXPECT_EQ(json::write(row["completions"]), R"({"reason":"conditionRequiresTraversal","status":"unavailable"})");
  // 4^128 = 2^256 outcomes: children of the empty prefix have 2^254 each.
  Resolved node;
  node.primitive = testing::primitive_node(4, 128, true, true).primitive;
  EXPECT_EQ(explored(node, "{}")["rows"][0]["completions"]["value"], decimal(power_of_two(254)));
  node.primitive = testing::primitive_node(16, 65, true, true).primitive;  // 16^64 = 2^256 per child
  // Going over the ceiling withholds only the count: the child row is still listed. Together with
  // the exact 2^254 above, this brackets the limit.
  EXPECT_EQ(json::write(explored(node, "{}")["rows"][0]["completions"]), R"({"status":"limitExceeded"})");
}

json::Value grouped(const Resolved& node, std::string_view request) {
  algebra::Budget budget = testing::budget();
  return answer(views::groups(node, J(request), budget));
}

// Joins the member ids of each row and ends the row with a space, so expected strings have a
// trailing one. Members without a memberId show as "?".
std::string texts(const json::Value& rows, std::string_view field) {
  std::string out;
  for (const auto& row : rows) {
    for (const auto& member : row[std::string(field)]) out += member.contains("memberId") ? member["memberId"].get<std::string>() : "?";
    out += " ";
  }
  return out;
}

TEST(CountingGroups, TheSelectionsOfADraw) {
  const Resolved node = testing::primitive_node(3, 2, true, false);
  json::Value g = grouped(node, "{}");
  EXPECT_EQ(g["orderedTotal"]["value"], "6");
  EXPECT_EQ(g["unorderedTotal"]["value"], "3");
  EXPECT_EQ(g["relation"], "uniformFactorial");
  EXPECT_EQ(texts(g["groups"], "outcome"), "pm0pm1 pm0pm2 pm1pm2 ");
  // Two distinct members can be ordered in 2! = 2 ways, so the 6 ordered outcomes fall into 3
  // equal groups, hence the uniform relation.
  for (const auto& row : g["groups"]) EXPECT_EQ(json::write(row["multiplicity"]), R"({"status":"exact","value":"2"})");
  EXPECT_EQ(g["exhausted"], true);
  EXPECT_TRUE(g["nextCursor"].is_null());
  EXPECT_EQ(g["groupRank"], "0");
  EXPECT_EQ(json::write(g["selectedGroup"]), "[" + m(0) + "," + m(1) + "]");
  EXPECT_EQ(texts(g["members"], "outcome"), "pm0pm1 pm1pm0 ");
  EXPECT_EQ(texts(g["members"], "group"), "pm0pm1 pm0pm1 ");
  EXPECT_TRUE(g["nextMemberOffset"].is_null());
  EXPECT_EQ(g["projectionScope"], "orderedSpace");
  EXPECT_EQ(texts(g["projection"], "outcome"), "pm0pm1 pm0pm2 pm1pm0 pm1pm2 pm2pm0 pm2pm1 ");
  // Pairs each ordered outcome with its selection in pool order, so pm1pm0 maps to pm0pm1.
  EXPECT_EQ(texts(g["projection"], "group"), "pm0pm1 pm0pm2 pm0pm1 pm1pm2 pm0pm2 pm1pm2 ");
  EXPECT_EQ(g["length"], "2");
  EXPECT_EQ(g["kind"], "groups");
  // The unordered draw gives an identical answer, since the view describes both orderings
  // whichever one the node uses.
  EXPECT_EQ(grouped(testing::primitive_node(3, 2, false, false), "{}"), g);

  // With repetition the groups differ in size: 1 + 2 + 1 makes the 4 ordered outcomes. No single
  // factorial relates the totals, so the relation changes.
  const json::Value repeated = grouped(testing::primitive_node(2, 2, true, true), "{}");
  EXPECT_EQ(texts(repeated["groups"], "outcome"), "pm0pm0 pm0pm1 pm1pm1 ");
  EXPECT_EQ(repeated["groups"][1]["multiplicity"]["value"], "2");
  EXPECT_EQ(repeated["groups"][2]["multiplicity"]["value"], "1");
  EXPECT_EQ(repeated["relation"], "groupMultiplicity");

  g = grouped(node, R"({"count":1})");
  EXPECT_EQ(g["groups"].size(), 1u);
  EXPECT_EQ(json::write(g["nextCursor"]), R"({"offset":"1"})");
  EXPECT_EQ(g["projectionScope"], "selectedGroup");
  EXPECT_EQ(g["projection"], g["members"]);
  EXPECT_EQ(grouped(node, R"({"count":2,"offset":"2"})")["groups"].size(), 1u);
  // "exhausted" depends on whether offset plus rows reaches the 3 groups, not on whether the page
  // is empty: a zero count gives false at offset 0 and true at offset 3.
  EXPECT_EQ(grouped(node, R"({"count":3})")["exhausted"], true);
  EXPECT_EQ(grouped(node, R"({"count":0})")["exhausted"], false);
  EXPECT_EQ(grouped(node, R"({"count":0,"offset":"3"})")["exhausted"], true);
  g = grouped(node, R"({"offset":"3"})");
  EXPECT_TRUE(g["groups"].empty());
  EXPECT_TRUE(g["selectedGroup"].is_null());
  EXPECT_TRUE(g["members"].empty());
  EXPECT_TRUE(g["nextMemberOffset"].is_null());
  // The selected rank follows the offset when groupRank is absent, but a groupRank given as a
  // number reads as zero.
  EXPECT_EQ(grouped(node, R"({"offset":"1","groupRank":5})")["groupRank"], "0");
  EXPECT_EQ(grouped(node, R"({"offset":"1"})")["groupRank"], "1");
}

TEST(CountingGroups, MembersPageAndRefusals) {
  const Resolved five = testing::primitive_node(5, 5, true, false);
  json::Value g = grouped(five, "{}");
  // The single group holds 5! = 120 orderings, served as pages of 64 and 56. Ranks count from the
  // start of the group, so the second page begins at 64.
  EXPECT_EQ(g["groups"][0]["multiplicity"]["value"], "120");
  EXPECT_EQ(g["members"].size(), 64u);
  EXPECT_EQ(g["nextMemberOffset"], "64");
  EXPECT_EQ(g["projectionScope"], "selectedGroup");
  g = grouped(five, R"({"memberOffset":"64"})");
  EXPECT_EQ(g["members"].size(), 56u);
  EXPECT_EQ(g["members"][0]["rank"], "64");
  EXPECT_TRUE(g["nextMemberOffset"].is_null());

  // Long member values: fewer members fit in 51,200 bytes.
  std::string pool = R"([{"kind":"named","id":"p","name":"P","members":[)";
  // Each id is 128 characters long, a digit and 127 letters, so that five of them make every row
  // large.
  for (int i = 0; i < 5; ++i)
    pool += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + std::string(127, 'z') + R"(","label":""})";
  const Resolved long_five = testing::resolved(space(pool + "]}]", draw("d", 5, true, false)));
  g = grouped(long_five, "{}");
  const std::size_t fitted = g["members"].size();
  // Fewer than 64 rows shows that the byte limit, not the row limit, ended the page.
  ASSERT_GT(fitted, 0u);
  ASSERT_LT(fitted, 64u);
  std::size_t bytes = 0;
  for (const auto& row : g["members"]) bytes += json::write(row).size();
  const json::Value next = grouped(long_five, R"({"memberOffset":")" + std::to_string(fitted) + "\"}");
  EXPECT_LE(bytes, 51'200u);
  // The page must also be as full as possible: adding the next page's first row would pass the
  // limit.
  EXPECT_GT(bytes + json::write(next["members"][0]).size(), 51'200u);
  EXPECT_EQ(g["nextMemberOffset"], std::to_string(fitted));

  algebra::Budget budget = testing::budget();
  expect_failure(views::groups(five, J(R"({"count":65})"), budget), "invalid_counting", "Request at most 64 rows.");
  const Resolved filtered = testing::resolved(space("[" + named_pool(3) + "]", kFiltered));
  expect_failure(views::groups(filtered, J("{}"), budget), "invalid_counting",
                 "Grouping order applies to an unconstrained draw.");
  Resolved arrangement;
  // Setting the multiplicities, even to an empty list, is enough for the node to be refused as
  // something other than a draw.
  arrangement.primitive.multiplicities = std::vector<std::uint64_t>{};
  expect_failure(views::groups(arrangement, J("{}"), budget), "invalid_counting", "Grouping order applies to a draw.");
}

}  // namespace
}  // namespace lumaro::counting::views_tests
