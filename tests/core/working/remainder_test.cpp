/*
 * Tests how a division with remainder is read, judged and explained. A learner may write it with a
 * word for the remainder or as a relation such as 17 = 5 × 3 + 2; both readings give a quotient
 * and a remainder. Judging then compares these with the true division, and a separate search finds
 * the step where a zero enters the quotient. Reading does not judge: a wrong remainder can still
 * be read.
 */
#include "core/working/remainder.hpp"

#include <gtest/gtest.h>

#include "core/working/undoing.hpp"

namespace lumaro::working::undoing {
namespace {

Rational Q(long long n, long long d = 1) { return Rational::make(std::to_string(n), std::to_string(d)).value(); }
using Verdict = RemainderJudgement::Verdict;

TEST(WorkingRemainder, WrittenWithTheWordForRemainder) {
  // The order is quotient, remainder, then the dividend and divisor, which are absent when the
  // learner writes just the result.
  const WithRemainder full{Q(3), Q(2), std::pair{Q(17), Q(5)}};
  EXPECT_EQ(remainder_written("17 : 5 = 3, resto 2"), full);
  EXPECT_EQ(remainder_written("17 ÷ 5 = 3 , Resto: 2"), full);
  EXPECT_EQ(remainder_written("17 : 5 = 3, remainder 2"), full);
  EXPECT_EQ(remainder_written("17 / 5 = 3, reste = 2"), full);
  EXPECT_EQ(remainder_written("3, resto 2"), (WithRemainder{Q(3), Q(2), std::nullopt}));
  EXPECT_EQ(remainder_written("= 3, resto 2"), (WithRemainder{Q(3), Q(2), std::nullopt}));
  EXPECT_EQ(remainder_written("1 234 : 5 = 246, resto 4"), (WithRemainder{Q(246), Q(4), std::pair{Q(1234), Q(5)}}));
  // In turn these lack the comma before the word, end in a full stop, are no division, name no
  // remainder, or have a negative quotient.
  for (const char* none : {"17 : 5 = 3 resto 2", "17 : 5 = 3, resto 2.", "17 + 5 = 22, resto 0", "17 : 5 = 3",
                           "17 : 5 = -3, resto 2"}) {
    EXPECT_FALSE(remainder_written(none)) << none;
  }
  EXPECT_EQ(whole_written("1 234"), Q(1234));
  EXPECT_FALSE(whole_written("+12"));
  EXPECT_FALSE(whole_written(""));
  // A gap is closed only between two digits, so the spaces around the colon stay and 1 234 becomes
  // 1234.
  EXPECT_EQ(figures_joined("1 234 : 5"), "1234 : 5");
  EXPECT_EQ(figures_joined(" 12 "), " 12 ");
  // White space beyond ASCII counts; bytes that are not UTF-8 are not white
  // space, whatever code point their lead byte would spell.
  EXPECT_EQ(whole_written("1\xC2\xA0" "234"), Q(1234));
  EXPECT_EQ(whole_written("1\xE2\x80\xAF" "234"), Q(1234));
  for (const char* broken : {"1\xA0" "234", "1\x85" "234", "1\xC0\xA0" "234", "1\xE0\x80\xA0" "234"})
    EXPECT_FALSE(whole_written(broken)) << broken;
  EXPECT_EQ(figures_joined("1\xA0" "2"), "1\xA0" "2");
  EXPECT_EQ(figures_joined("1\xC2\xA0" "2"), "12");
}

TEST(WorkingRemainder, WrittenAsTheRelationOfFourNumbers) {
  using P = std::pair<Rational, Rational>;
  // The product may have its factors in either order and the remainder may come first. The known
  // divisor 5 tells which factor is the quotient.
  for (const char* line : {"17 = 5 \\times 3 + 2", "17 = 3 \\times 5 + 2", "5 \\times 3 + 2 = 17", "17 = 2 + 3 \\times 5"}) {
    EXPECT_EQ(remainder_as_relation(line, Q(17), Q(5)), (P{Q(3), Q(2)})) << line;
  }
  // The sum is not worked out: 15 - 2 is not 17, yet the relation is read with remainder -2.
  EXPECT_EQ(remainder_as_relation("17 = 5 \\times 3 - 2", Q(17), Q(5)), (P{Q(3), Q(-2)}));
  EXPECT_EQ(remainder_as_relation("15 = 5 \\times 3", Q(15), Q(5)), (P{Q(3), Q(0)}));
  // Neither factor is the divisor 5, although 4 × 3 + 5 does make 17.
  EXPECT_FALSE(remainder_as_relation("17 = 4 \\times 3 + 5", Q(17), Q(5)));
  EXPECT_FALSE(remainder_as_relation("18 = 5 \\times 3 + 2", Q(17), Q(5)));
  EXPECT_FALSE(remainder_as_relation("17 < 5 \\times 3 + 2", Q(17), Q(5)));
}

TEST(WorkingRemainder, JudgingTheFourNumbers) {
  struct Case {
    long long dividend, divisor, quotient, remainder;
    Verdict verdict;
    // Compared only for ZeroDropped; the 0 in the other rows is a filler.
    long long true_quotient;
  };
  // With quotient 2 and remainder 7 the sum 2 × 5 + 7 = 17 is right, but 7 is not smaller than 5.
  // 1015 : 5 is 203, so 23 has lost a zero. 4020 : 4 is 1005, and both 15 and 105 count, having
  // lost two zeros and one.
  const Case cases[] = {
      {17, 5, 3, 2, Verdict::Right, 0},
      {17, 5, 2, 7, Verdict::RemainderNotSmaller, 0},
      {17, 5, 3, 0, Verdict::Unjudged, 0},
      {1015, 5, 23, 0, Verdict::ZeroDropped, 203},
      {1015, 5, 203, 0, Verdict::Right, 0},
      {4020, 4, 15, 0, Verdict::ZeroDropped, 1005},
      {4020, 4, 105, 0, Verdict::ZeroDropped, 1005},
      {4020, 4, 1005, 0, Verdict::Right, 0},
      {35, 5, 7, 0, Verdict::Right, 0},
      {17, 0, 3, 2, Verdict::Unjudged, 0},
  };
  for (const Case& c : cases) {
    auto j = judge_remainder(Q(c.dividend), Q(c.divisor), Q(c.quotient), Q(c.remainder));
    EXPECT_EQ(j.verdict, c.verdict) << c.dividend << " : " << c.divisor << " = " << c.quotient;
    if (c.verdict == Verdict::ZeroDropped) {
      EXPECT_EQ(j.quotient, Q(c.true_quotient));
    }
  }
  EXPECT_EQ(judge_remainder(Q(17, 2), Q(5), Q(1), Q(0)).verdict, Verdict::Unjudged);

  using P = std::pair<Rational, Rational>;
  EXPECT_EQ(divided(Q(17), Q(5)), (P{Q(3), Q(2)}));
  // The quotient is cut towards zero, so the remainder takes the sign of the dividend: 5 × (-3) -
  // 2 = -17.
  EXPECT_EQ(divided(Q(-17), Q(5)), (P{Q(-3), Q(-2)}));
  EXPECT_FALSE(divided(Q(17), Q(0)));
  EXPECT_FALSE(divided(Q(1, 2), Q(5)));
}

TEST(WorkingRemainder, ZeroStepsOfLongDivision) {
  // 10 : 5 leaves nothing, then the 1 brought down is smaller than 5 and puts a 0 in the quotient.
  // The pair holds the part divided before and the number that is too small.
  EXPECT_EQ(zero_step_of(1015, 5), (ZeroStep{"10", "1"}));
  EXPECT_EQ(zero_step_of(4020, 4), (ZeroStep{"4", "0"}));
  EXPECT_EQ(zero_step_of(612, 6), (ZeroStep{"6", "1"}));
  // 125 : 5 takes 12, leaves 2 and goes on with 25, so no zero arises; 3 : 5 never starts, and 7 :
  // 0 has no division.
  for (auto [n, d] : {std::pair{35, 5}, {125, 5}, {5, 5}, {3, 5}, {7, 0}}) {
    EXPECT_FALSE(zero_step_of(n, d)) << n << " : " << d;
  }
  EXPECT_EQ(zero_step(Q(1015), Q(5)), (ZeroStep{"10", "1"}));
  EXPECT_FALSE(zero_step(Q(1015, 2), Q(5)));
}

}  // namespace
}  // namespace lumaro::working::undoing
