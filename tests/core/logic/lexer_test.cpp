// The formula lexer: plain signs, keywords, LaTeX and Unicode to one list of
// tokens, and its refusals.
#include "core/logic/syntax/lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::lexer_tests {
namespace {

using testing::expect_refused;

// The tokens as short words: identifiers by their text, the rest by sign.
std::string shown(std::string_view text) {
  const auto tokens = lex(text);
  // A refusal becomes a string too, so one comparison serves token lists and errors alike.
  if (!tokens) return "error: " + tokens.error().message;
  // Indexed by the token kind, so the order here must match the enumerators of Token. Identifiers
  // show their own text instead.
  static const char* const names[] = {"¬", "∧", "∨", "→", "↔", "∀", "∃", "⊤", "⊥", "=", "≠", "(", ")", ",", ".", "id"};
  std::string out;
  for (const Token& t : *tokens) {
    if (!out.empty()) out += ' ';
    out += t.kind == Token::Ident ? t.text : names[t.kind];
  }
  return out;
}

// The character is a string because it may take several bytes, as é does.
std::string unsupported(std::string_view character) {
  return "error: The logic profile does not interpret ‘" + std::string(character) + "’. The original text remains available.";
}

TEST(LogicLexer, NotationsReduceToOneTokenList) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  // LaTeX commands match by prefix: \left disappears and leaves arrow from \leftarrow, and \simeq
  // splits into ¬ and eq. So \leftrightarrow must be recognised before \left. Word keywords need
  // the whole word in lower case, which leaves NOT and And as identifiers.
  const Case cases[] = {
      {"$\\forall x. P(x)$", "∀ x . P ( x )"},
      {"p -> q", "p → q"},
      {"p => q", "p → q"},
      {"p \\to q", "p → q"},
      {"p \\implies q", "p → q"},
      {"p → q", "p → q"},
      {"p ⟹ q", "p → q"},
      {"p ⇒ q", "p → q"},
      {"p \\Rightarrow q \\Longrightarrow r \\longrightarrow s \\rightarrow t", "p → q → r → s → t"},
      {"p <-> q", "p ↔ q"},
      {"p <=> q", "p ↔ q"},
      {"p \\iff q", "p ↔ q"},
      {"p \\Longleftrightarrow q", "p ↔ q"},
      {"p ⇔ q ⟺ r ↔ s", "p ↔ q ↔ r ↔ s"},
      {"p \\longleftrightarrow q \\Leftrightarrow r \\leftrightarrow s", "p ↔ q ↔ r ↔ s"},
      {"a != b", "a ≠ b"},
      {"a \\neq b", "a ≠ b"},
      {"a ≠ b", "a ≠ b"},
      {"\\left( p \\wedge q \\right)", "( p ∧ q )"},
      {"(p ∧ q)", "( p ∧ q )"},
      {"{p}", "( p )"},
      {"\\leftarrow", "arrow"},
      {"\\simeq", "¬ eq"},
      {"\\top", "⊤"},
      {"\\bot ⊥ false true ⊤", "⊥ ⊥ ⊥ ⊤ ⊤"},
      {"not p", "¬ p"},
      {"NOT p", "NOT p"},
      {"~p ¬p ∼p \\neg p \\lnot p \\sim p", "¬ p ¬ p ¬ p ¬ p ¬ p ¬ p"},
      {"p & q ∧ r and s \\land t \\wedge u", "p ∧ q ∧ r ∧ s ∧ t ∧ u"},
      {"p | q ∨ r or s \\lor t \\vee u", "p ∨ q ∨ r ∨ s ∨ t ∨ u"},
      {"forall x exists y ∀z ∃w \\exists v", "∀ x ∃ y ∀ z ∃ w ∃ v"},
      {"And TRUE Forall", "And TRUE Forall"},
      {"p1_x", "p1_x"},
      {"   ", ""},
      {"$$", ""},
      {"", ""},
      {"$p$", "p"},
      {"$$p$$", "p"},
      {"=", "="},
      {"==", "= ="},
      {"=>", "→"},
      {"f(a, b).", "f ( a , b ) ."},
      {"\u3000p\u00A0∧\u2028q\t\n", "p ∧ q"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.tokens) << c.text;
}

TEST(LogicLexer, UnsupportedNotationNamesTheFirstCharacter) {
  struct Case {
    const char* text;
    const char* character;
  };
  // Only the first offending character is named, which for an unknown command is its backslash.
  // Digits and underscores may continue an identifier but not start one, a dollar sign inside the
  // text is refused, and an invalid byte is reported as U+FFFD.
  const Case cases[] = {
      {"$\\forall x \\, P(x)$", "\\"},
      {"\\alpha ∧ p", "\\"},
      {"p <= q", "<"},
      {"p <- q", "<"},
      {"a ! b", "!"},
      {"a - b", "-"},
      {"1p", "1"},
      {"_p", "_"},
      {"é", "é"},
      {"p$q", "$"},
      {"p + q", "+"},
      {"p * q", "*"},
      {"x: P", ":"},
      {"[p]", "["},
      {"p \xff q", "\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.text), unsupported(c.character)) << c.text;
  // The helper shown keeps only the message, so the error code is checked separately.
  const auto r = lex("p + q");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "unsupported_notation");
}

TEST(LogicLexer, LengthLimits) {
  EXPECT_EQ(shown(std::string(32, 'a')), std::string(32, 'a'));
  expect_refused(lex(std::string(33, 'a')), "invalid_formula", "An identifier is too long.");
  // The overlong identifier comes before the unsupported plus sign, and the earlier problem is the
  // one reported.
  expect_refused(lex("p ∧ " + std::string(40, 'b') + " +"), "invalid_formula", "An identifier is too long.");

  std::string text = "p";
  while (text.size() < 1024) text += " ";
  EXPECT_TRUE(lex(text).has_value());
  // Trailing blanks count towards the limit, so 1,025 characters are refused although only p is a
  // token.
  expect_refused(lex(text + " "), "logic_limit", "A formula admits at most 1,024 characters.");
  expect_refused(lex(std::string(1025, ' ')), "logic_limit", "A formula admits at most 1,024 characters.");
  // Characters, not bytes: 1,024 two-byte characters are within the limit.
  std::string wide;
  // U+00A0 takes two bytes in UTF-8, so the finished string has 2,048 bytes; it yields no tokens
  // because the character is a space.
  for (int i = 0; i < 1024; ++i) wide += "\u00A0";
  EXPECT_EQ(shown(wide), "");
  EXPECT_FALSE(lex(wide + "\u00A0").has_value());
}

}  // namespace
}  // namespace lumaro::logic::syntax::lexer_tests
