/*
 * Exercises the trying of a move on one line of a working: attempt takes the lines, an index and a
 * move id, and gives the lines that follow down to a solved one, with the broken axiom when the
 * move is a slip. The functions broken, weigh and annotate judge lines already written, and offers
 * lists the ids a line allows. Those ids are what attempt accepts, a link the last test checks.
 * Many results are compared as dumped JSON, so a key that is absent and a key that is null count
 * as different.
 */
#include "core/working/attempt.hpp"

#include <gtest/gtest.h>

#include "core/working/lines.hpp"

namespace lumaro::working::book {
namespace attempt_test {
namespace {

// Keeps the text alone, so a whole working compares in one expectation; moves are checked line by
// line where they matter.
std::vector<std::string> texts_of(const std::vector<Shown>& lines) {
  std::vector<std::string> out;
  for (const Shown& s : lines) out.push_back(s.text);
  return out;
}

using V = std::vector<std::string>;

TEST(WorkingAttempt, RightMovesContinueToTheBooksLastLine) {
  // The move is first written out in both members, 2x+3-x=x+5-x, and then tidied to x+3=5. The
  // label sits on the written-out line, at index 1.
  auto tried = attempt({"2x+3=x+5"}, 0, "x-left");
  ASSERT_TRUE(tried);
  EXPECT_TRUE(tried->right);
  EXPECT_FALSE(tried->broken);
  EXPECT_EQ(texts_of(tried->lines), (V{"2x+3=x+5", "2x+3-x=x+5-x", "x+3=5", "x=5-3", "x=2"}));
  EXPECT_EQ(to_json(*tried->lines[1].moved).dump(), R"j({"axioms":[2],"by":"x","by_latex":"x","does":"subtract"})j");
  ASSERT_TRUE(tried->check);
  EXPECT_TRUE(tried->check->holds);
  // A right move leaves the key out instead of writing null.
  EXPECT_FALSE(to_json(*tried).contains("broken"));

  tried = attempt({"4x-2=10", "4x=12"}, 0, "numbers-right");
  ASSERT_TRUE(tried);
  EXPECT_TRUE(tried->right);
  EXPECT_EQ(texts_of(tried->lines), (V{"4x-2=10", "4x-2+2=10+2", "4x=12", "x=3"}));
  EXPECT_EQ(tried->lines[1].moved->does, "add");
}

TEST(WorkingAttempt, SlipsNameTheBrokenAxiom) {
  struct Case {
    const char* line;
    const char* move;
    V lines;
    const char* broken;
    bool holds;
  };
  // The first row moves 3 across without changing its sign: 2x=7+3 gives x=5, and 2·5+3 is 13, not
  // 7. The left lost 3 and the right gained 3, which is the pair the JSON names; "gone" marks the
  // term that vanished, with its sign, hence -4 in the second row. In the last row only 2x is
  // halved: the left drops by x and the right by 7/2, so it is told as unequal subtractions under
  // axiom 2 and not as a division.
  const Case cases[] = {
      {"2x+3=7", "keep-sign", {"2x+3=7", "2x=7+3", "2x=10", "x=5"},
       R"j({"axiom":1,"left":{"by":"3","by_latex":"3","does":"subtract","gone":"3"},"right":{"by":"3","by_latex":"3","does":"add"}})j",
       false},
      {"x-4=1", "keep-sign", {"x-4=1", "x=1-4", "x=-3"},
       R"j({"axiom":1,"left":{"by":"4","by_latex":"4","does":"add","gone":"-4"},"right":{"by":"4","by_latex":"4","does":"subtract"}})j",
       false},
      {"2x+3=x+5", "x-keep-sign", {"2x+3=x+5", "2x+3+x=5", "2x+x=5-3", "3x=2", "x=2/3"},
       R"j({"axiom":1,"left":{"by":"x","by_latex":"x","does":"add"},"right":{"by":"x","by_latex":"x","does":"subtract","gone":"x"}})j",
       false},
      {"2x+3=7", "divide-one", {"2x+3=7", "x+3=7/2", "2x+6=7", "2x=7-6", "2x=1", "x=1/2"},
       R"j({"axiom":2,"left":{"by":"x","by_latex":"x","does":"subtract"},"right":{"by":"7/2","by_latex":"\\frac{7}{2}","does":"subtract"}})j",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto tried = attempt({c.line}, 0, c.move);
    ASSERT_TRUE(tried);
    EXPECT_FALSE(tried->right);
    EXPECT_EQ(texts_of(tried->lines), c.lines);
    // No legitimate move leads to the slipped line, so it carries no label; the broken axiom tells
    // the story instead.
    EXPECT_FALSE(tried->lines[1].moved);
    ASSERT_TRUE(tried->broken);
    EXPECT_EQ(to_json(*tried->broken).dump(), c.broken);
    ASSERT_TRUE(tried->check);
    EXPECT_EQ(tried->check->holds, c.holds);
  }
}

TEST(WorkingAttempt, Refusals) {
  // Index 1 is one past the only line.
  EXPECT_EQ(attempt({"2x+3=7"}, 1, "x-left").error(), Refused::NoNumber);
  EXPECT_EQ(attempt({"2x+3=7"}, 0, "adds").error(), Refused::NoRecipe);
  // The id is a known one, but there is no x on the right to bring over. The two lines below fail
  // likewise, with two numbers or two x-terms on the left.
  EXPECT_EQ(attempt({"2x+3=7"}, 0, "x-left").error(), Refused::NoRecipe);
  EXPECT_EQ(attempt({"2x+3+1=7"}, 0, "keep-sign").error(), Refused::NoRecipe);
  EXPECT_EQ(attempt({"2x+3+x=7"}, 0, "divide-one").error(), Refused::NoRecipe);
  EXPECT_EQ(attempt({"2x+3=7", "2y=1"}, 0, "keep-sign").error(), Refused::Unread);
  EXPECT_EQ(to_json(Refused::Unread), "unread");
  EXPECT_EQ(to_json(Refused::NoRecipe), "no-recipe");
  EXPECT_EQ(to_json(Refused::NoSingleSolution), "no-single-solution");
  EXPECT_EQ(to_json(Refused::NoneFound), "none-found");
  EXPECT_EQ(to_json(Refused::NoNumber), "no-number");
}

TEST(WorkingAttempt, BrokenStepsMemberByMember) {
  // A correct book step breaks nothing, whatever its form.
  EXPECT_FALSE(broken("2x+3=7", "2x=4"));
  // Exchanging the members is allowed in the same step as moving the 3.
  EXPECT_FALSE(broken("2x+3=7", "7-3=2x"));
  // The left member doubles and the right stays at 7, so the multiplication was done on one side
  // only.
  auto b = broken("3x+1=7", "6x+2=7");
  ASSERT_TRUE(b);
  EXPECT_EQ(to_json(*b).dump(), R"j({"axiom":3,"left":{"by":"2","by_latex":"2","does":"multiply"},"right":{"does":"none"}})j");
  // Only the x-term doubled: the member gained 3x.
  b = broken("3x+1=7", "6x+1=7");
  ASSERT_TRUE(b);
  EXPECT_EQ(to_json(*b).dump(), R"j({"axiom":1,"left":{"by":"3x","by_latex":"3x","does":"add"},"right":{"does":"none"}})j");
  b = broken("3x+6=7", "x+2=7");
  ASSERT_TRUE(b);
  EXPECT_EQ(to_json(*b).dump(), R"j({"axiom":4,"left":{"by":"3","by_latex":"3","does":"divide"},"right":{"does":"none"}})j");
  // A line that cannot be read gives no verdict, the same empty result as a correct step.
  EXPECT_FALSE(broken("2x+3=7", "2x=2y"));
  EXPECT_FALSE(broken("x+1=2", "x^2+3=5x-1"));  // both members change in mixed ways
}

TEST(WorkingAttempt, WeighAndAnnotate) {
  // The first argument fixes x = 2, and each line is then worked out at that value. 2x=10 gives 4
  // against 10 and is not level.
  auto weighed = weigh("2x+3=7", {"2x+3=7", "2x=4", "2x=10"});
  ASSERT_TRUE(weighed);
  EXPECT_EQ(weighed->first, "2");
  EXPECT_EQ(to_json(weighed->second).dump(),
            R"j([{"left":"7","level":true,"right":"7"},{"left":"4","level":true,"right":"4"},{"left":"4","level":false,"right":"10"}])j");
  // One unreadable line fails the whole list. In the next line the equation has no solution, so
  // there is no value to weigh with.
  EXPECT_FALSE(weigh("2x+3=7", {"2x=4", "2y=4"}));
  EXPECT_FALSE(weigh("2x+3=2x+5", {"2x=4"}));
  weighed = weigh("3=2x", {"x=3/2"});
  ASSERT_TRUE(weighed);
  EXPECT_EQ(weighed->first, "\\frac{3}{2}");

  EXPECT_EQ(to_json(annotate({"2x+3=7"})).dump(), "[null]");
  EXPECT_EQ(to_json(annotate({"2x+3=7", "2x=4", "2y=4", "x=2", "x=2"})).dump(),
            R"j([null,{"axioms":[2],"by":"3","by_latex":"3","does":"subtract"},null,null,{"axioms":[],"does":"rewrite"}])j");
  auto labels = annotate({"2x+3=7", "2x=7-3", "x=2"});
  ASSERT_EQ(labels.size(), 3U);
  EXPECT_EQ(labels[1]->does, "subtract");
  EXPECT_EQ(labels[2]->does, "divide");
  EXPECT_EQ(annotate({"2x+4=10", "x=3"})[1]->does, "combined");
  // Cancelling a letter's factor gains the value the first line forbids: no
  // book move explains the steps that follow.
  EXPECT_EQ(to_json(annotate({"(x^2-1)/(x-1)=2", "x+1=2", "x=1"})).dump(), "[null,null,{\"axioms\":[2],\"by\":\"1\",\"by_latex\":\"1\",\"does\":\"subtract\"}]");
  EXPECT_EQ(to_json(annotate({"x/x+x=1", "x=0"})).dump(), "[null,null]");
}

TEST(WorkingHints, OffersWithTheirValues) {
  struct Case {
    const char* line;
    const char* offers;
  };
  // The order of the offers is pinned too, right moves ahead of slips. "signed" keeps the sign
  // that "term" drops, as with -4 and 4. "adds" is true when the number on the left is negative
  // and has to be added; "takes" is false when the x-term on the right is negative, as in 3x=5-2x.
  // divide-one is missing where x stands alone, as in x-4=1.
  const Case cases[] = {
      {"2x+3=x+5",
       R"j([{"id":"numbers-right","right":true,"values":{"adds":"false","by":"3"}},)j"
       R"j({"id":"x-left","right":true,"values":{"by":"x","takes":"true"}},)j"
       R"j({"id":"keep-sign","right":false,"values":{"signed":"3","term":"3"}},)j"
       R"j({"id":"x-keep-sign","right":false,"values":{"term":"x"}}])j"},
      {"2x+3=7",
       R"j([{"id":"numbers-right","right":true,"values":{"adds":"false","by":"3"}},)j"
       R"j({"id":"keep-sign","right":false,"values":{"signed":"3","term":"3"}},)j"
       R"j({"id":"divide-one","right":false,"values":{"by":"2","term":"2x"}}])j"},
      {"x-4=1",
       R"j([{"id":"numbers-right","right":true,"values":{"adds":"true","by":"4"}},)j"
       R"j({"id":"keep-sign","right":false,"values":{"signed":"-4","term":"4"}}])j"},
      {"3x=5-2x", R"j([{"id":"x-left","right":true,"values":{"by":"2x","takes":"false"}},)j"
                  R"j({"id":"x-keep-sign","right":false,"values":{"term":"2x"}}])j"},
      {"-3x+1=4", R"j([{"id":"numbers-right","right":true,"values":{"adds":"false","by":"1"}},)j"
                  R"j({"id":"keep-sign","right":false,"values":{"signed":"1","term":"1"}},)j"
                  R"j({"id":"divide-one","right":false,"values":{"by":"-3","term":"-3x"}}])j"},
      {"x+3=5", R"j([{"id":"numbers-right","right":true,"values":{"adds":"false","by":"3"}},)j"
                R"j({"id":"keep-sign","right":false,"values":{"signed":"3","term":"3"}}])j"},
      {"3=x", "[]"},
      {"2x=6", "[]"},
      {"2y+1=3", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json(offers(c.line)).dump(), c.offers) << c.line;
}

TEST(WorkingHints, EveryOfferedMoveIsAccepted) {
  // A line without offers would pass this loop unseen; the table above shows that these five do
  // have some.
  for (const char* line : {"2x+3=x+5", "2x+3=7", "x-4=1", "3x=5-2x", "-3x+1=4"}) {
    for (const Offer& offer : offers(line)) {
      auto tried = attempt({line}, 0, offer.id);
      ASSERT_TRUE(tried) << line << " " << offer.id;
      // Whether a move is right is told twice, by the offer and by the attempt, and the two must
      // agree.
      EXPECT_EQ(tried->right, offer.right) << line << " " << offer.id;
    }
  }
}

}  // namespace
}  // namespace attempt_test
}  // namespace lumaro::working::book
