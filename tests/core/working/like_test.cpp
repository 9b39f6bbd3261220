/*
 * Checks that a worked equation can be replayed on new numbers, either drawn from a seed or put in
 * by hand. A seed becomes a generator state, the state draws a first line, and the steps of the
 * given working are repeated on that line until x stands alone. Refusals come back as error
 * values, so the tests compare the error instead of catching anything.
 */
#include "core/working/like.hpp"

#include <gtest/gtest.h>

#include "core/working/lines.hpp"

namespace lumaro::working::book {
namespace {

const std::vector<std::string> kWorking = {"2x+3=7", "2x=7-3", "2x=4", "x=2"};

std::vector<std::string> texts_of(const Worked& w) {
  std::vector<std::string> out;
  for (const Shown& s : w.lines) out.push_back(s.text);
  return out;
}

TEST(WorkingLike, TheGeneratorIsPinned) {
  // The value for seed 2 is twice the value for seed 1, cut to 64 bits, with the lowest bit set.
  // Pinning both keeps the equations expected further down reproducible.
  EXPECT_EQ(seeded(1), 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(seeded(2), 0x3C6EF372FE94F82BULL);
  // Seed 1, first attempt: 7 draws 10 of 14 and becomes 11; 3 draws 5 of 9
  // and becomes 6; 2 draws 1 of 9, which would give 2 again, so it becomes 3.
  std::uint64_t state = seeded(1);
  EXPECT_EQ(draw("2x+3=7", state), "3x+6=11");
  // A drawn 1 before x writes nothing.
  bool bare_x = false;
  state = seeded(5);
  // The state carries over from one draw to the next, so the loop looks at up to 200 successive
  // attempts and stops at the first bare x.
  for (int i = 0; i < 200 && !bare_x; ++i) bare_x = draw("2x+3=7", state)->starts_with("x+");
  EXPECT_TRUE(bare_x);
}

TEST(WorkingLike, SameSeedSameEquation) {
  auto one = like(kWorking, 1);
  auto two = like(kWorking, 2);
  ASSERT_TRUE(one && two);
  // The first attempt for seed 1 is 3x+6=11, whose solution 5/3 is not whole, so a later attempt
  // is the one worked here.
  EXPECT_EQ(texts_of(*one), (std::vector<std::string>{"5x+5=10", "5x=10-5", "5x=5", "x=1"}));
  EXPECT_EQ(texts_of(*two), (std::vector<std::string>{"5x+2=12", "5x=12-2", "5x=10", "x=2"}));
  for (int run = 0; run < 3; ++run) EXPECT_EQ(like(kWorking, 1), one);
  ASSERT_TRUE(one->check);
  EXPECT_TRUE(one->check->holds);
  EXPECT_EQ(one->lines[0].latex, "5x + 5 = 10");  // nothing marked
  EXPECT_EQ(one->lines[1].moved->does, "subtract");
}

TEST(WorkingLike, EveryLikeEquationHasASmallWholeSolution) {
  // Multiplying by 6 gives 3x+2x=30, hence 5x=30 and x=6; this covers a recipe that clears
  // denominators.
  const std::vector<std::string> fractions = {"x/2+x/3=5", "3x+2x=30", "5x=30", "x=6"};
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    for (const auto* working : {&kWorking, &fractions}) {
      auto w = like(*working, seed);
      ASSERT_TRUE(w) << seed;
      ASSERT_EQ(w->lines.size(), working->size());
      ASSERT_TRUE(w->check);
      EXPECT_TRUE(w->check->holds);
      auto last = read(w->lines.back().text);
      ASSERT_TRUE(last);
      // The value is given as a numerator over 1, so the check expects whole-number text.
      auto value = Rational::make(w->check->value, "1");
      ASSERT_TRUE(value) << w->check->value;
      EXPECT_NE(*value, Rational::zero());
      EXPECT_LE(value->abs(), Rational::make("25", "1").value());
    }
  }
}

TEST(WorkingLike, Refusals) {
  EXPECT_EQ(like({"2x+3=7", "2y=4"}, 1).error(), Refused::Unread);
  // 2x=4 leads to x=2, so no step explains x=3.
  EXPECT_EQ(like({"2x=4", "x=3"}, 1).error(), Refused::NoRecipe);
  EXPECT_EQ(like({"x=x"}, 1).error(), Refused::NoneFound);
  // Decimal literals draw nothing: the given equation is worked every time
  // and x = 0.8 is no small whole solution.
  EXPECT_EQ(like({"2.5x=2"}, 1).error(), Refused::NoneFound);
  EXPECT_EQ(like({}, 1).error(), Refused::Unread);
}

TEST(WorkingVary, OneNumberInPlace) {
  // The index counts the numbers of the first line from zero: 2, 3, 7. Index 2 therefore turns 7
  // into 11, and the later lines follow: 11-3=8 and 8/2=4.
  auto varied = vary(kWorking, 2, 11);
  ASSERT_TRUE(varied);
  EXPECT_EQ(texts_of(*varied), (std::vector<std::string>{"2x+3=11", "2x=11-3", "2x=8", "x=4"}));
  EXPECT_EQ(varied->lines[0].latex, "2x + 3 = \\htmlClass{lv-mudou}{11}");
  EXPECT_EQ(varied->lines[1].latex, "2x = \\htmlClass{lv-mudou}{11} - 3");
  EXPECT_EQ(varied->lines[3].latex, "x = \\htmlClass{lv-mudou}{4}");
  ASSERT_TRUE(varied->check);
  EXPECT_TRUE(varied->check->holds);

  varied = vary(kWorking, 2, 8);
  ASSERT_TRUE(varied);
  // 2x=8-3 gives 5/2: a number chosen by hand may lead to a fraction, while like keeps to whole
  // solutions.
  EXPECT_EQ(varied->check->value, "5/2");

  EXPECT_EQ(vary(kWorking, 3, 5).error(), Refused::NoNumber);
  // 1 in place of 3 leaves x + 2 = x + 8, where x vanishes.
  EXPECT_EQ(vary({"3x+2=x+8", "2x+2=8", "2x=6", "x=3"}, 0, 1).error(), Refused::NoSingleSolution);
  EXPECT_EQ(vary({"2x=4", "x=3"}, 0, 1).error(), Refused::NoRecipe);
  EXPECT_EQ(vary({"2x=4", "x=2"}, 0, 0).error(), Refused::NoRecipe);  // 0x = 4: x stays, nothing to divide by
}

}  // namespace
}  // namespace lumaro::working::book
