/*
 * Checks how a stretch of mathematics is cut into numbered tokens, how a statement built from such
 * tokens is classed, and what the patterns behind that work accept. The cutting tests go through a
 * local helper that reduces tokens to kind, text and number after checking their place, and a
 * counter passed by reference carries the numbering from one stretch to the next. The classing
 * tests skip the cutter and build statements directly from texts. The pattern tests pair accepted
 * texts with near misses, so that widening or narrowing a pattern shows up on one side or the
 * other.
 */
#include "core/reading/tokens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/reading/pattern.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::marking::choice {
namespace tokens_test {
namespace {

// What a test compares of a token. The place is missing because cut() checks it on each token
// before dropping it.
struct Seen {
  TokenKind kind;
  std::string text;
  std::uint64_t number;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print its tokens readably, as the kind's underlying integer, the text
// and the number.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << static_cast<int>(seen.kind) << ":" << seen.text << "#" << seen.number;
}

// Numbering goes on from whatever the counter holds, and the caller sees the new value afterwards.
// The place is an arbitrary one that has to come back unchanged on each token.
std::vector<Seen> cut(std::string_view stretch, std::uint64_t& counter) {
  std::vector<Seen> seen;
  for (const Token& token : Tokens::cut(counter, stretch, Place{4, 2, 3})) {
    EXPECT_EQ(token.place, (Place{4, 2, 3}));
    seen.push_back({token.kind, token.text, token.number});
  }
  return seen;
}

// Starts from a fresh counter, so the first token of a stretch has number 1.
std::vector<Seen> cut(std::string_view stretch) {
  std::uint64_t counter = 0;
  return cut(stretch, counter);
}

using K = TokenKind;
using S = std::vector<Seen>;

// A box holding a word gives Words, while one holding a comma or nothing gives Signs. Gaps and
// arrows carry no text but still use up a number, so in "x=2 \quad y=3" the second equation is
// number 3.
TEST(ReadingTokens, CutsMathematicsFromTextBoxesSpacingAndArrows) {
  EXPECT_EQ(cut("\\text{ ou }"), (S{{K::Words, "ou", 1}}));
  EXPECT_EQ(cut("\\text{,}"), (S{{K::Signs, ",", 1}}));
  EXPECT_EQ(cut("\\text{}"), (S{{K::Signs, "", 1}}));
  EXPECT_EQ(cut("\\textbf{Resposta:} x=2"), (S{{K::Words, "Resposta:", 1}, {K::Math, "x=2", 2}}));
  EXPECT_EQ(cut("\\text {logo} x"), (S{{K::Words, "logo", 1}, {K::Math, "x", 2}}));
  // After a number, \mathrm is part of the mathematics and the stretch stays whole; standing
  // alone, as on the next line, the same command gives Words.
  EXPECT_EQ(cut("2\\mathrm{cm}"), (S{{K::Math, "2\\mathrm{cm}", 1}}));
  EXPECT_EQ(cut("\\mathrm{kg m}"), (S{{K::Words, "kg m", 1}}));
  EXPECT_EQ(cut("\\operatorname{sen} x"), (S{{K::Words, "sen", 1}, {K::Math, "x", 2}}));
  EXPECT_EQ(cut("x=2 \\quad y=3"), (S{{K::Math, "x=2", 1}, {K::Gap, "", 2}, {K::Math, "y=3", 3}}));
  EXPECT_EQ(cut("a \\qquad b"), (S{{K::Math, "a", 1}, {K::Gap, "", 2}, {K::Math, "b", 3}}));
  // Spaces and punctuation go from both ends of a mathematical token but stay inside it.
  EXPECT_EQ(cut("2x+1=5, "), (S{{K::Math, "2x+1=5", 1}}));
  EXPECT_EQ(cut(";. x ,;"), (S{{K::Math, "x", 1}}));
  // An alignment mark turns into a space rather than vanishing or splitting the token.
  EXPECT_EQ(cut("a&=b"), (S{{K::Math, "a =b", 1}}));
  EXPECT_EQ(cut("\\left. x \\right|"), (S{{K::Math, "x \\right|", 1}}));
  for (const char* arrow : {"\\iff", "\\therefore", "\\Rightarrow", "\\rightarrow", "\\Longrightarrow",
                            "\\Leftrightarrow", "\\implies"})
    EXPECT_EQ(cut(arrow), (S{{K::Arrow, "", 1}})) << arrow;
  EXPECT_EQ(cut("x=1 \\Rightarrow y=2"), (S{{K::Math, "x=1", 1}, {K::Arrow, "", 2}, {K::Math, "y=2", 3}}));
}

TEST(ReadingTokens, NumbersTokensFromTheReadingsCounter) {
  std::uint64_t counter = 7;
  // Only alignment marks: no token, and the counter stays.
  EXPECT_EQ(cut("&&", counter), S{});
  EXPECT_EQ(counter, 7u);
  EXPECT_EQ(cut(" , ", counter), S{});
  EXPECT_EQ(counter, 7u);
  // The counter holds the last number given out, so after 7 the next token is 8. A \quad at the
  // end gives its Gap although nothing follows it.
  EXPECT_EQ(cut("x \\quad", counter), (S{{K::Math, "x", 8}, {K::Gap, "", 9}}));
  EXPECT_EQ(counter, 9u);
}

// The texts of a statement, without the numbers, places and kinds that the classing tests do not
// vary.
struct Tokened {
  std::vector<std::string> tokens;
  std::vector<std::string> alternatives;
};

// Gives each token the number 0, a default place and the kind Math, so the classes below can
// differ through the texts alone.
Statement statement(const Tokened& written) {
  Statement made;
  for (const std::string& text : written.tokens) made.tokens.push_back({text, 0, {}, TokenKind::Math});
  for (const std::string& text : written.alternatives) made.alternatives.push_back({text, 0, {}, TokenKind::Math});
  return made;
}

TEST(ReadingTokens, ClassesEquationsMentionsAndIntervals) {
  // An equation has exactly one "=" and no other comparison sign. "x \ne 2 = 1" passes because
  // \ne, unlike \neq, is not read as "≠"; a bare "=" passes too, so both sides may be empty.
  for (const char* equation : {"x = 2", "2x + 1 = \\frac{1}{2}", "x \\ne 2 = 1", "="}) EXPECT_TRUE(is_equation(equation)) << equation;
  for (const char* other : {"x = y = 2", "x ≤ 2 = y", "x \\leq 2 = y", "x + 1", "x \\neq 2", "x < 2 = 1", ""})
    EXPECT_FALSE(is_equation(other)) << other;

  // A mention is one number or one Latin letter and nothing more. Spaces around it do not count,
  // and digits of other scripts do.
  for (const char* mention : {"3", "2,5", "x", "0.75", " 12 ", "٣"}) EXPECT_TRUE(is_mention(statement({{mention}, {}}))) << mention;
  for (const char* other : {"2x", "x_1", "-3", "2,5,1", "ab", "α"}) EXPECT_FALSE(is_mention(statement({{other}, {}}))) << other;
  // One alternative is enough to make the statement more than a mention, even if its token alone
  // would be one.
  EXPECT_FALSE(is_mention(statement({{"x"}, {"x=2"}})));
  EXPECT_TRUE(is_mention(statement({{"2,", "5"}, {}})));  // the tokens are read as one text

  // Either bracket may be turned outwards, and a comma or a semicolon separates the ends.
  for (const char* interval : {"[0, 2\\pi]", "x ∈ ]0; 360°[", "x \\in (0, \\pi)", "θ ∈ [0; 90^\\circ]", "]0, π[",
                               "(0; 2π]"})
    EXPECT_TRUE(is_interval(statement({{interval}, {}}))) << interval;
  // "(0, \pi)" fails although "x \in (0, \pi)" passes: with two round brackets and no letter
  // before them it could be a point. "[0, 2]" fails for want of π or degrees, and "[0, π, 2π]" for
  // having three parts.
  for (const char* other : {"(0, \\pi)", "[0, 0]", "[1, 3]", "[0, 2]", "x ∈ [0, 2π", "xy ∈ [0, π]", "[0, π, 2π]"})
    EXPECT_FALSE(is_interval(statement({{other}, {}}))) << other;
  EXPECT_FALSE(is_interval(statement({{"[0, 2\\pi]"}, {"x=1"}})));
}

// Gives the label in group 1, or "-" when the pattern finds nothing; no label in the table is
// written that way.
std::string label_in(std::string_view text) {
  const std::optional<Match> match = LABEL().find(text);
  return match ? std::string(match->groups[1]) : "-";
}

// Numbers have at most two digits and one word with a colon may come first. Since "123. x" gives
// nothing rather than "23.", a search must not start in the middle of the text.
TEST(ReadingTokens, LabelPatternMatchesAndNearMisses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1. Resolve", "1."},      {"12) x", "12)"},        {"b) x=2", "b)"},        {"(iv) y", "(iv)"},
      {"( 2 ) x", "( 2 )"},      {"(xiv)", "(xiv)"},      {"Questão: (b) x", "(b)"}, {"Resposta: 3.", "3."},
      {"  a)", "a)"},            {"\u001F3 .", "3 ."},    {"1.5x+2=5", "1."},      // the choice drops it: a digit follows
      {"Exercício 3: (b)", "-"}, {"123. x", "-"},         {"(ab) x", "-"},         {"ab) x", "-"},
      {"x = 2", "-"},            {"(vii", "-"},           {"Um dois: (a)", "-"},   {"é) x", "-"},
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(label_in(text), label) << text;
}

