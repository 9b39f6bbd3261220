/*
 * Checks expression trees as data: which ones inspect() admits, which parameters they name, and
 * how they are written as LaTeX and JSON. Small builders make trees of known size and depth, so
 * that each limit can be met exactly and then passed by one. Reading and admitting are separate
 * steps: from_json() checks the shape of the JSON, and inspect() applies the rules on offsets,
 * names and size to the resulting tree.
 */
#include "core/sequences/expr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences {
namespace {

using namespace testing;

// Starts the walk at depth 0 with a node count of its own. The defaults describe a term rule
// without earlier terms; constant = true is the stricter mode that also forbids the index.
core::Result<void> inspected(const Expr& e, std::string_view index = "n", std::uint64_t earlier = 0,
                             bool constant = false) {
  std::size_t count = 0;
  return inspect(e, 0, count, index, earlier, constant);
}

// Gives levels + 1 nodes in a single chain of depth levels, so depth can pass its limit while the
// size stays small.
Expr negations(int levels) {
  Expr e = c(1);
  for (int i = 0; i < levels; ++i) e = -std::move(e);
  return e;
}

// A tree of `nodes` nodes (odd) and depth nodes / 2.
Expr sum_tree(int nodes) {
  Expr e = c(1);
  // Each step adds a sum node and a constant, and the left side grows deeper: for 5 nodes the loop
  // runs twice and gives depth 2.
  for (int i = 1; i < nodes; i += 2) e = std::move(e) + c(1);
  return e;
}

// A balanced tree of 2^levels - 1 nodes keeps its depth small; `last` is its
// last node in pre-order.
Expr balanced(int levels, Expr last = c(1)) {
  if (levels == 1) return last;
  // Only the right half receives last, at every level, which is what keeps it at the end of the
  // pre-order walk.
  return balanced(levels - 1) + balanced(levels - 1, std::move(last));
}

TEST(SequenceExpr, InspectLimitsOfSizeAndDepth) {
  EXPECT_TRUE(inspected(negations(64)).has_value());  // 65 nodes, depth 64
  // 66 nodes are well within the size limit, so depth alone causes this refusal.
  expect_failure(inspected(negations(65)), "expression_limit", "Keep each expression within 128 nodes and depth 64.");
  Expr at_128 = -balanced(7);  // 1 + 127
  std::size_t count = 0;
  EXPECT_TRUE(inspect(at_128, 0, count, "n", 0, false).has_value());
  // The caller's counter is advanced by the walk, and 128 is the last size admitted.
  EXPECT_EQ(count, 128u);
  // 2 + 127 nodes at a depth of only 8, so here size alone is the cause.
  Expr at_129 = -(-balanced(7));
  expect_failure(inspected(at_129), "expression_limit", "Keep each expression within 128 nodes and depth 64.");
}

TEST(SequenceExpr, FirstFailureInPreOrderWins) {
  // The bad parameter is the 2nd node of a 200-node tree.
  Expr early = par("1a") + sum_tree(199);
  // The tree is also too large and too deep, but the walk meets the bad name before it reaches
  // either limit.
  expect_failure(inspected(early), "invalid_parameter", "Use a valid local parameter identifier.");
  // ... and at the 129th node, the size limit comes first.
  Expr late = -(-balanced(7, par("1a")));
  expect_failure(inspected(late), "expression_limit", "Keep each expression within 128 nodes and depth 64.");
}

TEST(SequenceExpr, ReferenceRules) {
  // Offsets from 1 up to the number of earlier terms are valid, both ends included; 0 and 3 fail
  // below.
  EXPECT_TRUE(inspected(prev(1) + prev(2), "n", 2).has_value());
  expect_failure(inspected(prev(0), "n", 2), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
  expect_failure(inspected(prev(3), "n", 2), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
  expect_failure(inspected(prev(1)), "invalid_recurrence", "A recurrence may reference only its declared earlier terms.");
  // Offset 1 would be valid with two earlier terms, but a constant expression may not refer to
  // any.
  expect_failure(inspected(prev(1), "n", 2, true), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
  expect_failure(inspected(idx(), "n", 0, true), "invalid_index", "Use the declared bound index only in the term rule.");
  // The index name is compared with case, so N is not n.
  for (const char* other : {"k", "N"})
    expect_failure(inspected(idx(other)), "invalid_index", "Use the declared bound index only in the term rule.");
}

TEST(SequenceExpr, ParameterIdentifiers) {
  // The reserved prefix is PrevTerm in exactly this spelling, so shorter or differently cased
  // names stay usable.
  for (const char* good : {"a", "a_1", "Z9", "Prev", "PrevTer", "prevTerm1", "Prevterm"})
    EXPECT_TRUE(inspected(par(good)).has_value()) << good;
  // Refused here are the empty name, a wrong first character, a letter outside ASCII, 33
  // characters, anything beginning with PrevTerm, and a hyphen.
  for (const std::string& bad : {std::string(), std::string("_a"), std::string("1a"), std::string("\xC3\xA9"),
                                std::string(33, 'x'), std::string("PrevTerm"), std::string("PrevTerm1"),
                                std::string("PrevTerms"), std::string("a-b")})
    expect_failure(inspected(par(bad)), "invalid_parameter", "Use a valid local parameter identifier.");
  EXPECT_TRUE(identifier(std::string(32, 'x')));
}

TEST(SequenceExpr, ParametersAreSortedOnce) {
  EXPECT_EQ(parameters(par("b") + par("a") * par("b")), (std::set<std::string>{"a", "b"}));
  // The order is that of std::string, by byte value, so capitals come before small letters.
  EXPECT_EQ(parameters(par("a") + par("B")), (std::set<std::string>{"B", "a"}));
  EXPECT_TRUE(parameters(idx() * c(2)).empty());
}

TEST(SequenceExpr, Latex) {
  struct Case {
    Expr tree;
    const char* index;
    const char* name;
    const char* latex;
  };
  // Sums, power bases and negated operands are bracketed, while products are not. Index and
  // sequence names come from the arguments and not from the tree, as the last row shows, and an
  // underscore in a parameter name is escaped.
  const Case cases[] = {
      {c(2) * prev(1) + c(1), "n", "a", "\\left(2\\cdot a_{n-1}+1\\right)"},
      {pw(idx(), 2), "n", "a", "\\left(n\\right)^{2}"},
      {c(1) / (idx() + c(1)), "n", "a", "\\frac{1}{\\left(n+1\\right)}"},
      {idx() * c(-3), "n", "a", "n\\cdot -3"},
      {idx() + c(-1), "n", "a", "\\left(n+-1\\right)"},
      {-par("k_1"), "n", "a", "-\\left(k\\_1\\right)"},
      {frac(-1, 2), "n", "a", "-\\frac{1}{2}"},
      {prev(2), "k", "u", "u_{k-2}"},
      {idx("ignored"), "m", "a", "m"},
  };
  for (const Case& t : cases) EXPECT_EQ(latex(t.tree, t.index, t.name), t.latex);
}

TEST(SequenceExpr, BuildersKeepTheirOperands) {
  // Adding zero must not be simplified away: the tree keeps the sum node and both operands as
  // written.
  Expr e = plus(idx(), c(0));
  const auto* add = std::get_if<Expr::Add>(&e);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(*add->left, idx());
  EXPECT_EQ(*add->right, c(0));
}

TEST(SequenceExpr, JsonWritten) {
  EXPECT_EQ(json::write(to_json(prev(1))), R"({"kind":"previous","offset":1})");
  EXPECT_EQ(json::write(to_json(par("k"))), R"({"id":"k","kind":"parameter"})");
  EXPECT_EQ(json::write(to_json(frac(-1, 2))), R"({"kind":"rational","value":{"denominator":"2","numerator":"-1"}})");
  // The integer exponent is stored as a rational node with denominator 1, not as a bare number.
  EXPECT_EQ(json::write(to_json(pw(idx(), 2))),
            R"({"base":{"id":"n","kind":"index"},"exponent":{"kind":"rational","value":{"denominator":"1","numerator":"2"}},"kind":"integerPower"})");
}

TEST(SequenceExpr, JsonRoundTripAndRefusals) {
  Expr tree = -(c(2) * prev(3)) + pw(idx() / par("k"), c(-2)) * frac(7, 3);
  auto back = from_json(to_json(tree));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, tree);

  auto read = [](const char* text) { return from_json(json::parse(text).value()); };
  EXPECT_TRUE(read(R"({"offset":0,"kind":"previous"})").has_value());  // read, refused later by inspect
  // Reading is strict: a missing operand, an extra member, a kind in other case, a wrong value
  // type or a zero denominator each refuse the whole tree.
  for (const char* bad : {
           R"({"kind":"add","left":{"kind":"index","id":"n"}})",
           R"({"kind":"Add","left":{"kind":"index","id":"n"},"right":{"kind":"index","id":"n"}})",
           R"({"kind":"previous","offset":-1})",
           R"({"kind":"previous","offset":1.5})",
           R"({"kind":"index","id":"n","extra":1})",
           R"({"kind":"index","id":3})",
           R"({"kind":"rational","value":{"numerator":"1","denominator":"0"}})",
           R"({"kind":"rational","value":3})",
           R"({"id":"n"})",
           R"("n")", "3", "null", "true",
       })
    EXPECT_FALSE(read(bad).has_value()) << bad;
  auto lists = list_from_json(json::parse(R"([{"kind":"index","id":"n"}])").value());
  ASSERT_TRUE(lists.has_value());
  EXPECT_EQ(lists->size(), 1u);
  // A single expression is not taken for a list of one.
  EXPECT_FALSE(list_from_json(json::parse(R"({"kind":"index","id":"n"})").value()).has_value());
}

TEST(SequenceExpr, ReaderRefusesNestingBeyondItsGuard) {
  // Built in memory, deeper than any text the JSON reader admits.
  json::Value deep = to_json(c(1));
  for (int i = 0; i < 600; ++i) deep = json::Value{{"kind", "negate"}, {"value", std::move(deep)}};
  EXPECT_FALSE(from_json(deep).has_value());
  json::Value fine = to_json(c(1));
  // 100 levels pass here although inspect() stops at depth 64, so the reader's guard is looser
  // than the rule for admitted expressions.
  for (int i = 0; i < 100; ++i) fine = json::Value{{"kind", "negate"}, {"value", std::move(fine)}};
  EXPECT_TRUE(from_json(fine).has_value());
}

}  // namespace
}  // namespace lumaro::sequences
