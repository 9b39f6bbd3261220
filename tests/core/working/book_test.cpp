/*
 * Checks the solving of linear equations line by line. standard gives the book's own lines,
 * classify names the move between two lines and the axioms it uses, and check puts the final value
 * back into the first line. The later tests cover full, which fits the book's lines between an
 * author's, and next_step, rework and worked. Some functions take source text and others lines
 * already read, which the helper line_of supplies.
 */
#include "core/working/book.hpp"

#include <gtest/gtest.h>

#include "core/working/lines.hpp"

namespace lumaro::working::book {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On a failed read
// the failure is recorded and an empty line goes back, so the rest of the test still runs.
Line line_of(const char* source) {
  auto line = read(source);
  EXPECT_TRUE(line) << source;
  return line.value_or(Line{});
}

// A dumped move is a JSON object, so the bare word cannot be mistaken for one.
std::string move_text(const std::optional<Move>& move) {
  if (!move) return "none";
  return to_json(*move).dump();
}

TEST(WorkingBook, ClassifiesMovesWithTheirAxioms) {
  struct Case {
    const char* before;
    const char* after;
    const char* move;
  };
  // Axioms 1 to 4 go with adding, subtracting, multiplying and dividing. For a transposition "by"
  // is the sum added to both members: with -2x+4, 5x-4 becomes 3x and 2x+8 becomes 12. In a
  // combined move the axioms stand in the order used and "by" is the factor: 2x+4=10 divided by 2
  // is x+2=5, and taking 2 away gives x=3, hence 4 before 2. The last two rows change the
  // solutions, so no move fits them.
  const Case cases[] = {
      {"2x+3=7", "2x+3=7", R"j({"axioms":[],"does":"rewrite"})j"},
      {"2x+3=7", "7=2x+3", R"j({"axioms":[],"does":"swap"})j"},
      {"x^2=1/x", "1/x=x^2", R"j({"axioms":[],"does":"swap"})j"},
      {"2(x+3)=10", "2x+6=10", R"j({"axioms":[],"does":"expand"})j"},
      {"3x+2-x=8", "2x+2=8", R"j({"axioms":[],"does":"collect"})j"},
      {"2x+3=7", "2x=7-3", R"j({"axioms":[2],"by":"3","by_latex":"3","does":"subtract"})j"},
      {"x-4=1", "x=1+4", R"j({"axioms":[1],"by":"4","by_latex":"4","does":"add"})j"},
      {"5x-4=2x+8", "5x-2x=8+4", R"j({"axioms":[1,2],"by":"-2x+4","by_latex":"-2x + 4","does":"transpose"})j"},
      {"2x+3=x", "2x-x=-3", R"j({"axioms":[1,2],"by":"-x-3","by_latex":"-x - 3","does":"transpose"})j"},
      {"4x=8", "x=2", R"j({"axioms":[4],"by":"4","by_latex":"4","does":"divide"})j"},
      {"x/2=3", "x=6", R"j({"axioms":[3],"by":"2","by_latex":"2","does":"multiply"})j"},
      {"-x=3", "x=-3", R"j({"axioms":[3],"by":"-1","by_latex":"-1","does":"signs"})j"},
      {"2x/3=1", "x=3/2", R"j({"axioms":[3],"by":"3/2","by_latex":"\\frac{3}{2}","does":"multiply"})j"},
      {"2x+4=10", "x=3", R"j({"axioms":[4,2],"by":"2","by_latex":"2","does":"combined"})j"},
      {"x/2-1=2", "x=6", R"j({"axioms":[3,1],"by":"2","by_latex":"2","does":"combined"})j"},
      {"2x=4", "x=3", "none"},
      {"0=0", "x=1", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(move_text(classify(line_of(c.before), line_of(c.after))), c.move) << c.before << " -> " << c.after;
  }
}

// The book's solution of a dozen equations: whole, fractional, negative and
// without a single solution, with the check put back into the first line.
TEST(WorkingBook, StandardSolutions) {
  struct Case {
    const char* equation;
    std::vector<std::string> lines;
    const char* check;  // "" when there is none
  };
  // Denominators are cleared in one step: x/2+x/3=5 times 6 gives 3x+2x=30. An equation with x
  // only on the right, such as 3=2x, is turned round first. Where x cancels, the working ends in
  // 0=2 or 0=0 and there is no value to check. A negative value goes back in brackets: at x=-2,
  // -2(-2)-(-2) is 6.
  const Case cases[] = {
      {"2x+3=7", {"2x+3=7", "2x=7-3", "2x=4", "x=2"},
       R"j({"holds":true,"left":"2 \\times 2 + 3","left_is":"7","right":"7","right_is":"7","value":"2","value_latex":"2"})j"},
      {"3x+2=x+8", {"3x+2=x+8", "3x-x+2=8", "3x-x=8-2", "2x=6", "x=3"},
       R"j({"holds":true,"left":"3 \\times 3 + 2","left_is":"11","right":"3 + 8","right_is":"11","value":"3","value_latex":"3"})j"},
      {"5x-4=2x+8", {"5x-4=2x+8", "5x-2x-4=8", "5x-2x=8+4", "3x=12", "x=4"},
       R"j({"holds":true,"left":"5 \\times 4 - 4","left_is":"16","right":"2 \\times 4 + 8","right_is":"16","value":"4","value_latex":"4"})j"},
      {"2(x+3)=10", {"2(x+3)=10", "2x+6=10", "2x=10-6", "2x=4", "x=2"},
       R"j({"holds":true,"left":"2\\left(2 + 3\\right)","left_is":"10","right":"10","right_is":"10","value":"2","value_latex":"2"})j"},
      {"x/2+x/3=5", {"x/2+x/3=5", "3x+2x=30", "5x=30", "x=6"},
       R"j({"holds":true,"left":"\\frac{6}{2} + \\frac{6}{3}","left_is":"5","right":"5","right_is":"5","value":"6","value_latex":"6"})j"},
      {"x/3+1=x/2", {"x/3+1=x/2", "2x+6=3x", "2x-3x+6=0", "2x-3x=-6", "-x=-6", "x=6"},
       R"j({"holds":true,"left":"\\frac{6}{3} + 1","left_is":"3","right":"\\frac{6}{2}","right_is":"3","value":"6","value_latex":"6"})j"},
      {"3=2x", {"3=2x", "2x=3", "x=3/2"},
       R"j({"holds":true,"left":"3","left_is":"3","right":"2 \\times \\frac{3}{2}","right_is":"3","value":"3/2","value_latex":"\\frac{3}{2}"})j"},
      {"x/2=-3/4", {"x/2=-3/4", "2x=-3", "x=-3/2"},
       R"j({"holds":true,"left":"\\frac{-\\frac{3}{2}}{2}","left_is":"-\\frac{3}{4}","right":"-\\frac{3}{4}","right_is":"-\\frac{3}{4}","value":"-3/2","value_latex":"-\\frac{3}{2}"})j"},
      {"-2x-x=6", {"-2x-x=6", "-3x=6", "x=-2"},
       R"j({"holds":true,"left":"-2\\left(-2\\right) - \\left(-2\\right)","left_is":"6","right":"6","right_is":"6","value":"-2","value_latex":"-2"})j"},
      {"5-(x-1)=2", {"5-(x-1)=2", "5-x+1=2", "-x=2-5-1", "-x=-4", "x=4"},
       R"j({"holds":true,"left":"5 - \\left(4 - 1\\right)","left_is":"2","right":"2","right_is":"2","value":"4","value_latex":"4"})j"},
      {"3(x-2)=-(x+2)", {"3(x-2)=-(x+2)", "3x-6=-x-2", "3x+x-6=-2", "3x+x=-2+6", "4x=4", "x=1"},
       R"j({"holds":true,"left":"3\\left(1 - 2\\right)","left_is":"-3","right":"-\\left(1 + 2\\right)","right_is":"-3","value":"1","value_latex":"1"})j"},
      {"2x+3=2x+5", {"2x+3=2x+5", "2x-2x+3=5", "2x-2x=5-3", "0=2"}, ""},
      {"x+1=x+1", {"x+1=x+1", "x-x+1=1", "x-x=1-1", "0=0"}, ""},
      {"x=5", {"x=5"},
       R"j({"holds":true,"left":"5","left_is":"5","right":"5","right_is":"5","value":"5","value_latex":"5"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.equation);
    auto solution = standard(line_of(c.equation));
    std::vector<std::string> texts;
    for (const Line& l : solution) texts.push_back(text(l));
    EXPECT_EQ(texts, c.lines);
    // The value comes from the last line and goes into the first. For x=5 these are the same line,
    // and the check reads 5 = 5.
    auto put_back = check(solution.front(), solution.back());
    // An absent check becomes the empty text used in the table, so each row needs only one
    // comparison.
    EXPECT_EQ(put_back ? to_json(*put_back).dump() : "", c.check);
  }
}

TEST(WorkingBook, AFractionalValueIsTheEndOfTheSolution) {
  // Clearing the denominator of x = 3/2 would give 2x = 3 again and the book
  // would go round in circles; a solved line ends the working.
  EXPECT_EQ(standard(line_of("x=3/2")).size(), 1U);
  EXPECT_EQ(standard(line_of("x=-3/2")).size(), 1U);
  EXPECT_FALSE(next_step("x=3/2"));
}

// A check that fails is still a result with both sides worked out: 2·3+3 is 9, against 7.
TEST(WorkingBook, WrongValueIsShownWithBothMembers) {
  auto put_back = check(line_of("2x+3=7"), line_of("x=3"));
  ASSERT_TRUE(put_back);
  EXPECT_FALSE(put_back->holds);
  EXPECT_EQ(put_back->left_is, "9");
  EXPECT_EQ(put_back->right_is, "7");
  // 2x=4 is not yet solved for x, so there is no value to put back and no check at all.
  EXPECT_FALSE(check(line_of("2x+3=7"), line_of("2x=4")));
}

TEST(WorkingBook, FullWorkingInsertsTheBooksLines) {
  // "authors" is the index of a line in the input, and null marks one the book put in. Each move
  // is told from the line just above it in the result, inserted or not, so 3x=12 counts as a
  // collect from 5x-2x=8+4.
  auto working = full({"5x-4=2x+8", "3x=12", "x=4"});
  ASSERT_TRUE(working);
  // A transposition is shown one member at a time.
  const char* expected =
      R"j([{"authors":0,"latex":"5x - 4 = 2x + 8","text":"5x-4=2x+8"},)j"
      R"j({"authors":null,"latex":"5x - 2x - 4 = 8","moved":{"axioms":[2],"by":"2x","by_latex":"2x","does":"subtract"},"text":"5x-2x-4=8"},)j"
      R"j({"authors":null,"latex":"5x - 2x = 8 + 4","moved":{"axioms":[1],"by":"4","by_latex":"4","does":"add"},"text":"5x-2x=8+4"},)j"
      R"j({"authors":1,"latex":"3x = 12","moved":{"axioms":[],"does":"collect"},"text":"3x=12"},)j"
      R"j({"authors":2,"latex":"x = 4","moved":{"axioms":[4],"by":"3","by_latex":"3","does":"divide"},"text":"x=4"}])j";
  EXPECT_EQ(to_json(*working).dump(), expected);

  // The author moved both terms at once, so the book's single step goes in between and the
  // author's second line ends up at index 2 while keeping number 1.
  working = full({"5x-4=2x+8", "5x-2x=8+4"});
  ASSERT_TRUE(working);
  ASSERT_EQ(working->size(), 3U);
  EXPECT_EQ((*working)[1].text, "5x-2x-4=8");
  EXPECT_EQ((*working)[1].authors, std::nullopt);
  // The key stays and holds null, unlike "moved", which a line without a move leaves out.
  EXPECT_EQ(to_json((*working)[1]).at("authors"), nullptr);
  EXPECT_EQ((*working)[2].authors, 1U);

  // The author collected and changed the signs together. Putting in -3x=6 leaves one move for each
  // line.
  working = full({"-2x-x=6", "3x=-6"});
  ASSERT_TRUE(working);
  ASSERT_EQ(working->size(), 3U);
  EXPECT_EQ((*working)[1].text, "-3x=6");
  EXPECT_EQ((*working)[2].moved->does, "signs");

  // A wrong step is kept as written and goes without a move; only a line that cannot be read
  // refuses the whole working.
  working = full({"2x=4", "x=3"});
  ASSERT_TRUE(working);
  EXPECT_FALSE((*working)[1].moved);
  EXPECT_EQ(full({"2x=4", "2y=3"}).error(), Refused::Unread);
  working = full({"2x=4"});
  ASSERT_TRUE(working);
  EXPECT_EQ(working->size(), 1U);
  // No lines is a valid working with an empty result, not a refusal.
  EXPECT_TRUE(full({})->empty());
}

TEST(WorkingBook, NextStepAndRework) {
  auto next = next_step("2x+3=7");
  ASSERT_TRUE(next);
  EXPECT_EQ(to_json(*next).dump(),
            R"j({"latex":"2x = 7 - 3","moved":{"axioms":[2],"by":"3","by_latex":"3","does":"subtract"},"text":"2x=7-3"})j");
  // Nothing comes back both for a solved line and, below, for one in another letter.
  EXPECT_FALSE(next_step("x=2"));
  EXPECT_FALSE(next_step("2y=3"));

  // Collected makes the first move land on 3x=6 directly, without stopping at 3x=11-5; dividing by
  // 3 then gives x=2.
  const std::vector<Intent> recipe = {{Kind::NumbersRight, Collected}, {Kind::DivideByCoefficient, 0}};
  auto lines = rework(recipe, line_of("3x+5=11"));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3U);
  EXPECT_EQ(text((*lines)[1]), "3x=6");
  EXPECT_EQ(text((*lines)[2]), "x=2");
  // Nothing to do while x remains; x gone before the last move.
  EXPECT_EQ(rework(recipe, line_of("3x=11")).error(), Refused::NoRecipe);
  // x-x collects to 0 and leaves no x to solve for. The next case starts without one, and gets the
  // same refusal even though 3=3 is true.
  EXPECT_EQ(rework({{Kind::CollectLike, 0}}, line_of("x-x=3")).error(), Refused::NoSingleSolution);
  EXPECT_EQ(rework({{Kind::CollectLike, 0}, {Kind::DivideByCoefficient, 0}}, line_of("3=3")).error(),
            Refused::NoSingleSolution);
}

TEST(WorkingBook, WorkedMarksAgainstAnEarlierWorking) {
  std::vector<Line> earlier = {line_of("2x+3=7"), line_of("2x=4"), line_of("x=2")};
  std::vector<Line> now = {line_of("2x+5=11"), line_of("2x=6"), line_of("x=3")};
  Worked w = worked(now, earlier);
  ASSERT_EQ(w.lines.size(), 3U);
  // Lines are compared with those of the earlier working at the same place, and only the parts
  // that differ are wrapped: 5 against 3 and 11 against 7, while 2x stays plain.
  EXPECT_EQ(w.lines[0].latex, "2x + \\htmlClass{lv-mudou}{5} = \\htmlClass{lv-mudou}{11}");
  EXPECT_EQ(w.lines[2].latex, "x = \\htmlClass{lv-mudou}{3}");
  EXPECT_FALSE(to_json(w.lines[0]).contains("moved"));
  ASSERT_TRUE(w.check);
  EXPECT_TRUE(w.check->holds);
  // The working stops at 2x=4, short of a value, so the key is left out. An empty earlier working
  // is accepted as well.
  EXPECT_FALSE(to_json(worked({line_of("2x=4")}, {})).contains("check"));
}

}  // namespace
}  // namespace lumaro::working::book