// whole() has to use up the entire text, found() does not: "5x" holds a leading digit for DIGIT,
// but " 5x" misses because the digit is not first.
TEST(ReadingTokens, SmallPatternsMatchAndMiss) {
  for (const char* letter : {"x", "A", "Δ", "x_1", "v_(0)", "a_n1", "y_(max)", "a_(α)"}) EXPECT_TRUE(LETTER().whole(letter)) << letter;
  for (const char* other : {"xy", "δ", "x_", "x1", "x_1(", "2", "x_(1)2"}) EXPECT_FALSE(LETTER().whole(other)) << other;
  for (const char* mention : {"x", "3", "3,5", "3.5"}) EXPECT_TRUE(MENTION().whole(mention)) << mention;
  for (const char* other : {"3,", ",5", "x1", "Δ", "-3"}) EXPECT_FALSE(MENTION().whole(other)) << other;
  EXPECT_TRUE(DIGIT().found("5x"));
  EXPECT_FALSE(DIGIT().found(" 5x"));
  EXPECT_TRUE(ENVIRONMENT().found("\\begin{array}{cc}"));
  EXPECT_TRUE(ENVIRONMENT().found("\\end{align*}"));
  EXPECT_FALSE(ENVIRONMENT().found("\\begin{Array}"));
  // Words are cut at ordinary digits, so "x2" gives "x", yet number signs such as "ⅳ" and "½"
  // count as words.
  std::vector<std::string> words;
  WORD().each("e ou x2 ⅳ ½", [&](const Match& m) { words.emplace_back(m.whole()); });
  EXPECT_EQ(words, (std::vector<std::string>{"e", "ou", "x", "ⅳ", "½"}));
}

// The patterns' class of white space is spelled out for RE2 apart from the
// engine's own list: both must name the same characters, every one of them.
TEST(ReadingTokens, SpaceClassIsTheWhiteSpaceOfTheEngine) {
  // The class is a string literal without its brackets, joined here to them at compile time.
  const Pattern space("[" LUMARO_SPACE_CLASS "]");
  std::size_t matched = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are no characters of their own and have no valid UTF-8 form, so they cannot be
    // put to the pattern.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text;
    core::append_utf8(text, c);
    const bool in_class = space.whole(text);
    // Adds a failure only on a mismatch and goes on, so one run names all the characters on which
    // the two lists differ.
    if (in_class != core::is_white_space(c)) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    matched += in_class;
  }
  // Agreement alone would still hold if both lists lost the same character; the fixed count
  // catches that.
  EXPECT_EQ(matched, 25U);
}

}  // namespace
}  // namespace tokens_test
}  // namespace lumaro::marking::choice
