/*
 * Checks which specifications validate accepts, and which code and message it returns for the
 * first broken rule. The builders produce JSON text for pools, parameters, constructions and
 * conditions of a chosen size; the text is read into a Specification, which succeeds for broken
 * rules as well, and is then validated. Tests cover the rules at and past their bounds, the order
 * in which rules are tested, and two queries that work without validation: duplicate labels and
 * the LaTeX notation. Ids have to stay distinct across the builders, or an identity failure hides
 * the rule under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/counting/validate.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::validate_tests {
namespace {

using testing::draw;
using testing::expect_failure;
using testing::J;
using testing::named_pool;
using testing::space_text;

// Several rules share this message: a wrong kind, an empty name, a name of 129 bytes, and
// seventeen pools or parameters all return it, while 128 bytes and sixteen of both pass.
constexpr std::string_view kHead = "Name the counting space and use at most sixteen pools and parameters.";
// Pool members, parts and construction nodes share one set of ids: a draw named pm0 clashes with
// the member pm0, and a part named d with the draw d. An empty id fails as well.
constexpr std::string_view kIds = "Use distinct stable identities within a counting model.";
// Also returned for names of the wrong form. A name starts with a letter here, may hold an
// underscore but no hyphen, passes at 32 characters and fails at 33. PrevTerm and longer names
// that begin with it are refused, with case observed, so prevTerm passes.
constexpr std::string_view kNames = "Use unique parameter names.";
// Returned for member labels, pool names and the role labels of a draw; 128 bytes pass and 129
// fail.
constexpr std::string_view kLabels = "Keep labels within 128 bytes.";
// Products, unions, constrained nodes and draws count as nodes, parts do not. A union of 31 draws
// makes 32 nodes and passes; 32 draws make 33 and fail. A constrained node and its base take a
// level each, so two products above them reach four levels and three make five.
constexpr std::string_view kTree = "Use at most 32 construction nodes and four levels.";
// Returned for an unknown pool and for an order or repetition outside the accepted words. Case
// counts: Ordered is refused where ordered is accepted.
constexpr std::string_view kDraw = "Choose a pool, order and repetition rule.";
// The 32 nodes are counted over the whole specification. In the last case of the table a condition
// has 1 + 9 + 9 = 19 nodes, which would fit alone, but two of them make 38.
constexpr std::string_view kConditions = "Keep conditions within 32 nodes and four levels.";
// Returned for an unknown member, an extra key, an index given as a number, a negative index, and
// a pool member where an arrangement needs a typeId. An index past the pool, 9 in a pool of five,
// is accepted at this stage and is refused when a resolved primitive looks it up.
constexpr std::string_view kMember = "Choose a member belonging to this construction.";

// These two take the ids p, pm0 to pm2 and d, which the builders below avoid. Both are initialized
// in the order written, before any test runs.
const std::string kPool = named_pool(3);
const std::string kDraw3 = draw("d", 2, true, false);

// The name is pasted in without JSON escaping, so it must not contain quotes or backslashes.
std::string with_name(std::string_view name) {
  return R"({"kind":"countingInvestigation","name":")" + std::string(name) + R"(","parameters":[],"pools":[)" + kPool +
         R"(],"root":)" + kDraw3 + "}";
}

std::string parameters(int count, std::string_view name_prefix = "n") {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += R"({"id":"par)" + std::to_string(i) + R"(","name":")" + std::string(name_prefix) + std::to_string(i) + "\"}";
  }
  return out + "]";
}

// The first pool is the one that draws refer to. The others have no members, so raising the count
// tests the bound on pools without coming near the one on named objects.
std::string pools(int count) {
  std::string out = "[" + kPool;
  for (int i = 1; i < count; ++i) out += "," + named_pool(0, "q" + std::to_string(i));
  return out + "]";
}

// Two constrained nodes in one specification need different ids, hence the parameter; the default
// serves a single one.
std::string constrained(std::string_view base, std::string_view predicate, std::string_view id = "c") {
  return R"({"kind":"constrained","id":")" + std::string(id) + R"(","base":)" + std::string(base) +
         R"(,"predicate":)" + std::string(predicate) + "}";
}

std::string occurs(std::string_view member, std::string_view comparison = "ge", std::string_view bound = "1") {
  return R"({"kind":"occurrences","member":{"memberId":")" + std::string(member) +
         R"(","poolId":"p"},"comparison":")" + std::string(comparison) + R"(","bound":{"kind":"literal","value":")" +
         std::string(bound) + "\"}}";
}

// A product of products of ... `depth` levels, the last holding a draw.
std::string nested(int depth, std::string_view leaf) {
  // The leaf is level 1, so nested(4, draw) is three products above one draw. The depth has to be
  // at least 1, because the recursion ends there. Ids carry the depth, which keeps them distinct
  // from level to level.
  if (depth == 1) return std::string(leaf);
  return R"({"kind":"product","id":"n)" + std::to_string(depth) + R"(","parts":[{"id":"part)" + std::to_string(depth) +
         R"(","label":"","choice":)" + nested(depth - 1, leaf) + "}]}";
}

// A tagged union of `count` draws (count + 1 nodes).
std::string wide(int count) {
  std::string out = R"({"kind":"taggedUnion","id":"u","alternatives":[)";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += R"({"id":"a)" + std::to_string(i) + R"(","label":"","choice":)" + draw("d" + std::to_string(i), 1, true, true) + "}";
  }
  return out + "]}";
}

// A conjunction of `count` occurrence terms.
std::string conjunction(int count) {
  // The conjunction is a node itself, so 8 terms make 9 condition nodes.
  std::string out = R"({"kind":"all","terms":[)";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + occurs("pm0");
  return out + "]}";
}

std::string negations(int depth) {
  // The occurrence at the centre is a level of its own: three negations give the four levels
  // allowed, four give five.
  std::string out = occurs("pm0");
  for (int i = 0; i < depth; ++i) out = R"({"kind":"not","term":)" + out + "}";
  return out;
}

TEST(CountingValidation, EachRuleWithItsMessageAtAndPastItsBound) {
  struct Case {
    std::string text;
    std::string_view code;  // empty: accepted
    std::string_view message;
  };
  const std::string unordered = draw("d", 2, false, false);
  // Both types carry the label x. That is valid: ids must differ, labels need not.
  const std::string arrangement =
      R"({"kind":"multisetArrangement","id":"m","types":[{"id":"t1","label":"x","multiplicity":{"kind":"literal","value":"2"}},{"id":"t2","label":"x","multiplicity":{"kind":"literal","value":"1"}}]})";
  // One label for a draw of two would also be the wrong number, but the count is not what
  // validation reports: role labels on an unordered draw are refused as such.
  const std::string labelled = R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"unordered","repetition":"forbidden","slotLabels":["a"]})";
  // Some accepted cases show what validation leaves alone. Drawing 9 from 3 without repetition is
  // valid although it has no outcomes, a product may have no parts, and a condition may name
  // position 7 of an arrangement with three positions. A condition on an unordered draw may count
  // a member but not ask for its position.
  const Case cases[] = {
      {with_name(std::string(128, 'x')), "", ""},
      {with_name(""), "invalid_counting", kHead},
      {with_name(std::string(129, 'x')), "invalid_counting", kHead},
      {R"({"kind":"counting","name":"n","parameters":[],"pools":[],"root":{"kind":"product","id":"r","parts":[]}})", "invalid_counting", kHead},
      {space_text(pools(16), kDraw3, parameters(16)), "", ""},
      {space_text(pools(17), kDraw3), "invalid_counting", kHead},
      {space_text(pools(1), kDraw3, parameters(17)), "invalid_counting", kHead},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"PrevTerm"}])"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"PrevTermX"}])"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"prevTerm"}])"), "", ""},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":")" + std::string(31, 'a') + "_\"}]"), "", ""},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":")" + std::string(33, 'a') + "\"}]"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"1n"}])"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"n-1"}])"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"a","name":"n"},{"id":"b","name":"n"}])"), "invalid_counting", kNames},
      {space_text("[" + kPool + "]", kDraw3, R"([{"id":"","name":"n"}])"), "invalid_counting", kIds},
      {space_text("[" + kPool + "]", draw("pm0", 2, true, false)), "invalid_counting", kIds},
      {space_text("[" + kPool + "]", R"({"kind":"product","id":"r","parts":[{"id":"d","label":"","choice":)" + kDraw3 + "}]}"), "invalid_counting", kIds},
      {space_text(R"([{"kind":"named","id":"p","name":"P","members":[{"id":"a","label":")" + std::string(128, 'y') + R"("}]}])", kDraw3), "", ""},
      {space_text(R"([{"kind":"named","id":"p","name":"P","members":[{"id":"a","label":")" + std::string(129, 'y') + R"("}]}])", kDraw3), "invalid_counting", kLabels},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"parameter","parameterId":"zz"}}])", kDraw3), "invalid_counting", "Choose a declared parameter."},
      {space_text(R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"-1"}}])", kDraw3), "nonnegative_integer_required", "Use an exact nonnegative decimal integer."},
      {space_text("[" + kPool + "]", draw("d", 2, true, false, "nowhere")), "invalid_counting", kDraw},
      {space_text("[" + kPool + "]", R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"Ordered","repetition":"allowed"})"), "invalid_counting", kDraw},
      {space_text("[" + kPool + "]", R"({"kind":"draw","id":"d","poolId":"p","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"yes"})"), "invalid_counting", kDraw},
      {space_text("[" + kPool + "]", labelled), "invalid_counting", "Role labels belong to ordered draws."},
      {space_text("[" + kPool + "]", nested(4, kDraw3)), "", ""},
      {space_text("[" + kPool + "]", nested(5, kDraw3)), "invalid_counting", kTree},
      {space_text("[" + kPool + "]", nested(3, constrained(kDraw3, occurs("pm0")))), "", ""},
      {space_text("[" + kPool + "]", nested(4, constrained(kDraw3, occurs("pm0")))), "invalid_counting", kTree},
      {space_text("[" + kPool + "]", wide(31)), "", ""},
      {space_text("[" + kPool + "]", wide(32)), "invalid_counting", kTree},
      {space_text("[" + kPool + "]", R"({"kind":"product","id":"r","parts":[]})"), "", ""},
      {space_text("[" + kPool + "]", draw("d", 9, true, false)), "", ""},
      {space_text("[" + kPool + "]", constrained(R"({"kind":"product","id":"r","parts":[]})", occurs("pm0"))), "invalid_counting", "Conditions apply to a draw or multiset arrangement."},
      {space_text("[" + kPool + "]", constrained(kDraw3, occurs("pm0", "gt"))), "invalid_counting", "Choose an occurrence comparison."},
      {space_text("[" + kPool + "]", constrained(kDraw3, occurs("zz"))), "invalid_counting", kMember},
      {space_text("[" + kPool + "]", constrained(kDraw3, R"({"kind":"occurrences","member":{"memberId":"pm0","poolId":"p","x":1},"comparison":"eq","bound":{"kind":"literal","value":"1"}})")), "invalid_counting", kMember},
      {space_text("[" + testing::indexed_pool("5") + "]", constrained(kDraw3, R"({"kind":"positionIs","position":0,"member":{"index":3,"poolId":"p"}})")), "invalid_counting", kMember},
      {space_text("[" + testing::indexed_pool("5") + "]", constrained(kDraw3, R"({"kind":"positionIs","position":0,"member":{"index":"9","poolId":"p"}})")), "", ""},
      {space_text("[" + testing::indexed_pool("5") + "]", constrained(kDraw3, R"({"kind":"positionIs","position":0,"member":{"index":"-1","poolId":"p"}})")), "invalid_counting", kMember},
      {space_text("[" + kPool + "]", constrained(unordered, R"({"kind":"positionIs","position":0,"member":{"memberId":"pm0","poolId":"p"}})")), "invalid_counting", "Unordered outcomes have no positions."},
      {space_text("[" + kPool + "]", constrained(arrangement, R"({"kind":"positionIs","position":7,"member":{"typeId":"t1"}})")), "", ""},
      {space_text("[" + kPool + "]", constrained(arrangement, R"({"kind":"positionIs","position":7,"member":{"memberId":"pm0","poolId":"p"}})")), "invalid_counting", kMember},
      {space_text("[" + kPool + "]", constrained(kDraw3, conjunction(1))), "invalid_counting", "Use two to eight conditions in a conjunction or alternative."},
      {space_text("[" + kPool + "]", constrained(kDraw3, conjunction(8))), "", ""},
      {space_text("[" + kPool + "]", constrained(kDraw3, conjunction(9))), "invalid_counting", "Use two to eight conditions in a conjunction or alternative."},
      {space_text("[" + kPool + "]", constrained(kDraw3, negations(3))), "", ""},
      {space_text("[" + kPool + "]", constrained(kDraw3, negations(4))), "invalid_counting", kConditions},
      {space_text("[" + kPool + "]", R"({"kind":"product","id":"r","parts":[{"id":"x","label":"","choice":)" +
                                        constrained(draw("d1", 1, true, true), R"({"kind":"all","terms":[)" + conjunction(8) + "," + conjunction(8) + "]}", "c1") +
                                        R"(},{"id":"y","label":"","choice":)" +
                                        constrained(draw("d2", 1, true, true), R"({"kind":"all","terms":[)" + conjunction(8) + "," + conjunction(8) + "]}", "c2") + "}]}"),
       "invalid_counting", kConditions},
  };
  for (const Case& c : cases) {
    // Reading has to succeed for the refused cases too, since spec records a test failure of its
    // own when the text cannot be read.
    const Specification s = testing::spec(c.text);
    const auto result = s.validate();
    if (c.code.empty()) {
      EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message) << "\n" << c.text;
    } else {
      // A fatal assertion, because error() is read next and needs a failed result. It ends the
      // whole test, so the cases after it are not run.
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().code, c.code) << c.text;
      EXPECT_EQ(result.error().message, c.message) << c.text;
    }
  }
}

TEST(CountingValidation, ManyBrokenRulesAreReportedOneAtATimeInOrder) {
  // Every rule broken at once; mending them one by one brings out each
  // message in the order the rules are tested.
  std::string members;
  // The members m0 to m128 are 129, one more than allowed. This is the rule mended last.
  for (int i = 0; i < 129; ++i) members += std::string(i ? "," : "") + R"({"id":"m)" + std::to_string(i) + R"(","label":""})";
  Specification s = testing::spec(space_text(
      R"([{"kind":"named","id":"p","name":")" + std::string(129, 'n') + R"(","members":[)" + members + "]}]",
      R"({"kind":"constrained","id":"m0","base":{"kind":"draw","id":"d","poolId":"q","length":{"kind":"parameter","parameterId":"zz"},"order":"ordered","repetition":"allowed","slotLabels":[")" +
          std::string(129, 's') +
          R"("]},"predicate":{"kind":"all","terms":[{"kind":"occurrences","member":{"memberId":"m1","poolId":"p"},"comparison":"gt","bound":{"kind":"literal","value":"1"}}]}})",
      R"([{"id":"a","name":"1a"},{"id":"a","name":"b"}])"));
  // space_text writes a fixed name, so the rule on the head is broken here, after reading.
  s.name.clear();
  // These references point into s, so a mend through them changes what the next validate call
  // sees. They hold as long as no step replaces the root, its base or its predicate as a whole.
  auto& root = std::get<Choice::Constrained>(s.root);
  auto& base = std::get<Choice::Draw>(*root.base);
  auto& terms = std::get<Predicate::All>(root.predicate).terms;
  // A pair holds the message expected before its mend is applied. Identities come up twice, first
  // for the two parameters named a, then for the root that shares m0 with a member. The comparison
  // message comes up twice because the second term is copied from the first while that still says
  // gt, so both need mending. A new step belongs where validate tests its rule, or the messages no
  // longer line up.
  const std::pair<std::string_view, std::function<void()>> steps[] = {
      {kHead, [&] { s.name = "Space"; }},
      {kNames, [&] { s.parameters[0].name = "a"; }},
      {kIds, [&] { s.parameters[1].id = "b"; }},
      {kLabels, [&] { std::get<Pool::Named>(s.pools[0]).name = "P"; }},
      {kIds, [&] { root.id = "c"; }},
      {kDraw, [&] { base.poolId = "p"; }},
      {"Choose a declared parameter.", [&] { base.length = SizeRef::Parameter{"a"}; }},
      {kLabels, [&] { (*base.slotLabels)[0] = "first"; }},
      {"Use two to eight conditions in a conjunction or alternative.", [&] { terms.push_back(terms[0]); }},
      {"Choose an occurrence comparison.", [&] { std::get<Predicate::Occurrences>(terms[0]).comparison = "ge"; }},
      {"Choose an occurrence comparison.", [&] { std::get<Predicate::Occurrences>(terms[1]).comparison = "le"; }},
      {"Keep at most 128 named objects and types.", [&] { std::get<Pool::Named>(s.pools[0]).members.pop_back(); }},
  };
  for (const auto& [message, mend] : steps) {
    // Validating comes before mending, so the message belongs to the state that the earlier steps
    // left behind.
    const auto result = s.validate();
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_EQ(result.error().message, message);
    mend();
  }
  // With all steps applied nothing is broken any more, which shows that the list covers each rule
  // the specification broke.
  EXPECT_TRUE(s.validate().has_value());
}

TEST(CountingValidation, TheNamedObjectBoundIsTestedLastAndAtItsEdge) {
  auto members = [](int n, std::string_view label) {
    std::string out = R"([{"kind":"named","id":"p","name":"P","members":[)";
    for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + R"({"id":"m)" + std::to_string(i) + R"(","label":")" + std::string(label) + "\"}";
    return out + "]}]";
  };
  EXPECT_TRUE(testing::spec(space_text(members(128, "x"), kDraw3)).validate().has_value());
  expect_failure(testing::spec(space_text(members(129, "x"), kDraw3)).validate(), "invalid_counting",
                 "Keep at most 128 named objects and types.");
  // An earlier broken rule is reported instead.
  expect_failure(testing::spec(space_text(members(129, "x"), nested(5, kDraw3))).validate(), "invalid_counting", kTree);
  // 127 members and two types also pass 128.
  const std::string arrangement =
      R"({"kind":"multisetArrangement","id":"t","types":[{"id":"t1","label":"","multiplicity":{"kind":"literal","value":"1"}},{"id":"t2","label":"","multiplicity":{"kind":"literal","value":"1"}}]})";
  // The types of an arrangement add to the members of a pool that the arrangement does not use:
  // 127 + 2 = 129.
  expect_failure(testing::spec(space_text(members(127, "x"), arrangement)).validate(), "invalid_counting",
                 "Keep at most 128 named objects and types.");
}

TEST(CountingValidation, DuplicateLabelsAndNotation) {
  const Specification two_pools = testing::spec(space_text(
      R"([{"kind":"named","id":"p","name":"P","members":[{"id":"a","label":"same"}]},{"kind":"named","id":"q","name":"Q","members":[{"id":"b","label":"same"}]}])",
      kDraw3));
  // Labels are compared within one pool, so the same text in two pools is no duplicate.
  EXPECT_FALSE(two_pools.has_duplicate_labels());
  const Specification one_pool = testing::spec(space_text(
      R"([{"kind":"named","id":"p","name":"P","members":[{"id":"a","label":"same"},{"id":"b","label":"same"}]}])", kDraw3));
  EXPECT_TRUE(one_pool.has_duplicate_labels());
  const Specification types = testing::spec(space_text(
      "[" + kPool + "]",
      R"({"kind":"product","id":"r","parts":[{"id":"x","label":"s","choice":)" + kDraw3 + R"(},{"id":"y","label":"s","choice":{"kind":"constrained","id":"c","base":{"kind":"multisetArrangement","id":"m","types":[{"id":"t1","label":"L","multiplicity":{"kind":"literal","value":"1"}},{"id":"t2","label":"L","multiplicity":{"kind":"literal","value":"1"}}]},"predicate":{"kind":"positionIs","position":0,"member":{"typeId":"t1"}}}}]})"));
  // The repeated labels sit deeper here: s on two parts of a product, and L on two types of an
  // arrangement below a constrained node.
  EXPECT_TRUE(types.has_duplicate_labels());

  Specification named = testing::spec(with_name("Dice"));
  EXPECT_EQ(named.notation(), "\\text{Dice}");
  // Set on the field and not through with_name, since a backslash before c is no valid JSON
  // escape. Braces and backslashes are dropped from the notation, not escaped, so they cannot
  // close the \text group or start a command.
  named.name = "a{b}\\c";
  EXPECT_EQ(named.notation(), "\\text{abc}");
  // LaTeX specials are escaped, so that "%" cannot swallow the closing brace.
  named.name = "50% off & #1_x$^~";
  // Five of the specials get a backslash. In LaTeX \^ and \~ are accents that act on what follows,
  // so these two also get an empty group to act on.
  EXPECT_EQ(named.notation(), "\\text{50\\% off \\& \\#1\\_x\\$\\^{}\\~{}}");
}

}  // namespace
}  // namespace lumaro::counting::validate_tests
