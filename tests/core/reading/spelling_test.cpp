#include "core/reading/spelling.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/reading/pattern.hpp"

namespace lumaro::marking::spelling {
namespace {

struct Spelled {
  std::string_view written;
  std::string_view spelled;
};

TEST(ReadingSpelling, WritesOneSpellingOfEveryNotation) {
  const Spelled cases[] = {
      // Delimiters, superscripts, powers.
      {"$x^{2}$", "x^2"},
      {"x²", "x^2"},
      {"x⁻¹", "x^(-1)"},
      {"10¹²", "10^12"},
      {"x² + y³", "x^2+y^3"},
      {"2⁺", "2^(+)"},
      {"xⁱ", "xⁱ"},  // a superscript letter is not a power
      {"\\(x\\) e \\[y\\]", "xey"},
      // Fractions, inner ones first; spaces go before fractions are read.
      {"\\left( \\dfrac{1}{2} \\right)", "(1/2)"},
      {"\\frac {a+b} {2}", "(a+b)/2"},
      {"\\frac{2,5}{3}", "2,5/3"},
      {"\\frac{\\frac{1}{2}}{3}", "(1/2)/3"},
      {"\\tfrac{x}{y}", "x/y"},
      {"\\frac{1}{2}+\\frac{3}{4}", "1/2+3/4"},
      // A fraction without its second group stops the fractions to its left,
      // not the roots and powers.
      {"\\frac{1}", "\\frac{1}"},
      {"\\frac{a}{b} + \\frac{1}", "\\frac{a}{b}+\\frac{1}"},
      {"\\frac{1} + \\sqrt{x} + x^{2}", "\\frac{1}+√(x)+x^2"},
      // Roots.
      {"\\sqrt{x+1}", "√(x+1)"},
      {"\\sqrt{x", "√(x)"},
      {"\\sqrt{\\sqrt{2}}", "√(√(2))"},
      {"\\sqrt[3]{x}", "\\sqrt[3]{x}"},
      // Indices.
      {"a_{n+1}", "a_(n+1)"},
      {"a_{12}", "a_12"},
      {"x^{}", "x^()"},
      {"x^{a_{1}}", "x^(a_1)"},  // powers first, wrapped; then the indices inside them
      // The sign table.
      {"2 \\times 3", "2·3"},
      {"2*3", "2·3"},
      {"2×3", "2·3"},
      {"2 \\cdot 3", "2·3"},
      {"2⋅3∙4", "2·3·4"},
      {"6 \\div 2", "6÷2"},
      {"x \\leqslant 3", "x≤3"},
      {"x \\geqslant 3", "x≥3"},
      {"x \\leq 3 \\le 4", "x≤3≤4"},
      {"x \\geq 3 \\ge 4", "x≥3≥4"},
      {"x \\neq 3", "x≠3"},
      {"x \\ne 3", "x\\ne3"},
      {"x \\lt 3", "x\\lt3"},
      {"−3", "-3"},
      {"–3", "-3"},
      {"x = 1 \\pm 2", "x=1±2"},
      {"p \\vee q \\lor r", "p∨q∨r"},
      {"p \\wedge q \\land r", "p∧q∧r"},
      {"\\{1, 2\\}", "{1,2}"},
      // Spacing, sizing and style.
      {"a\\,b\\;c\\:d\\!e\\ f~g", "abcdefg"},
      {"x \\quad y \\qquad z", "xyz"},
      {"\\displaystyle\\left.x\\right.", "x"},
      {"x\u00A0=\u20093\u001F", "x=3"},
      // Punctuation at either end.
      {"x = 3.", "x=3"},
      {";2,5,", "2,5"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& [written, spelled] : cases) EXPECT_EQ(spell(written), spelled) << written;
}

TEST(ReadingSpelling, KeepsBytesThatAreNotUtf8) {
  EXPECT_EQ(spell("x\xFF=\xC3"), "x\xFF=\xC3");
}

TEST(ReadingSpelling, WrapsAllButPlainTexts) {
  EXPECT_EQ(wrap("2,5"), "2,5");
  EXPECT_EQ(wrap("ab1.2"), "ab1.2");
  EXPECT_EQ(wrap("-1"), "(-1)");
  EXPECT_EQ(wrap("x+1"), "(x+1)");
  EXPECT_EQ(wrap("é"), "(é)");
  EXPECT_EQ(wrap(""), "()");
}

TEST(ReadingSpelling, StripsSpacesAndInformationSeparators) {
  EXPECT_EQ(strip("\u001Fx = 1\u00A0"), "x = 1");
  EXPECT_EQ(strip(" \t\u3000x\u001C"), "x");
  EXPECT_EQ(strip("\u200Bx"), "\u200Bx");  // a zero-width space is no white space
  EXPECT_EQ(strip("   "), "");
  EXPECT_TRUE(is_space(U'\u001E'));
  EXPECT_TRUE(is_space(U'\u2028'));
  EXPECT_FALSE(is_space(U'\u001B'));
  EXPECT_FALSE(is_space(U'x'));
}

TEST(ReadingSpelling, TakesBraceGroups) {
  const std::string text = "{a{b}c}d";
  EXPECT_EQ(group(text, 0).inner, "a{b}c");
  EXPECT_EQ(group(text, 0).end, 7u);
  EXPECT_EQ(group("{abc", 0).inner, "abc");
  EXPECT_EQ(group("{abc", 0).end, 4u);
  EXPECT_EQ(group("x{", 1).inner, "");
  EXPECT_EQ(group("x{", 1).end, 2u);
  // Opened on a "}", the depth starts below zero and the first "}" does not close.
  EXPECT_EQ(group("}a}b}", 0).inner, "a}b}");
}

std::vector<std::pair<std::size_t, std::string>> regions(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string>> found;
  REGION().each(text, [&](const Match& match) {
    for (std::size_t g = 1; g <= 4; ++g)
      if (match.took_part(g)) found.emplace_back(g, std::string(match.groups[g]));
  });
  return found;
}

TEST(ReadingSpelling, FindsTheMathematicalRegionsOfAText) {
  using R = std::vector<std::pair<std::size_t, std::string>>;
  EXPECT_EQ(regions("\\(a\\) and $$b$$"), (R{{1, "a"}, {3, "b"}}));
  EXPECT_EQ(regions("\\[x\ny\\] then \\(z\\)"), (R{{2, "x\ny"}, {1, "z"}}));
  EXPECT_EQ(regions("$x$ and $y$"), (R{{4, "x"}, {4, "y"}}));
  // The shortest region wins: two regions, not one from the first "\(" to the last "\)".
  EXPECT_EQ(regions("\\(a\\)\\(b\\)"), (R{{1, "a"}, {1, "b"}}));
  // Near misses: nothing inside single dollars, a line break inside them, an
  // opening that never closes.
  EXPECT_EQ(regions("$$"), R{});
  EXPECT_EQ(regions("$a\nb$"), R{});
  EXPECT_EQ(regions("\\(a and b"), R{});
  EXPECT_EQ(regions("costs $5 and $"), (R{{4, "5 and "}}));
}

}  // namespace
}  // namespace lumaro::marking::spelling
