// A handwritten row's LaTeX made into the plain row page marking reads, and
// that row cut into lines: the "v" between two solutions, the reader's
// delimiters, rows that go on from the line above, and rows the choice finds
// no line in.
#include "app/marking/hand.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumaro::service::marking {
namespace hand_test {
namespace {

struct Case {
  std::string in;
  std::string out;
};

TEST(HandOrSigns, TheWordBetweenTwoSolutionsOfTheSameUnknownBecomesTheSign) {
  const Case cases[] = {
      // The box becomes " v " and that "v" becomes " ∨ ".
      {"x=1 \\text{v} x=2", "x=1   \u2228   x=2"},
      {"x = 1 \\text { V } x = 2", "x = 1   \u2228   x = 2"},
      {"x=1 v x=2", "x=1  \u2228  x=2"},
      {"x=(1) v x=2 V x=3", "x=(1)  \u2228  x=2  \u2228  x=3"},
      {"x=\\frac{1}{2} v x=2", "x=\\frac{1}{2}  \u2228  x=2"},
      {"x=1 vx=2", "x=1  \u2228 x=2"},
      // Any Unicode white space, in the box and around the word.
      {"x=1\u00A0v\u2003x=2", "x=1\u00A0 \u2228 \u2003x=2"},
      {"x=1 \\text{\u2009v\u00A0} x=2", "x=1   \u2228   x=2"},
      {" \u3000x = 1 v x = 2", " \u3000x = 1  \u2228  x = 2"},
      // Not a list of solutions: the row does not begin with a letter and "=".
      {"2x = 1 v x = 0", "2x = 1 v x = 0"},
      {"\\(x=1 v x=2\\)", "\\(x=1 v x=2\\)"},
      {"$x=1 \\text{v} x=2$", "$x=1  v  x=2$"},
      {"v=1 v v=2", "v=1 v v=2"},
      {"x+1=2 v x=3", "x+1=2 v x=3"},
      // The word does not stand between two solutions of the row's unknown.
      {"y = a v y = b", "y = a v y = b"},
      {"x=\\sqrt{v x=2}", "x=\\sqrt{v x=2}"},
      {"x=1 v y=2", "x=1 v y=2"},
      {"X=1 v x=2", "X=1 v x=2"},
      {"x=1 v x+1", "x=1 v x+1"},
      {"x=1 v", "x=1 v"},
      {"", ""},
      // A box holding more than the letter is left as it is.
      {"x=1 \\text{or} x=2", "x=1 \\text{or} x=2"},
      {"x=1 \\text{vv} x=2", "x=1 \\text{vv} x=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(or_signs(c.in), c.out) << c.in;
}

TEST(HandOrSigns, BytesThatDoNotDecodeAreCopiedThrough) {
  const std::string damaged = "x=1 v x=2 \xff\xfe";
  EXPECT_EQ(or_signs(damaged), "x=1  \u2228  x=2 \xff\xfe");
}

TEST(HandRow, DelimitersBecomeSpacesAfterTheSignsAndTheEndsAreTrimmed) {
  const Case cases[] = {
      {"\\(x+1=2\\)", "x+1=2"},
      {"\\[ 2x \\] ", "2x"},
      {"$x$ = $3$", "x  =  3"},
      // The word is read before the delimiters go: a delimiter at the start,
      // or between the word and the next solution, keeps it a letter.
      {"\\(x=1 \\text{v} x=2\\)", "x=1  v  x=2"},
      {"x=1 \\text{v} \\(x=2\\)", "x=1  v   x=2"},
      {"\\(x=1\\) \\text{v} x=2", "x=1   v  x=2"},
      // The closing delimiter ends the solution like any ")".
      {"x=\\(1\\) \\text{v} x=2", "x= 1    \u2228   x=2"},
      {"\u00A0\\( \\) $ \\[\\]\u2003", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hand_row(c.in), c.out) << c.in;
}

struct LinesCase {
  std::string latex;
  std::optional<std::string> above;
  std::vector<std::string> lines;
};

TEST(HandLines, ARowIsCutIntoTheLinesOfItsOwnRecord) {
  const LinesCase cases[] = {
      {"\\(2x+3=11\\)", std::nullopt, {"2x+3=11"}},
      // Alone, a row's leading "=" has nothing to go on from.
      {"= 2x = 8", std::nullopt, {"2x=8"}},
      {"x=1 \\text{v} x=2", std::nullopt, {"x=1 \u2228 x=2"}},
      {"x=1 \\text{ so }", std::nullopt, {"x=1"}},
      {"2x=8 \\\\ x=4", std::nullopt, {"2x=8", "x=4"}},
      // Under a line, the row goes on from it; the lines of the line above
      // are not the row's.
      {"=8", std::string("2x"), {"8"}},
      {"=4", std::string("2x=8"), {"4"}},
      {"x=4", std::string("2x=8"), {"x=4"}},
      // Nothing but "=" signs and spaces yields no line, with or without a line above.
      {"= = =", std::nullopt, {}},
      {" = \u00A0= ", std::string("x=1"), {}},
      {"\\( \\)", std::nullopt, {}},
      {"", std::nullopt, {}},
  };
  for (const LinesCase& c : cases) EXPECT_EQ(hand_lines(c.latex, c.above), c.lines) << c.latex;
}

TEST(HandLines, ARowTheChoiceFindsNoLineInIsItsSpellingAlone) {
  // The choice leaves a repeat of the line above out, and a box of words is
  // no mathematics to it.
  EXPECT_EQ(hand_lines("= x + 1", std::string("x+1")), std::vector<std::string>{"x+1"});
  EXPECT_EQ(hand_lines("\\text{hence}", std::nullopt), std::vector<std::string>{"\\text{hence}"});
}

}  // namespace
}  // namespace hand_test
}  // namespace lumaro::service::marking
