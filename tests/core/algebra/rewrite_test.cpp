/*
 * Builds small expression trees by hand, runs one rewriting or walking function on each and
 * compares the whole result by value. The central function is map_expr, which offers nodes to a
 * callback and either takes the replacement or goes on into the node; substitution and renaming
 * are checked as rewrites with fixed rules. The listing of direct children is checked separately,
 * because it does not reach everything a rewrite reaches. The last test runs the JSON reader and a
 * substitution on the deepest tree the reader accepts.
 */
#include "core/algebra/rewrite.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra {
namespace {

using namespace trees;

// Derivative order is fixed at 1. The evaluation point is boxed only when one is given, so a
// derivative without a point keeps an empty optional.
Expr derivative(Expr of, std::string by, std::optional<Expr> at = std::nullopt) {
  std::optional<json::Box<Expr>> boxed;
  if (at) boxed.emplace(std::move(*at));
  return Expr::Derivative{std::move(of), std::move(by), 1, std::move(boxed)};
}

// One of every variant, nested.
Expr every_kind() {
  // The outer sum has exactly twelve direct terms, the last being an empty sum that must survive
  // as a term. The Children test counts these twelve, so adding a term here means changing the
  // number there.
  return add(neg(x()), mul(div(num(1, 2), pow(y(), 3)), Expr::Call{"s:f", x()}),
             Expr::Root{Expr(Expr::Absolute{Expr(Expr::Factorial{num(3)})})}, Expr::Common{true, {num(4), num(6)}},
             Expr::Trig{"sen", x()}, Expr::Constant{"pi"}, Expr::Real{"ln", y()}, derivative(x(), "s:x", y()),
             Expr::Power{x(), y()}, Expr::NthRoot{3, num(8)}, Expr::Count{"comb", num(5), num(2)}, Expr::Add{});
}

TEST(MapExpr, IdentityRewriteCopiesTheTreeWithoutSharing) {
  const Expr source = every_kind();
  // An empty optional means "no replacement here", so map_expr rebuilds the node and goes on into
  // its parts.
  const Expr copy = map_expr(source, [](const Expr&) { return std::optional<Expr>(); });
  EXPECT_EQ(copy, source);
  // Equality alone would also hold if both trees shared storage; the differing addresses of the
  // first term show that the copy owns its own terms.
  EXPECT_NE(&std::get<Expr::Add>(copy).terms[0], &std::get<Expr::Add>(source).terms[0]);
}

TEST(MapExpr, OffersTheRootFirstAndVisitsInPreOrderOnce) {
  int offered = 0;
  // The callback replaces whatever it is offered. Since the root is replaced at once, x and y are
  // never offered and the count stays 1.
  const Expr replaced = map_expr(add(x(), y()), [&offered](const Expr&) -> std::optional<Expr> {
    ++offered;
    return num(7);
  });
  EXPECT_EQ(replaced, num(7));
  EXPECT_EQ(offered, 1);

  // Derivatives d1, d2, d3 met in order; after a failure at d2, d3 is left as it is.
  std::vector<std::string> met;
  std::optional<std::string> failure;
  const Expr source = add(derivative(x(), "a"), div(derivative(x(), "b"), derivative(x(), "c")));
  const Expr out = map_expr(source, [&](const Expr& node) -> std::optional<Expr> {
    const auto* d = std::get_if<Expr::Derivative>(&node);
    if (!d) return std::nullopt;
    // Recorded before the failure check, so "c" still appears in the list even though it is no
    // longer rewritten.
    met.push_back(d->by);
    if (failure) return node;
    if (d->by == "b") {
      failure = "failed at b";
      // Returning the node itself, unlike returning nullopt, counts as a replacement: the
      // derivative is kept unchanged and the walk moves on to its sibling.
      return node;
    }
    return num(0);
  });
  EXPECT_EQ(met, (std::vector<std::string>{"a", "b", "c"}));
  // Only "a" became 0. "b" raised the failure and "c" was met after it, so both stay.
  EXPECT_EQ(out, add(num(0), div(derivative(x(), "b"), derivative(x(), "c"))));
}

TEST(MapExpr, RewritesInsideDerivativesWhoseChildrenAreNone) {
  const Expr d = derivative(x(), "s:x", x());
  EXPECT_TRUE(children(d).empty());
  // Both the body and the evaluation point become 2, though children lists neither. The variable
  // name "s:x" is a plain string and stays.
  EXPECT_EQ(substitute(d, {{"s:x", q(2)}}), derivative(num(2), "s:x", num(2)));
  EXPECT_EQ(substitute(derivative(x(), "s:x"), {{"s:x", q(2)}}), derivative(num(2), "s:x"));
}

TEST(Children, ListsSubExpressionsInOrder) {
  EXPECT_TRUE(children(num(1)).empty());
  EXPECT_TRUE(children(Expr::Add{}).empty());
  const Expr c = Expr::Count{"comb", num(5), num(2)};
  auto kids = children(c);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0], num(5));
  EXPECT_EQ(kids[1], num(2));
  // Counts direct terms only; nested nodes such as the quotient inside the product do not add to
  // the twelve.
  EXPECT_EQ(children(every_kind()).size(), 12u);
  // Each kind's children, in order, walked as a range.
  const std::vector<std::pair<Expr, std::vector<Expr>>> kinds = {
      {neg(x()), {x()}},
      {div(x(), y()), {x(), y()}},
      {Expr::Power{x(), y()}, {x(), y()}},
      {pow(y(), 3), {y()}},
      {Expr::Call{"s:f", x()}, {x()}},
      {Expr::Trig{"sen", y()}, {y()}},
      {Expr::Common{true, {num(4), num(6)}}, {num(4), num(6)}},
      {mul(x(), y()), {x(), y()}},
      {derivative(x(), "s:x", y()), {}},
      {Expr::Constant{"pi"}, {}},
  };
  // An integer exponent is not a child, so pow(y, 3) lists only y, while Power with an expression
  // exponent lists both sides.
  for (const auto& [node, expected] : kinds) {
    std::vector<Expr> walked;
    for (const Expr& child : children(node)) walked.push_back(child);
    EXPECT_EQ(walked, expected) << node.kind();
  }
}

