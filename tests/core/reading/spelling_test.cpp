#include "core/reading/spelling.hpp"

#include <gtest/gtest.h>

#include <random>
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
      // A denominator or exponent of more than one letter or a number with
      // letters keeps its brackets; a numerator or an index does not need them.
      {"\\frac{1}{2x} = 3", "1/(2x)=3"},
      {"\\frac{1}{ab}", "1/(ab)"},
      {"\\frac{2x}{3}", "2x/3"},
      {"x^{2x}", "x^(2x)"},
      {"x^{n}", "x^n"},
      {"x^{1,5}", "x^1,5"},
      {"a_{ij}", "a_ij"},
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
      // The keyboard's signs where they can be nothing else; "!" and "=",
      // "+" and "-" the learner set apart stay apart.
      {"x = +-5", "x=±5"},
      {"x = 2 +/- 3", "x=2±3"},
      {"4 != 2x", "4≠2x"},
      {"4!=24", "4!=24"},
      {"4! = 24", "4! =24"},
      {"-3 + -2", "-3+ -2"},
      {"-3+-2", "-3+-2"},
      {"x \\pm 1", "x±1"},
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

  EXPECT_EQ(wrap_operand("2,5"), "2,5");
  EXPECT_EQ(wrap_operand("x"), "x");
  EXPECT_EQ(wrap_operand("7"), "7");
  EXPECT_EQ(wrap_operand("2x"), "(2x)");
  EXPECT_EQ(wrap_operand("ab"), "(ab)");
  EXPECT_EQ(wrap_operand("-"), "(-)");
  EXPECT_EQ(wrap_operand(""), "()");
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

std::vector<std::pair<std::size_t, std::string>> region_groups(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string>> found;
  REGION().each(text, [&](const Match& match) {
    for (std::size_t g = 1; g <= 4; ++g)
      if (match.took_part(g)) found.emplace_back(g, std::string(match.groups[g]));
  });
  return found;
}

TEST(ReadingSpelling, FindsTheMathematicalRegionsOfAText) {
  using R = std::vector<std::pair<std::size_t, std::string>>;
  EXPECT_EQ(region_groups("\\(a\\) and $$b$$"), (R{{1, "a"}, {3, "b"}}));
  EXPECT_EQ(region_groups("\\[x\ny\\] then \\(z\\)"), (R{{2, "x\ny"}, {1, "z"}}));
  EXPECT_EQ(region_groups("$x$ and $y$"), (R{{4, "x"}, {4, "y"}}));
  // The shortest region wins: two regions, not one from the first "\(" to the last "\)".
  EXPECT_EQ(region_groups("\\(a\\)\\(b\\)"), (R{{1, "a"}, {1, "b"}}));
  // Near misses: nothing inside single dollars, a line break inside them, an
  // opening that never closes.
  EXPECT_EQ(region_groups("$$"), R{});
  EXPECT_EQ(region_groups("$a\nb$"), R{});
  EXPECT_EQ(region_groups("\\(a and b"), R{});
  EXPECT_EQ(region_groups("costs $5 and $"), (R{{4, "5 and "}}));
}

// The brace rewrites as the rules state them: one mark at a time, from the
// last one leftwards, each on the text the rewrites to its right left behind.
std::string by_the_rules(std::string text) {
  const auto from_the_last = [&](std::string_view mark, auto rewrite) {
    std::size_t before = std::string::npos;
    while (true) {
      const std::size_t at = text.rfind(mark, before);
      if (at == std::string::npos || !rewrite(at) || at == 0) return;
      before = at - 1;
    }
  };
  from_the_last("\\frac{", [&](std::size_t at) {
    const Group numerator = group(text, at + 5);
    if (numerator.end >= text.size() || text[numerator.end] != '{') return false;
    const Group denominator = group(text, numerator.end);
    text.replace(at, denominator.end - at, wrap(numerator.inner) + "/" + wrap_operand(denominator.inner));
    return true;
  });
  from_the_last("\\sqrt{", [&](std::size_t at) {
    const Group inside = group(text, at + 5);
    text.replace(at, inside.end - at, "√(" + std::string(inside.inner) + ")");
    return true;
  });
  for (const std::string_view mark : {"^{", "_{"}) {
    from_the_last(mark, [&](std::size_t at) {
      const Group inside = group(text, at + 1);
      text.replace(at, inside.end - at,
                   std::string(1, mark[0]) + (mark[0] == '^' ? wrap_operand(inside.inner) : wrap(inside.inner)));
      return true;
    });
  }
  const std::size_t first = text.find_first_not_of(".,;");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(".,;") + 1 - first);
}

