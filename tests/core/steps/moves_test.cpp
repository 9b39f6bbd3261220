// The moves the strategies are built from: the next arithmetic step, the
// two-numbers search, bracket kinds, sign folding, roots of monomials,
// products of terms, like terms and cancelling.
#include <gtest/gtest.h>

#include "core/slips/build.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/steps/collected.hpp"
#include "core/steps/expanded.hpp"
#include "core/steps/members.hpp"
#include "core/steps/next.hpp"
#include "core/steps/priority.hpp"
#include "core/steps/two_numbers.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/steps/support.hpp"

namespace lumaro::steps {
namespace {

using namespace testing;
using algebra::trees::add;
using algebra::trees::div;
using algebra::trees::mul;
using algebra::trees::neg;
using algebra::trees::num;
using algebra::trees::pow;
using algebra::trees::sqrt;
using algebra::trees::x;

std::string s(const Expr& e) { return slips::spell(e, 0); }

// One operation is done per call: brackets first, then powers, then products and quotients, then
// sums, from the left. For 2+3·4, from is 3·4, to is 12 and whole is the full expression
// rewritten, 2+12. Adding a negative second term is named subtract, as in 5-3, but -2+5 is an add.
TEST(StepMoves, NextArithmeticStepInTheOrderOfOperations) {
  struct Case {
    Expr e;
    const char* from;
    const char* to;
    const char* whole;
    const char* does;
  };
  const Case cases[] = {
      {expr("2+3·4"), "3·4", "12", "2+12", "times"},
      {expr("2+12"), "2+12", "14", "14", "add"},
      {expr("2·(3+4)"), "3+4", "7", "2·7", "add"},
      {expr("2^3+1"), "2^3", "8", "8+1", "power"},
      {expr("1+2+3"), "1+2", "3", "3+3", "add"},
      {expr("2·3·4"), "2·3", "6", "6·4", "times"},
      {add(num(5), neg(num(3))), "5-3", "2", "2", "subtract"},
      {add(neg(num(2)), num(5)), "-2+5", "3", "3", "add"},
      {neg(pow(num(3), 2)), "-3^2", "-9", "-9", "power"},
      {neg(add(num(2), num(3))), "2+3", "5", "-5", "add"},
      {div(num(6), num(4)), "6/4", "3/2", "3/2", "divide"},
      {sqrt(num(9, 4)), "√(9/4)", "3/2", "3/2", "root"},
      {sqrt(div(num(9), num(4))), "9/4", "9/4", "√(9/4)", "divide"},
      {pow(num(0), 0), "0^0", "1", "1", "power"},
      {mul(num(2), neg(num(3))), "2·(-3)", "-6", "-6", "times"},
  };
  for (const Case& c : cases) {
    const std::optional<Done> d = next(c.e);
    ASSERT_TRUE(d) << s(c.e);
    EXPECT_EQ(s(d->from), c.from) << s(c.e);
    EXPECT_EQ(s(d->to), c.to) << s(c.e);
    EXPECT_EQ(s(d->whole), c.whole) << s(c.e);
    EXPECT_EQ(d->does, c.does) << s(c.e);
  }
  // These have no next step: 1/3 has no finite decimal and 1/1024 needs ten places, 8 is not a
  // square, 2^1000 is too large, and a plain number is already done. The x in the last sum stops
  // the search even though 2·3 could be worked out.
  const Expr none[] = {div(num(1), num(3)), div(num(1), num(1024)), div(num(7), num(0)), sqrt(num(8)),
                       sqrt(neg(num(4))), pow(num(2), -1), pow(num(2), 1000), num(3), neg(num(3)),
                       add(x(), mul(num(2), num(3)))};
  for (const Expr& e : none) EXPECT_EQ(next(e).has_value(), false) << s(e);
}

TEST(StepMoves, WholeSquareRoots) {
  EXPECT_EQ(square_root("49"), "7");
  EXPECT_EQ(square_root("+49"), "7");
  EXPECT_EQ(square_root("0"), "0");
  // 4294967295 is 2^32-1, the largest whole number whose square fits in 64 unsigned bits. The next
  // square, 2^64, is refused below although its root is whole.
  EXPECT_EQ(square_root("18446744065119617025"), "4294967295");
  EXPECT_EQ(square_root("50"), std::nullopt);
  EXPECT_EQ(square_root("-49"), std::nullopt);
  EXPECT_EQ(square_root("+"), std::nullopt);
  EXPECT_EQ(square_root("18446744073709551616"), std::nullopt);  // beyond 64 bits
}

// Factor pairs of the constant are tried with the smaller number growing until the sum fits. For
// x²+20x+96 the list starts at 3·32, because 1·96 and 2·48 have dropped out of the last four. With
// a negative product the smaller number takes the sign opposite to the sum's: product -6 and sum
// -1 give 2 and -3.
TEST(StepMoves, TwoNumbersKeepsTheLastFourTries) {
  struct Case {
    const char* member;
    std::int64_t m;
    std::int64_t n;
    std::vector<Tried> tried;
    const char* product;
  };
  const Case cases[] = {
      {"x^2+5x+6", 2, 3, {{"1", "6", false}, {"2", "3", true}}, "6"},
      {"x^2-x-6", 2, -3, {{"1", "-6", false}, {"2", "-3", true}}, "-6"},
      {"x^2+x-6", -2, 3, {{"-1", "6", false}, {"-2", "3", true}}, "-6"},
      {"x^2-4", -2, 2, {{"-1", "4", false}, {"-2", "2", true}}, "-4"},
      {"x^2+13x+36", 4, 9, {{"1", "36", false}, {"2", "18", false}, {"3", "12", false}, {"4", "9", true}}, "36"},
      {"x^2+15x+54", 6, 9, {{"1", "54", false}, {"2", "27", false}, {"3", "18", false}, {"6", "9", true}}, "54"},
      {"x^2+20x+96", 8, 12, {{"3", "32", false}, {"4", "24", false}, {"6", "16", false}, {"8", "12", true}}, "96"},
      {"x^2+200x+10000", 100, 100, {{"40", "250", false}, {"50", "200", false}, {"80", "125", false},
                                     {"100", "100", true}}, "10000"},
  };
  for (const Case& c : cases) {
    const Expr member = expr(c.member);
    // The quadratic reading is dereferenced unchecked, so a member added to the table must be a
    // quadratic in x.
    const auto found = two_numbers(member, *slips::quadratic(member, "s:x"));
    ASSERT_TRUE(found) << c.member;
    EXPECT_EQ(found->m, c.m) << c.member;
    EXPECT_EQ(found->n, c.n) << c.member;
    ASSERT_EQ(found->links.size(), 2u);
    EXPECT_EQ(found->links[0].does, "wanted");
    EXPECT_EQ(found->links[0].values.entries.at("member"), s(member));
    EXPECT_EQ(found->links[0].values.entries.at("product"), c.product);
    EXPECT_EQ(found->links[1].does, "pairs");
    EXPECT_EQ(found->links[1].tried, c.tried) << c.member;
    EXPECT_EQ(found->links[1].line, std::nullopt);
  }
  // x²+4 wants sum 0 and product 4, which no whole pair gives. 10001 has the pairs 1·10001 and
  // 73·137, with sums 10002 and 210, not 201. x²/2+x+1 does not lead with 1, and x²+x is refused
  // for its missing constant although 0 and 1 would fit.
  for (const char* member : {"x^2+4", "x^2+201x+10001", "x^2/2+x+1", "x^2+x"}) {
    const Expr e = expr(member);
    EXPECT_FALSE(two_numbers(e, *slips::quadratic(e, "s:x"))) << member;
  }
}

TEST(StepMoves, BracketKinds) {
  using K = Opening::Kind;
  struct Case {
    const char* e;
    // Unset means the expression is not one of the kinds: a number before two brackets, a cube and
    // a letter as divisor are refused.
    std::optional<K> kind;
    const char* first;  // factor (Times, Over) or sum
  };
  const Case cases[] = {
      {"-(a+b)", K::Minus, "a+b"}, {"3(a+b)", K::Times, "3"},   {"-3(a+b)", K::Times, "-3"},
      {"3(a+b)(c+d)", {}, ""},     {"(a+b)(c+d)", K::Both, "a+b"}, {"(a+b)^2", K::Square, "a+b"},
      {"(a+b)^3", {}, ""},         {"(a+b)/2", K::Over, "2"},    {"(a+b)/x", {}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<Opening> o = opening(expr(c.e));
    ASSERT_EQ(o.has_value(), c.kind.has_value()) << c.e;
    if (!o) continue;
    EXPECT_EQ(o->kind, *c.kind) << c.e;
    // Times and Over are checked by the number outside the bracket, the other kinds by the sum
    // inside.
    const bool factor = o->kind == K::Times || o->kind == K::Over;
    EXPECT_EQ(s(factor ? o->factor : o->sum), c.first) << c.e;
  }
  // The negated product's factor is negated: -3, not 3.
  EXPECT_EQ(s(opening(expr("-3(a+b)"))->factor), "-3");
  // outside gives the multiplier and the bracket, reading a lone minus as -1. A square has no
  // multiplier and gives nothing.
  const auto minus = outside(expr("-(a+b)"));
  ASSERT_TRUE(minus);
  EXPECT_EQ(s(minus->first), "-1");
  EXPECT_EQ(s(minus->second), "a+b");
  EXPECT_FALSE(outside(expr("(a+b)^2")));
}

TEST(StepMoves, SettledSignsAndRoots) {
  EXPECT_EQ(settled(neg(neg(num(3)))), num(3));
  EXPECT_EQ(settled(neg(num(3))), neg(num(3)));
  EXPECT_EQ(settled(neg(neg(x()))), x());
  // The double minus is folded inside a sum too, not just at the top.
  EXPECT_EQ(s(settled(add(num(2), neg(neg(num(3)))))), "2+3");
  EXPECT_EQ(operations(expr("2·3+4")), 2u);
  // The leading minus is not counted; the sum and the division make two.
  EXPECT_EQ(operations(expr("-(2+3)/4")), 2u);

  EXPECT_EQ(s(*root_of(expr("4x^2"), "s:x")), "2x");
  // 9/4 gives 3/2 and x^4 gives x^2, spelled 3x^2/2. The refused terms below have a coefficient
  // that is no square, a negative one, and an odd power.
  EXPECT_EQ(s(*root_of(expr("9/4 x^4"), "s:x")), "3x^2/2");
  for (const char* none : {"2x^2", "-4x^2", "4x^3"}) EXPECT_FALSE(root_of(expr(none), "s:x")) << none;
}

TEST(StepMoves, ProductsOfTerms) {
  EXPECT_EQ(s(*mul_terms(expr("3x"), expr("2x^2"), "s:x")), "6x^3");
  EXPECT_EQ(s(*mul_terms(x(), expr("y"), "s:x")), "x·y");
  EXPECT_FALSE(mul_terms(x(), expr("x+1"), "s:x"));
}

TEST(StepMoves, LikeTermsAndCancelling) {
  // Like terms are gathered even when others stand between them, and took keeps the terms a part
  // was made from, in their order.
  const std::vector<Part> two = groups(expr("3x+2+5x+4"), "s:x");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].from, "3x+5x");
  EXPECT_EQ(two[0].to, "8x");
  ASSERT_EQ(two[0].took.size(), 2u);
  EXPECT_EQ(s(two[0].took[1]), "5x");
  EXPECT_EQ(two[1].from, "2+4");
  EXPECT_EQ(two[1].to, "6");
  EXPECT_TRUE(groups(expr("2x^2+3x"), "s:x").empty());
  EXPECT_TRUE(groups(add(x(), add(x(), num(1))), "s:x").empty());  // a term holding a sum
  const std::vector<Part> zero = groups(expr("3x-3x"), "s:x");
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].to, "0");

  // An empty list and nullopt differ. From x+3 to itself, or from x+0 to x, there is nothing to
  // show; from x+3 to x a 3 is lost that nothing cancels, so the step is refused.
  const auto cancel = cancelled(expr("x+3-3"), x());
  ASSERT_TRUE(cancel);
  ASSERT_EQ(cancel->size(), 1u);
  EXPECT_EQ((*cancel)[0].from, "3-3");
  EXPECT_EQ((*cancel)[0].to, "0");
  EXPECT_EQ(cancelled(expr("x+3"), expr("x+3")).value().size(), 0u);
  EXPECT_FALSE(cancelled(expr("x+3"), x()));
  EXPECT_EQ(cancelled(expr("x+0"), x()).value().size(), 0u);
}

