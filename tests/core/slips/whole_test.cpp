// Whole-line rules: (side, alone, letter) -> the exact hits, in rule order.
#include "core/slips/whole.hpp"

#include <gtest/gtest.h>

#include "core/slip_kinds/spell.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace whole_test {
namespace {

using namespace testing;

// One side of a line and the hits expected from it. alone is true where the side stands against
// zero, which lets the factor-sign rule speak of roots; an empty letter means there is no unknown.
struct Case {
  const char* what;
  Expr side;
  bool alone;
  const char* letter;
  std::vector<Hit> hits;
};

// Does its own comparison instead of calling expect_hits, because that helper demands parts on
// each hit and a lost minus carries none. It has to return void, as the ASSERT macros need.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Local> got = whole(c.side, c.alone, c.letter);
    // Guards the indexing below. On a mismatch check returns, so the later rows of this list are
    // skipped, but the calling test goes on.
    ASSERT_EQ(got.size(), c.hits.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(id(got[i].slip), id(c.hits[i].slip)) << i;
      EXPECT_EQ(shape(got[i].wrong), shape(c.hits[i].wrong)) << i << " wrong " << written(got[i].wrong);
      EXPECT_EQ(shape(got[i].right), shape(c.hits[i].right)) << i << " right " << written(got[i].right);
      EXPECT_EQ(got[i].values, c.hits[i].values) << i;
      // parts must be there for each kind but minus_lost, and must be absent for that one.
      EXPECT_EQ(got[i].parts.has_value(), got[i].slip != Slip::minus_lost) << i;
      // back() on an empty list would be undefined, so emptiness has to be fatal before the last
      // name is read.
      ASSERT_FALSE(got[i].values.empty());
      EXPECT_EQ(got[i].values.back().first, "place");
    }
  }
}

Expr sq(Expr base) { return pow(std::move(base), 2); }
// x always comes first. Shapes are compared as text, so the order of terms matters: x+3 and 3+x
// would not match.
Expr x_plus(Expr e) { return add(x(), std::move(e)); }

// x²-9 has the square roots x and 3, so the slip is (x-3)² where (x-3)(x+3) is right; the lost
// minus, x²+9, follows it. The square rule stays silent for 9-4, for an empty letter and for -9
// held as a negative number instead of a negation. The lost minus is reported in all of these
// rows.
TEST(SlipWhole, DifferenceAsSquare) {
  check({
      {"x²−9", add(sq(x()), neg(num(9))), true, "s:x",
       {{Slip::difference_as_square, sq(x_plus(neg(num(3)))), mul(x_plus(neg(num(3))), x_plus(num(3))),
         {{"difference", "x^2-9"}, {"wrong", "(x-3)^2"}, {"place", "x^2-9"}}},
        {Slip::minus_lost, add(sq(x()), num(9)), add(sq(x()), neg(num(9))), {{"term", "9"}, {"place", "-9"}}}}},
      {"4x²−1", add(mul(num(4), sq(x())), neg(num(1))), false, "s:x",
       {{Slip::difference_as_square, sq(add(mul(num(2), x()), neg(num(1)))),
         mul(add(mul(num(2), x()), neg(num(1))), add(mul(num(2), x()), num(1))),
         {{"difference", "4x^2-1"}, {"wrong", "(2x-1)^2"}, {"place", "4x^2-1"}}},
        {Slip::minus_lost, add(mul(num(4), sq(x())), num(1)), add(mul(num(4), sq(x())), neg(num(1))),
         {{"term", "1"}, {"place", "-1"}}}}},
      {"9−4: two plain numbers", add(num(9), neg(num(4))), true, "s:x",
       {{Slip::minus_lost, add(num(9), num(4)), add(num(9), neg(num(4))), {{"term", "4"}, {"place", "-4"}}}}},
      {"a negative number, not a negation", add(sq(x()), num(-9)), true, "s:x",
       {{Slip::minus_lost, add(sq(x()), num(9)), add(sq(x()), num(-9)), {{"term", "9"}, {"place", "-9"}}}}},
      {"no letter: no roots of x²", add(sq(x()), neg(num(9))), true, "",
       {{Slip::minus_lost, add(sq(x()), num(9)), add(sq(x()), neg(num(9))), {{"term", "9"}, {"place", "-9"}}}}},
  });
}

