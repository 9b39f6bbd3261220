// Reading a written line into the text the engine reads, the written points
// the reading knows, the decimal marks of each notation, and the trimming of
// every kind of space.
#include <gtest/gtest.h>

#include "app/marking/reading.hpp"
#include "app/marking/spelling.hpp"

namespace lumaro::marking::reading {
namespace {

// The code picks the notation and with it the decimal mark: "1,000" reads as 1000 under "en",
// while under "pt" the comma of "3,14" becomes a point.
const notation::Notation& row(std::string_view code) { return notation::Notation::of(code); }

struct Read {
  std::string written;
  std::string code;
  std::string read;
};

TEST(ReadingIn, EachRuleOnTheLinesItIsFor) {
  // Where written and read are the same text, the case holds that no rule may fire: "1,0000" has
  // four digits after the comma, so it is no thousands group, and a second plus-minus or a third
  // inequality sign leaves the line whole. A single plus-minus becomes a product equal to zero, so
  // "x = 2 ± 3" holds at 5 and at −1.
  const std::vector<Read> table = {
      // Products before brackets: a lone letter the bracket holds again.
      {"x(x+1)", "pt", "x\u00b7(x+1)"},
      {"2x(x-1)", "pt", "2x\u00b7(x-1)"},
      {"f(x)", "pt", "f(x)"},
      {"sen(x)", "pt", "sen(x)"},
      {"x(2)", "pt", "x(2)"},
      {"x(", "pt", "x("},
      {"\\pi(x)", "pt", "\\pi(x)"},
      // Decimal marks.
      {"3,14", "pt", "3.14"},
      {"mdc(12,18)", "pt", "mdc(12,18)"},
      {"mmc (4,6) + 0,5", "pt", "mmc (4,6) + 0.5"},
      {"1,000", "en", "1000"},
      {"1,0000", "en", "1,0000"},
      {"1,5", "en", "1,5"},
      // Vertex coordinates.
      {"x_V = 2", "pt", "U = 2"},
      {"y_{V}=-1", "pt", "W=-1"},
      {"x_{ v } = 3", "pt", "U = 3"},
      // Written points.
      {"A = (2; \u22121)", "pt", "x = 2 \u2227 y = \u22121"},
      {"(2,5; 3)", "pt", "x = 2.5 \u2227 y = 3"},
      // One plus-minus, alternatives of equations.
      {"x = 2 \u00b1 3", "pt", "((x) \u2212 (2 + 3))\u00b7((x) \u2212 (2 \u2212 3)) = 0"},
      {"x = 1 \u2228 x = 2", "pt", "((x) \u2212 (1))\u00b7((x) \u2212 (2)) = 0"},
      {"x=1\u2228x=2", "pt", "x=1\u2228x=2"},
      {"x \u00b1 1 \u00b1 2", "pt", "x \u00b1 1 \u00b1 2"},
      // Chained inequalities.
      {"1 < x <= 3", "pt", "1 < x \u2227 x <= 3"},
      {"1 < x < 2 < 3", "pt", "1 < x < 2 < 3"},
      {"x < 2 = y", "pt", "x < 2 = y"},
      {"< x < 3", "pt", "< x < 3"},
      // Nothing to do.
      {"2x + 3 = 7", "pt", "2x + 3 = 7"},
  };
  for (const Read& r : table) EXPECT_EQ(reading_in(r.written, row(r.code)), r.read) << r.written << " in " << r.code;
}

TEST(ReadingIn, APeriodicFamilyThatNamesItsParameterStaysWhole) {
  // The line has a comma, a plus and a set sign, yet must come back unchanged, so the input is
  // also the expected text.
  const std::string family = "x = \\frac{\\pi}{2} + k\\pi, k \u2208 \u2124";
  EXPECT_EQ(reading_in(family, row("pt")), family);
}

TEST(PointOfIn, PointsInBothDecimalMarks) {
  EXPECT_EQ(point_of("A = (2; \u22121)"), (Point{"2", "\u22121", "A"}));
  EXPECT_EQ(point_of("(3/4; -2)"), (Point{"3/4", "-2", std::nullopt}));
  EXPECT_EQ(point_of_in("B(1.5, 2)", row("en")), (Point{"1.5", "2", "B"}));
  // Under "en" the comma is no decimal mark, so this is no point. Without a notation the same text
  // gives 1,5 and 2, kept as written and not turned into 1.5.
  EXPECT_EQ(point_of_in("(1,5; 2)", row("en")), std::nullopt);
  EXPECT_EQ(point_of("(1,5; 2)"), (Point{"1,5", "2", std::nullopt}));
  EXPECT_EQ(point_of("(2, 3)"), (Point{"2", "3", std::nullopt}));
  EXPECT_EQ(point_of("(2,5, 3)"), std::nullopt);
  EXPECT_EQ(point_of("(2)"), std::nullopt);
  // A small letter does not name a point, and below, text after the closing bracket spoils one.
  EXPECT_EQ(point_of("a = (2; 3)"), std::nullopt);
  EXPECT_EQ(point_of("A = (2; 3) + 1"), std::nullopt);
  EXPECT_EQ(point_of("  C = ( 2 ; 3 ) "), (Point{"2", "3", "C"}));
}

TEST(Characters, DigitsAndLettersOfAnyScript) {
  EXPECT_TRUE(is_digit(U'7'));
  EXPECT_TRUE(is_digit(U'\u0663'));  // Arabic-Indic three
  EXPECT_FALSE(is_digit(U'x'));
  EXPECT_TRUE(is_letter(U'\u00e7'));
  EXPECT_TRUE(is_letter(U'\u03b1'));
  EXPECT_FALSE(is_letter(U'('));
  // The reading writes this dot as its product sign, so it must not pass for a letter.
  EXPECT_FALSE(is_letter(U'\u00b7'));
}

TEST(Patterns, RelationsInequalitiesAndUnits) {
  EXPECT_TRUE(RELATION().found("x \u2264 3"));
  EXPECT_TRUE(RELATION().found("a\u2260b"));
  EXPECT_FALSE(RELATION().found("2x + 6"));
  EXPECT_TRUE(INEQUALITY().found("x > 1"));
  EXPECT_FALSE(INEQUALITY().found("x = 1"));
  EXPECT_TRUE(UNITS().found("12 cm"));
  EXPECT_TRUE(UNITS().found("(3)KG."));
  // The unit has to end with its letters: "cm" followed by "s" is none, while the full stop after
  // "KG" does no harm.
  EXPECT_FALSE(UNITS().found("2 cms"));
}

TEST(Strip, EverySpaceTheRecognisersWrite) {
  EXPECT_EQ(spelling::strip("\u001f x = 1\u00a0"), "x = 1");
  EXPECT_EQ(spelling::strip("\u3000\t"), "");
  EXPECT_EQ(spelling::strip("a b"), "a b");
}

}  // namespace
}  // namespace lumaro::marking::reading
