// The place walk and its own node rules: (line, place) -> exact hits.
#include "core/slips/places.hpp"

#include <set>

#include <gtest/gtest.h>

#include "core/slip_kinds/spell.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace places_test {
namespace {

using namespace testing;

// One row of a table: a label for the failure trace, the line to walk and the hits expected, in
// order. An empty list says that the walk must stay silent.
struct Case {
  const char* what;
  Expr line;
  std::vector<Hit> hits;
};

// The kinds the walk makes itself (with the division and trigonometry rules);
// the rule books add theirs through their own seam.
bool own(Slip s) {
  // A kind left out here is dropped by walk() before the comparison, so a new rule of the walk
  // stays unseen by the tables until it is listed.
  static const std::set<Slip> kinds{Slip::minus_square,        Slip::add_first,          Slip::fractions_across,
                                    Slip::exponents_multiplied, Slip::minus_first_term,   Slip::square_of_sum,
                                    Slip::square_of_difference, Slip::quotient_zero,      Slip::remainder_dropped,
                                    Slip::trig_swapped,         Slip::trig_value_swapped, Slip::times_for_divide};
  return kinds.contains(s);
}

// Runs the whole walk with x as the letter and Portuguese notation, then keeps the kinds accepted
// by own(). An empty result therefore means no hit of those kinds, not that the rule books were
// silent too.
std::vector<Local> walk(const Expr& line) {
  std::vector<Local> all;
  places(line, "s:x", notation::Notation::portuguese(), all);
  std::vector<Local> out;
  for (Local& l : all)
    if (own(l.slip)) out.push_back(std::move(l));
  return out;
}

// Compares count, order, both rewritten lines and the named values including their order. Lines
// are compared by shape, so 2/4 and 1/2 would not pass for each other.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Local> got = walk(c.line);
    // Guards the indexing of c.hits below. A fatal check leaves this helper, so the remaining rows
    // of the table are not tried after a wrong count.
    ASSERT_EQ(got.size(), c.hits.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(id(got[i].slip), id(c.hits[i].slip)) << i;
      EXPECT_EQ(shape(got[i].wrong), shape(c.hits[i].wrong)) << i << " wrong " << written(got[i].wrong);
      EXPECT_EQ(shape(got[i].right), shape(c.hits[i].right)) << i << " right " << written(got[i].right);
      EXPECT_EQ(got[i].values, c.hits[i].values) << i;
      EXPECT_TRUE(got[i].parts.has_value()) << i;
      ASSERT_FALSE(got[i].values.empty());
      EXPECT_EQ(got[i].values.back().first, "place");
    }
  }
}

// The slip multiplies the exponents where they should be added: x²·x³ gives x^6 against x^5. With
// x²·x² both ways give 4, so there is nothing to report. In 2·x²·x³·x⁴ the neighbours 2,3 and 3,4
// are each rewritten alone, giving 6 against 5 and 12 against 7, while the other factors stay.
// 65536·65536 is 2^32, too big for the exponent field, and must yield no hit.
TEST(SlipPlaces, ExponentsMultiplied) {
  check({
      {"x²·x³", mul(pow(x(), 2), pow(x(), 3)),
       {{Slip::exponents_multiplied, pow(x(), 6), pow(x(), 5), {{"m", "2"}, {"n", "3"}, {"place", "x^2·x^3"}}}}},
      {"x²·x² never", mul(pow(x(), 2), pow(x(), 2)), {}},
      {"bases differ", mul(pow(x(), 2), pow(y(), 3)), {}},
      {"zero exponent", mul(pow(x(), 0), pow(x(), 3)), {}},
      {"inside a longer product, each pair", mul(num(2), pow(x(), 2), pow(x(), 3), pow(x(), 4)),
       {{Slip::exponents_multiplied, mul(num(2), pow(x(), 6), pow(x(), 4)), mul(num(2), pow(x(), 5), pow(x(), 4)),
         {{"m", "2"}, {"n", "3"}, {"place", "x^2·x^3"}}},
        {Slip::exponents_multiplied, mul(num(2), pow(x(), 2), pow(x(), 12)), mul(num(2), pow(x(), 2), pow(x(), 7)),
         {{"m", "3"}, {"n", "4"}, {"place", "x^3·x^4"}}}}},
      {"bases alike in canonical form", mul(pow(neg(neg(x())), 2), pow(x(), 3)),
       {{Slip::exponents_multiplied, pow(neg(neg(x())), 6), pow(neg(neg(x())), 5),
         {{"m", "2"}, {"n", "3"}, {"place", "(-(-x))^2·x^3"}}}}},
      {"exponent product beyond 32 bits", mul(pow(x(), 65536), pow(x(), 65536)), {}},
  });
}