// Covers completing the square, factor signs and a square guessed from the end terms. Hits must
// come in that order, with lost minuses last.
TEST(SlipWhole, TrinomialRules) {
  const Expr x2_6x_5 = add(sq(x()), mul(num(6), x()), num(5));
  // The factors follow the roots in rising order: -5 gives x+5, then -1 gives x+1.
  const Expr factors_6x5 = mul(x_plus(num(5)), x_plus(num(1)));
  // The slip reads the roots as the signs in the brackets: r1 = -5 becomes x-5 and r2 = -1 becomes
  // x-1.
  const Hit factor_signs{Slip::factor_signs, mul(x_plus(neg(num(5))), x_plus(neg(num(1)))), factors_6x5,
                         {{"r1", "-5"}, {"r2", "-1"}, {"factors", "(x+5)(x+1)"}, {"place", "x^2+6x+5"}}};
  // Half of 6 is 3, and 3² = 9 is added to make the square, so the right constant is 5 - 9 = -4.
  // The slip keeps the 5.
  const Hit offset_6x5{Slip::square_not_offset, add(sq(x_plus(num(3))), num(5)), add(sq(x_plus(num(3))), neg(num(4))),
                       {{"added", "9"}, {"place", "x^2+6x+5"}}};
  Hit factorised = factor_signs;
  // Only the place changes, being spelled as the side was given; the factors stay in root order,
  // (x+5)(x+1).
  factorised.values.back() = {"place", "(x+1)(x+5)"};
  // In x²+5x+4 the ends suggest (x+2)², whose middle term is 4x and not 5x; for -5x the guess is
  // (x-2)². The end 5 is no square, so x²+6x+5 has no such hit. x²+x+9 has discriminant 1 - 36 =
  // -35 and so no real roots, and the side itself serves as the right line. For x²+2x+1 the offset
  // is 1 - 1 = 0 and leaves a bare square, which the ends guess rightly. With leading coefficient
  // 2 no rule fires.
  check({
      {"x²+6x+5 = 0: offset, then factor signs", x2_6x_5, true, "s:x", {offset_6x5, factor_signs}},
      {"x²+6x+5 beside a non-zero side: offset only", x2_6x_5, false, "s:x", {offset_6x5}},
      {"factorised side alone: factor signs only", mul(x_plus(num(1)), x_plus(num(5))), true, "s:x", {factorised}},
      {"x²+5x+4", add(sq(x()), mul(num(5), x()), num(4)), false, "s:x",
       {{Slip::square_not_offset, add(sq(x_plus(frac(5, 2))), num(4)), add(sq(x_plus(frac(5, 2))), neg(frac(9, 4))),
         {{"added", "25/4"}, {"place", "x^2+5x+4"}}},
        {Slip::square_by_its_ends, sq(x_plus(num(2))), mul(x_plus(num(1)), x_plus(num(4))),
         {{"trinomial", "x^2+5x+4"},
          {"square", "(x+2)^2"},
          {"expanded", "x^2+4x+4"},
          {"middle", "4x"},
          {"place", "x^2+5x+4"}}}}},
      {"x²−5x+4", add(sq(x()), neg(mul(num(5), x())), num(4)), false, "s:x",
       {{Slip::square_not_offset, add(sq(x_plus(neg(frac(5, 2)))), num(4)),
         add(sq(x_plus(neg(frac(5, 2)))), neg(frac(9, 4))), {{"added", "25/4"}, {"place", "x^2-5x+4"}}},
        {Slip::square_by_its_ends, sq(x_plus(neg(num(2)))), mul(x_plus(neg(num(4))), x_plus(neg(num(1)))),
         {{"trinomial", "x^2-5x+4"},
          {"square", "(x-2)^2"},
          {"expanded", "x^2-4x+4"},
          {"middle", "-4x"},
          {"place", "x^2-5x+4"}}},
        {Slip::minus_lost, add(sq(x()), mul(num(5), x()), num(4)), add(sq(x()), neg(mul(num(5), x())), num(4)),
         {{"term", "5x"}, {"place", "-5x"}}}}},
      {"x²+x+9: no exact roots, the side stands as right", add(sq(x()), x(), num(9)), false, "s:x",
       {{Slip::square_not_offset, add(sq(x_plus(frac(1, 2))), num(9)), add(sq(x_plus(frac(1, 2))), frac(35, 4)),
         {{"added", "1/4"}, {"place", "x^2+x+9"}}},
        {Slip::square_by_its_ends, sq(x_plus(num(3))), add(sq(x()), x(), num(9)),
         {{"trinomial", "x^2+x+9"},
          {"square", "(x+3)^2"},
          {"expanded", "x^2+6x+9"},
          {"middle", "6x"},
          {"place", "x^2+x+9"}}}}},
      {"x²+2x+1 alone: the zero offset dropped, no factor signs, no ends", add(sq(x()), mul(num(2), x()), num(1)),
       true, "s:x",
       {{Slip::square_not_offset, add(sq(x_plus(num(1))), num(1)), sq(x_plus(num(1))),
         {{"added", "1"}, {"place", "x^2+2x+1"}}}}},
      {"x²+x−6 alone", add(sq(x()), x(), neg(num(6))), true, "s:x",
       {{Slip::square_not_offset, add(sq(x_plus(frac(1, 2))), neg(num(6))),
         add(sq(x_plus(frac(1, 2))), neg(frac(25, 4))), {{"added", "1/4"}, {"place", "x^2+x-6"}}},
        {Slip::factor_signs, mul(x_plus(neg(num(3))), x_plus(num(2))), mul(x_plus(num(3)), x_plus(neg(num(2)))),
         {{"r1", "-3"}, {"r2", "2"}, {"factors", "(x+3)(x-2)"}, {"place", "x^2+x-6"}}},
        {Slip::minus_lost, add(sq(x()), x(), num(6)), add(sq(x()), x(), neg(num(6))),
         {{"term", "6"}, {"place", "-6"}}}}},
      {"2x²+4x+1: a ≠ 1", add(mul(num(2), sq(x())), mul(num(4), x()), num(1)), true, "s:x", {}},
  });
}

TEST(SlipWhole, MinusLostStopsAtSix) {
  // Seven negated terms, one more than the limit of six, so the last one, -6, must go unreported.
  const Expr side = add(neg(x()), neg(num(1)), neg(num(2)), neg(num(3)), neg(num(4)), neg(num(5)), neg(num(6)));
  const std::vector<Local> got = whole(side, true, "s:x");
  ASSERT_EQ(got.size(), 6u);
  for (const Local& l : got) EXPECT_EQ(l.slip, Slip::minus_lost);
  EXPECT_EQ(got.front().values, (Named{{"term", "x"}, {"place", "-x"}}));
  // The hits follow the order of the terms: -x is the first, so the sixth is -5.
  EXPECT_EQ(got.back().values, (Named{{"term", "5"}, {"place", "-5"}}));
  // Each hit flips a single sign and leaves the others, here -5 to +5.
  EXPECT_EQ(written(got.back().wrong), "-x-1-2-3-4+5-6");
  // A negation worth exactly zero is no lost minus.
  EXPECT_TRUE(whole(add(x(), neg(num(0))), true, "s:x").empty());
}

}  // namespace
}  // namespace whole_test
}  // namespace lumaro::slips