TEST(StepMoves, PolynomialsWrittenAsMembers) {
  // Terms come out by falling power of the letter, whatever order they were written in.
  EXPECT_EQ(s(*member_of(*poly(expr("3+2x^2-x")), "s:x")), "2x^2-x+3");
  EXPECT_EQ(s(*member_of(Poly{}, "s:x")), "0");
  EXPECT_EQ(s(*member_of(*poly(expr("2+x*y")), "s:x")), "2+x·y");
  // Four terms give nullopt, while three are split into their addends.
  EXPECT_FALSE(added(*poly(expr("x^3+x^2+x+1")), "s:x"));
  EXPECT_EQ(added(*poly(expr("x^2+x+1")), "s:x").value().size(), 3u);
}

TEST(StepMoves, ASumOverZeroIsNotShared) {
  Frame frame;
  frame.notation = &pt();
  // The target shares the division out term by term, as a right step would, but the divisor is 0,
  // so nothing is explained.
  EXPECT_FALSE(expanded(div(add(x(), num(2)), num(0)), add(div(x(), num(0)), div(num(2), num(0))), frame, "s:x"));
  // Nothing to open, though the members are the same.
  EXPECT_FALSE(expanded(expr("2x+6"), expr("6+2x"), frame, "s:x"));
}

}  // namespace
}  // namespace lumaro::steps