// add_first adds before multiplying: 2+3x becomes 5x, and 2-3·4 becomes -1·4 against 2-12.
// fractions_across works on tops and bottoms separately: 1/2+1/3 becomes 2/5 against 3/6+2/6. For
// 1/2-1/2 the bottoms give 2-2=0, so no wrong line can be built. With equal bottoms, as in
// 1/2+1/2, the right line is the single fraction 2/2.
TEST(SlipPlaces, PairRulesOfASum) {
  check({
      {"2+3x", add(num(2), mul(num(3), x())),
       {{Slip::add_first, mul(num(5), x()), add(num(2), mul(num(3), x())),
         {{"first", "2+3"}, {"by", "x"}, {"place", "2+3x"}}}}},
      {"2-3·4", add(num(2), neg(mul(num(3), num(4)))),
       {{Slip::add_first, mul(neg(num(1)), num(4)), add(num(2), neg(num(12))),
         {{"first", "2-3"}, {"by", "4"}, {"place", "2-3·4"}}}}},
      {"1+2x+5, only the first pair", add(num(1), mul(num(2), x()), num(5)),
       {{Slip::add_first, add(mul(num(3), x()), num(5)), add(num(1), mul(num(2), x()), num(5)),
         {{"first", "1+2"}, {"by", "x"}, {"place", "1+2x"}}}}},
      {"1/2+1/3", add(frac(1, 2), frac(1, 3)),
       {{Slip::fractions_across, frac(2, 5), add(frac(3, 6), frac(2, 6)),
         {{"numerators", "1+1"}, {"denominators", "2+3"}, {"op", "+"}, {"place", "1/2+1/3"}}}}},
      {"1/2-1/2: no denominator", add(frac(1, 2), neg(frac(1, 2))), {}},
      {"1/2+1/2: one fraction", add(frac(1, 2), frac(1, 2)),
       {{Slip::fractions_across, frac(2, 4), frac(2, 2),
         {{"numerators", "1+1"}, {"denominators", "2+2"}, {"op", "+"}, {"place", "1/2+1/2"}}}}},
      {"x/2-1/3", add(div(x(), num(2)), neg(frac(1, 3))),
       {{Slip::fractions_across, div(add(x(), neg(num(1))), neg(num(1))),
         add(div(mul(num(3), x()), num(6)), neg(frac(2, 6))),
         {{"numerators", "x-1"}, {"denominators", "2-3"}, {"op", "-"}, {"place", "x/2-1/3"}}}}},
  });
}