TEST(ReadingSpelling, RewritesBracesInOnePassAsTheRulesDoMarkByMark) {
  const std::vector<std::string_view> pieces = {"\\frac{", "\\frac", "\\sqrt{", "^{", "_{", "{", "}", "}{",
                                                "x",       "12",     "+",        ",",  "(",  "a_", "\\sqrt", "y"};
  std::mt19937 random(49);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int size = static_cast<int>(random() % 14);
    for (int i = 0; i < size; ++i) text += pieces[random() % pieces.size()];
    ASSERT_EQ(spell(text), by_the_rules(text)) << text;
  }
}

TEST(ReadingSpelling, ReadsRegionsInOnePassAsThePatternFindsThem) {
  const std::vector<std::string_view> pieces = {"\\(", "\\)", "\\[", "\\]", "$", "$$", "a", "\n", "\\", "(", " ", "é"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int size = static_cast<int>(random() % 16);
    for (int i = 0; i < size; ++i) text += pieces[random() % pieces.size()];
    std::vector<Region> expected;
    REGION().each(text, [&](const Match& match) {
      for (int g = 1; g <= 4; ++g)
        if (match.took_part(static_cast<std::size_t>(g)))
          expected.push_back({match.start(text), match.end(text), g, match.groups[static_cast<std::size_t>(g)]});
    });
    const std::vector<Region> found = regions(text);
    ASSERT_EQ(found.size(), expected.size()) << text;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].start, expected[i].start) << text;
      EXPECT_EQ(found[i].end, expected[i].end) << text;
      EXPECT_EQ(found[i].kind, expected[i].kind) << text;
      EXPECT_EQ(found[i].inside, expected[i].inside) << text;
    }
  }
}

bool ends_open(std::string_view spelled) {
  for (const std::string_view end : {"(", "+", "-", ":", "=", "·"})
    if (spelled.ends_with(end)) return true;
  return false;
}

bool one_equation(std::string_view spelled) {
  std::size_t equals = 0;
  for (const char c : spelled) equals += c == '=' ? 1 : 0;
  if (equals != 1) return false;
  for (const std::string_view sign : {"≠", "≤", "≥", "<", ">"})
    if (spelled.find(sign) != std::string_view::npos) return false;
  return true;
}

// A statement that grows token by token answers as the spelling of all its
// tokens joined by spaces would, after every token.
TEST(ReadingSpelling, AGrowingTextAnswersAsItsWholeSpelling) {
  const std::vector<std::string_view> pieces = {
      "\\frac{", "{", "}", "}{", "\\sqrt{", "^{", "_{", "x", "2", "+", "-", "=", "(", ")", ":", "·", "*", "\\cdot",
      ".", ",", ";", "\\", "\\(", "\\left", "\\,", "~", "²", "⁻", "<", "\\leq", "≠", "\xE2\x89", "\xA0", "$",
      "\\frac", "\\sqrt", "^", "_", " ", "\\quad", "a,"};
  std::mt19937 random(2049);
  for (int round = 0; round < 30000; ++round) {
    Growing growing;
    std::string joined;
    const int tokens = 1 + static_cast<int>(random() % 7);
    for (int t = 0; t < tokens; ++t) {
      std::string token;
      const int size = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < size; ++i) token += pieces[random() % pieces.size()];
      const std::string_view kept = strip(token);
      if (kept.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += kept;
      growing.append(kept);
      const std::string spelled = spell(joined);
      ASSERT_EQ(growing.ends_open(), ends_open(spelled)) << joined << " -> " << spelled;
      ASSERT_EQ(growing.is_equation(), one_equation(spelled)) << joined << " -> " << spelled;
    }
  }
}

}  // namespace
}  // namespace lumaro::marking::spelling
