/*
 * Tests the operations on terms from which the moves on equations are built: changing signs,
 * opening brackets, multiplying brackets out, collecting like terms and clearing denominators. A
 * member is a list of terms, and an operation that cannot treat its input gives an empty optional
 * and not a partial answer. Many results are compared as trees, because two trees of equal value
 * may be written differently.
 */
#include "core/working/terms.hpp"

#include <gtest/gtest.h>

#include "core/working/shapes.hpp"
#include "tests/core/working/build.hpp"

namespace lumaro::working::book {
namespace {

using namespace test;

// Keeps three outcomes apart: "none" for a refusal, an empty string for a member without terms,
// and "0" for a member holding a zero.
std::string members(const std::optional<Member>& m) {
  if (!m) return "none";
  std::string out;
  for (const Expr& t : *m) out += (out.empty() ? "" : ", ") + spelled(t);
  return out;
}

TEST(WorkingTerms, SignsOfTerms) {
  // flip, unsigned_of and signed_of keep the shapes the line writer relies on.
  EXPECT_EQ(flip(R(-3)), R(3));
  EXPECT_EQ(flip(Neg(Mul({R(2), X()}))), Mul({R(2), X()}));
  EXPECT_EQ(flip(Mul({R(-3), X()})), Mul({R(3), X()}));
  // A positive number is wrapped in a Negate and not turned into the literal -3, while the literal
  // -3 above becomes a plain 3. Zero is wrapped too.
  EXPECT_EQ(flip(R(3)), Neg(R(3)));
  EXPECT_EQ(flip(R(0)), Neg(R(0)));
  EXPECT_EQ(flip(Add({X(), Neg(R(1))})), Neg(Add({X(), Neg(R(1))})));
  // A positive 5 comes back negated, so the name does not promise a bare number. A product led by
  // -1 loses that factor, and one with the minus further inside is returned unchanged.
  EXPECT_EQ(unsigned_of(R(5)), Neg(R(5)));
  EXPECT_EQ(unsigned_of(Mul({R(-1), X()})), X());
  EXPECT_EQ(unsigned_of(Mul({R(-1), Add({X(), R(1)})})), Add({X(), R(1)}));
  EXPECT_EQ(unsigned_of(Mul({R(2), Neg(X())})), Mul({R(2), Neg(X())}));
  // The minus moves from the first number to the outside of the term, also out of a numerator. A
  // term already negated stays as it is, so it gains no second minus.
  EXPECT_EQ(signed_of(Mul({R(-3), X()})), Neg(Mul({R(3), X()})));
  EXPECT_EQ(signed_of(R(-3)), Neg(R(3)));
  EXPECT_EQ(signed_of(Div(R(-2), R(5))), Neg(Div(R(2), R(5))));
  EXPECT_EQ(signed_of(Neg(Mul({R(2), X()}))), Neg(Mul({R(2), X()})));
  // The search goes into the numerator and its first factor; a minus on a later factor or a later
  // term does not lead.
  EXPECT_TRUE(leads_with_minus(Div(Mul({R(-1), X()}), R(4))));
  EXPECT_FALSE(leads_with_minus(Mul({R(2), Neg(X())})));
  EXPECT_FALSE(leads_with_minus(Add({X(), Neg(R(1))})));
}

TEST(WorkingTerms, Brackets) {
  EXPECT_TRUE(has_bracket(Mul({R(3), Add({X(), R(1)})})));
  EXPECT_TRUE(has_bracket(Neg(Add({X(), Neg(R(2))}))));
  EXPECT_TRUE(has_bracket(Pow(Add({X(), R(1)}), 2)));
  // A bracket in a denominator does not count, since there is nothing to multiply out there.
  EXPECT_FALSE(has_bracket(Div(X(), Add({X(), R(1)}))));
  EXPECT_FALSE(has_bracket(Neg(X())));

  EXPECT_EQ(members(expanded(Neg(Add({X(), R(3)})))), "-x, -3");
  EXPECT_EQ(members(expanded(Mul({R(2), Add({X(), R(3)})}))), "2x, 6");
  // Only a number or a sign is spread over a bracket. A factor x or a second bracket is refused.
  EXPECT_EQ(members(expanded(Mul({X(), Add({X(), R(1)})}))), "none");
  EXPECT_EQ(members(expanded(Mul({R(2), Add({X(), R(1)}), Add({X(), R(2)})}))), "none");

  // The flag beside the terms tells whether a bracket was opened: 2(x+3)+1 gives 2x, 6, 1 and
  // true, while 4+x comes back as it was with false.
  auto side = expand_side({Mul({R(2), Add({X(), R(3)})}), R(1)});
  ASSERT_TRUE(side);
  EXPECT_EQ(members(side->first), "2x, 6, 1");
  EXPECT_TRUE(side->second);
  side = expand_side({R(4), X()});
  ASSERT_TRUE(side);
  EXPECT_EQ(members(side->first), "4, x");
  EXPECT_FALSE(side->second);
  // One bracket that cannot be opened refuses the whole side, even though the 1 beside it is
  // harmless.
  EXPECT_FALSE(expand_side({Pow(Add({X(), R(1)}), 2), R(1)}));
}

TEST(WorkingTerms, ProductsOfBrackets) {
  auto formed = product_formed(Mul({Add({X(), R(1)}), Add({X(), Neg(R(2))})}));
  ASSERT_TRUE(formed);
  // The middle terms -2x and x are already collected into -x.
  EXPECT_EQ(spelled(*formed), "x^2-x-2");
  formed = product_formed(Neg(Mul({Add({X(), R(1)}), Add({X(), R(1)})})));
  ASSERT_TRUE(formed);
  // A sign or number in front stays outside the new bracket, to be spread in a later step.
  EXPECT_EQ(spelled(*formed), "-(x^2+2x+1)");
  formed = product_formed(Mul({R(2), Add({X(), R(1)}), Add({X(), R(2)})}));
  ASSERT_TRUE(formed);
  EXPECT_EQ(spelled(*formed), "2(x^2+3x+2)");
  EXPECT_FALSE(product_formed(Mul({Add({X(), R(1)}), Add({X(), R(2)}), Add({X(), R(3)})})));
  EXPECT_FALSE(product_formed(Mul({X(), Add({X(), R(1)}), Add({X(), R(2)})})));
}

TEST(WorkingTerms, CollectingAndZeros) {
  // Terms that cancel leave a written 0 and not an empty member.
  EXPECT_EQ(members(collected({Mul({R(2), X()}), Neg(Mul({R(2), X()}))})), "0");
  EXPECT_EQ(members(collected({R(5), Pow(X(), 2), Mul({R(3), X()}), Pow(X(), 2)})), "2x^2, 3x, 5");
  EXPECT_EQ(members(collected({Mul({R(3), X()}), R(2), Neg(X()), R(5)})), "2x, 7");
  EXPECT_EQ(members(collected({Div(R(1), X()), X()})), "none");
  // A bracket must be opened before collecting; a sum nested as one term is refused.
  EXPECT_EQ(members(collected({Add({X(), R(1)})})), "none");

  // A lone zero is kept, but two zeros leave nothing, and 0x is no plain zero. or_zero then fills
  // an empty member with 0.
  EXPECT_EQ(members(without_zero({R(0)})), "0");
  EXPECT_EQ(members(without_zero({R(0), R(0)})), "");
  EXPECT_EQ(members(without_zero({Mul({R(0), X()}), R(0)})), "0x");
  EXPECT_EQ(members(or_zero({})), "0");
}

TEST(WorkingTerms, ClearingAndPuttingIn) {
  auto spelled_or_none = [](const std::optional<Expr>& e) { return e ? spelled(*e) : std::string("none"); };
  // The term is multiplied by the given number and reduced at once: 6/3 leaves 2x. When the
  // quotient is 1, as with (x+1)/2 times 2, no factor is written.
  EXPECT_EQ(spelled_or_none(cleared(Div(X(), R(3)), Q(6))), "2x");
  EXPECT_EQ(spelled_or_none(cleared(Div(Add({X(), R(1)}), R(2)), Q(2))), "x+1");
  EXPECT_EQ(spelled_or_none(cleared(Div(Add({X(), R(1)}), R(2)), Q(4))), "2(x+1)");
  EXPECT_EQ(spelled_or_none(cleared(Neg(Div(X(), R(4))), Q(4))), "-x");
  EXPECT_EQ(spelled_or_none(cleared(R(5), Q(6))), "30");
  EXPECT_EQ(spelled_or_none(cleared(Div(X(), Add({X(), Neg(R(1))})), Q(6))), "none");

  Expr two_x_plus_one = Add({Mul({R(2), X()}), R(1)});
  // The number takes the place of x without any arithmetic, so 2 × 3 + 1 stays visible.
  EXPECT_EQ(put(two_x_plus_one, R(3)), Add({Mul({R(2), R(3)}), R(1)}));
  Expr bars = Expr::Absolute{X()};
  EXPECT_EQ(put(bars, R(3)), bars);

  EXPECT_EQ(single_number({R(7)}), Q(7));
  EXPECT_FALSE(single_number({R(7), R(1)}));
  EXPECT_FALSE(single_number({Mul({R(2), X()})}));
}

TEST(WorkingTerms, PolynomialsWrittenHighestFirst) {
  auto p = shapes::poly(Add({R(2), Mul({R(3), X()}), Pow(X(), 2)}));
  ASSERT_TRUE(p);
  EXPECT_EQ(spelled(poly_expr(*p)), "x^2+3x+2");
  EXPECT_EQ(spelled(poly_expr(Poly{})), "0");
  auto q = shapes::poly(X());
  ASSERT_TRUE(q);
  auto d = sub(*p, *q);
  ASSERT_TRUE(d);
  // Subtracting x from x^2+3x+2 lowers the middle coefficient from 3 to 2.
  EXPECT_EQ(spelled(poly_expr(*d)), "x^2+2x+2");
  auto half = scaled(*q, Q(1, 2));
  ASSERT_TRUE(half);
  EXPECT_EQ(spelled(poly_expr(*half)), "x/2");
}

}  // namespace
}  // namespace lumaro::working::book