// minus_square loses the sign, -3² giving 9 against -9; the "square" value appears for a numeric
// base and is absent for x. minus_first_term lets the minus reach just the first term: -(x+2)
// becomes -x+2 against -x-2, and -2(x-1) becomes -2x-2 against -2x+2. The minus may sit on the
// factor or around the product. Inside a longer sum the new terms are spliced in, so 5-(x+2)
// yields three terms, not a nested sum.
TEST(SlipPlaces, MinusRules) {
  check({
      {"-3²", neg(pow(num(3), 2)),
       {{Slip::minus_square, num(9), neg(num(9)), {{"a", "3"}, {"square", "9"}, {"place", "-3^2"}}}}},
      {"-x²", neg(pow(x(), 2)), {{Slip::minus_square, pow(x(), 2), neg(pow(x(), 2)), {{"a", "x"}, {"place", "-x^2"}}}}},
      {"-0²", neg(pow(num(0), 2)),
       {{Slip::minus_square, num(0), num(0), {{"a", "0"}, {"square", "0"}, {"place", "-0^2"}}}}},
      {"-(x+1)²: the square inside only", neg(pow(add(x(), num(1)), 2)),
       {{Slip::square_of_sum, neg(add(pow(x(), 2), num(1))), neg(add(pow(x(), 2), mul(num(2), x()), num(1))),
         {{"square", "(x+1)^2"}, {"parts", "x^2+1^2"}, {"place", "(x+1)^2"}}}}},
      {"-(x+2)", neg(add(x(), num(2))),
       {{Slip::minus_first_term, add(neg(x()), num(2)), add(neg(x()), neg(num(2))),
         {{"first", "x"}, {"place", "-(x+2)"}}}}},
      {"-2(x-1) with a negated 2", mul(neg(num(2)), add(x(), neg(num(1)))),
       {{Slip::minus_first_term, add(neg(mul(num(2), x())), neg(num(2))), add(neg(mul(num(2), x())), num(2)),
         {{"first", "2x"}, {"place", "-2(x-1)"}}}}},
      {"-(3(x+1))", neg(mul(num(3), add(x(), num(1)))),
       {{Slip::minus_first_term, add(neg(mul(num(3), x())), num(3)), add(neg(mul(num(3), x())), neg(num(3))),
         {{"first", "3x"}, {"place", "-3(x+1)"}}}}},
      {"5-(x+2) spliced into one sum", add(num(5), neg(add(x(), num(2)))),
       {{Slip::minus_first_term, add(num(5), neg(x()), num(2)), add(num(5), neg(x()), neg(num(2))),
         {{"first", "x"}, {"place", "-(x+2)"}}}}},
      {"-(0(x+1)) has no factor", neg(mul(num(0), add(x(), num(1)))), {}},
  });
}

TEST(SlipPlaces, SquaresOfSumsAndDifferences) {
  // Shared by two rows' worth of result: (x-3)² is hit twice, with x²+9 and with x²-9 as the wrong
  // line, and both have this right one, whose middle term is 2·x·(-3).
  const Expr right_minus = add(pow(x(), 2), neg(mul(num(6), x())), num(9));
  // When both terms are monomials in x the middle term is multiplied out, as in 6x for (x+3)².
  // Otherwise it stays a product, 2·2·x·y for (2x+y)², and a negated y keeps its bracket as (-y)².
  check({
      {"(x+3)²", pow(add(x(), num(3)), 2),
       {{Slip::square_of_sum, add(pow(x(), 2), num(9)), add(pow(x(), 2), mul(num(6), x()), num(9)),
         {{"square", "(x+3)^2"}, {"parts", "x^2+3^2"}, {"place", "(x+3)^2"}}}}},
      {"(x-3)²", pow(add(x(), neg(num(3))), 2),
       {{Slip::square_of_sum, add(pow(x(), 2), num(9)), right_minus,
         {{"square", "(x-3)^2"}, {"parts", "x^2+(-3)^2"}, {"place", "(x-3)^2"}}},
        {Slip::square_of_difference, add(pow(x(), 2), neg(num(9))), right_minus,
         {{"square", "(x-3)^2"}, {"parts", "x^2-3^2"}, {"place", "(x-3)^2"}}}}},
      {"(2x+y)², y no monomial in x", pow(add(mul(num(2), x()), y()), 2),
       {{Slip::square_of_sum, add(mul(num(4), pow(x(), 2)), pow(y(), 2)),
         add(mul(num(4), pow(x(), 2)), mul(num(2), num(2), x(), y()), pow(y(), 2)),
         {{"square", "(2x+y)^2"}, {"parts", "(2x)^2+y^2"}, {"place", "(2x+y)^2"}}}}},
      {"(x-y)², a negated non-monomial", pow(add(x(), neg(y())), 2),
       {{Slip::square_of_sum, add(pow(x(), 2), pow(neg(y()), 2)),
         add(pow(x(), 2), mul(num(2), x(), neg(y())), pow(neg(y()), 2)),
         {{"square", "(x-y)^2"}, {"parts", "x^2+(-y)^2"}, {"place", "(x-y)^2"}}},
        {Slip::square_of_difference, add(pow(x(), 2), neg(pow(y(), 2))),
         add(pow(x(), 2), mul(num(2), x(), neg(y())), pow(neg(y()), 2)),
         {{"square", "(x-y)^2"}, {"parts", "x^2-y^2"}, {"place", "(x-y)^2"}}}}},
      {"cube: not a square", pow(add(x(), num(3)), 3), {}},
      {"three terms: not a binomial", pow(add(x(), num(1), num(2)), 2), {}},
  });
}