TEST(Substitute, PutsValuesInPlaceKeepingOrder) {
  // The product is neither folded nor reordered: 2 simply takes the place of x.
  EXPECT_EQ(substitute(mul(x(), y()), {{"s:x", q(2)}}), mul(num(2), y()));
  EXPECT_EQ(substitute(mul(x(), y()), {{"s:z", q(2)}}), mul(x(), y()));
}

TEST(Remap, OnePassOverSymbolsAndCallsOnly) {
  // The chain a to b to c exposes a second pass, which would turn "a" into "c". The "sen" entry
  // must have no effect, because names of Trig and Real functions are not looked up, while names
  // of calls are.
  const std::map<std::string, std::string> names{{"a", "b"}, {"b", "c"}, {"s:f", "g:f"}, {"sen", "x"}, {"s:x", "t:x"}};
  EXPECT_EQ(remap(var("a"), names), var("b"));
  EXPECT_EQ(remap(Expr::Call{"s:f", var("a")}, names), (Expr::Call{"g:f", var("b")}));
  EXPECT_EQ(remap(Expr::Trig{"sen", var("s:x")}, names), (Expr::Trig{"sen", var("t:x")}));
  EXPECT_EQ(remap(Expr::Real{"sen", num(1)}, names), (Expr::Real{"sen", num(1)}));
  // The body is renamed but the variable of differentiation is not.
  EXPECT_EQ(remap(derivative(var("s:x"), "s:x"), names), derivative(var("t:x"), "s:x"));
}

TEST(Builders, DifferenceNameAndRational) {
  // Nothing is simplified: the double negation stays, and subtracting 0 still gives a sum of two
  // terms.
  EXPECT_EQ(difference(x(), neg(y())), add(x(), neg(neg(y()))));
  EXPECT_EQ(std::get<Expr::Add>(difference(x(), num(0))).terms.size(), 2u);
  EXPECT_EQ(name("s:x"), "x");
  EXPECT_EQ(name("x"), "x");
  // The text after the last colon is kept, so a trailing colon gives an empty name.
  EXPECT_EQ(name("a:b:c"), "c");
  EXPECT_EQ(name("s:"), "");
  EXPECT_EQ(rational(-3), q(-3));
  EXPECT_EQ(constant(0), q(0));
  // The smallest 64-bit value has no positive counterpart in its type, so a conversion that
  // negates it first would overflow.
  EXPECT_EQ(rational(std::numeric_limits<std::int64_t>::min()).numerator(), "-9223372036854775808");
}

// The symbol literal closes its own brace, so only the count negations need closing, and the text
// nests count + 1 objects.
std::string nested_negations(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += R"({"kind":"negate","value":)";
  text += R"({"id":"s:x","kind":"symbol"})";
  text.append(count, '}');
  return text;
}

TEST(MapExpr, HandlesTheDeepestTreeTheJsonReaderAdmits) {
  // 126 negations around a symbol nest 127 objects, the reader's limit.
  EXPECT_FALSE(json::parse(nested_negations(json::kMaxDepth)).has_value());
  auto value = json::parse(nested_negations(json::kMaxDepth - 1));
  ASSERT_TRUE(value.has_value());
  Expr tree;
  ASSERT_TRUE(Expr::json_read(*value, tree).has_value());
  const Expr out = substitute(tree, {{"s:x", q(1)}});
  EXPECT_EQ(children(out).size(), 1u);
  const Expr* node = &out;
  int seen = 0;
  while (const auto* n = std::get_if<Expr::Negate>(node)) {
    // The walk uses a pointer into out instead of copying subtrees, so out has to outlive the
    // loop.
    node = &*n->value;
    ++seen;
  }
  EXPECT_EQ(seen, json::kMaxDepth - 1);
  EXPECT_EQ(*node, num(1));
}

}  // namespace
}  // namespace lumaro::algebra