TEST(SlipPlaces, WhereTheWalkGoesAndWhereNot) {
  // A probe known to give exactly one hit on its own. Placed inside another node, it shows by that
  // hit, or by silence, whether the walk enters there.
  const Expr bracket = neg(add(x(), num(2)));
  // The named values describe the inner place and stay the same whatever surrounds it; the wrong
  // and right lines are rebuilt up to the root.
  const Named inner{{"first", "x"}, {"place", "-(x+2)"}};
  check({
      {"numerator visited, denominator kept", div(bracket, num(2)),
       {{Slip::minus_first_term, div(add(neg(x()), num(2)), num(2)), div(add(neg(x()), neg(num(2))), num(2)), inner}}},
      {"denominator never visited", div(num(1), bracket), {}},
      {"power base visited", pow(bracket, 3),
       {{Slip::minus_first_term, pow(add(neg(x()), num(2)), 3), pow(add(neg(x()), neg(num(2))), 3), inner}}},
      {"factor rebuilt without splicing", mul(num(3), bracket, y()),
       {{Slip::minus_first_term, mul(num(3), add(neg(x()), num(2)), y()),
         mul(num(3), add(neg(x()), neg(num(2))), y()), inner}}},
      {"negation rebuilt", neg(neg(bracket)),
       {{Slip::minus_first_term, neg(neg(add(neg(x()), num(2)))), neg(neg(add(neg(x()), neg(num(2))))), inner}}},
      {"call is a leaf", Expr::Call{"s:f", bracket}, {}},
      {"root is a leaf", sqrt(bracket), {}},
      {"bars are a leaf", Expr::Absolute{bracket}, {}},
      {"trig angle is not a place", Expr::Trig{"tg", bracket}, {}},
      {"symbol", x(), {}},
      {"number", num(7), {}},
  });
}

TEST(SlipPlaces, HereRunsTheRulesInOrderAtOnePlace) {
  // A sum whose first pair has both pair rules, a negation and a power.
  const Expr line = add(frac(1, 2), frac(1, 3));
  // here() looks at the one node given and is not filtered by own(), so the counts in this test
  // include the hits of the rule books.
  const std::vector<Local> at = here(line, "s:x", notation::Notation::portuguese());
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at.front().slip, Slip::fractions_across);
  ASSERT_TRUE(at.front().parts.has_value());
  // parts holds the two sides as lists of terms: the wrong side is the single fraction 2/5, the
  // right side the two terms 3/6 and 2/6.
  EXPECT_EQ(at.front().parts->first.size(), 1u);
  EXPECT_EQ(shape(at.front().parts->first.front()), shape(frac(2, 5)));
  EXPECT_EQ(at.front().parts->second.size(), 2u);

  const Expr minus = mul(neg(num(2)), add(x(), neg(num(1))));
  const std::vector<Local> m = here(minus, "s:x", notation::Notation::portuguese());
  ASSERT_EQ(m.size(), 3u);  // then the basic book's two bracket hits
  EXPECT_EQ(m[1].slip, Slip::term_not_multiplied);
  EXPECT_EQ(m[2].slip, Slip::term_not_multiplied);
  ASSERT_TRUE(m.front().parts.has_value());
  EXPECT_EQ(m.front().parts->first.size(), 2u);  // the wrong terms, not the whole sum
  // The second right term of -2(x-1) is -2·(-1), which is 2.
  EXPECT_EQ(shape(m.front().parts->second[1]), shape(num(2)));

  // Deep hits keep naming their own place, and come after the node's own.
  const Expr deep = add(mul(num(2), pow(x(), 2), pow(x(), 3)), pow(add(x(), num(1)), 2));
  const std::vector<Local> all = walk(deep);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].slip, Slip::exponents_multiplied);
  EXPECT_EQ(all[0].values.back().second, "x^2·x^3");
  EXPECT_EQ(shape(all[0].wrong), shape(add(mul(num(2), pow(x(), 6)), pow(add(x(), num(1)), 2))));
  EXPECT_EQ(all[1].slip, Slip::square_of_sum);
  EXPECT_EQ(all[1].values.back().second, "(x+1)^2");
}

}  // namespace
}  // namespace places_test
}  // namespace lumaro::slips
