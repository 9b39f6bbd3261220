/*
 * Runs the normaliser and the lexer over stored case tables, then checks two helpers directly: the
 * matcher for "of" words and the UTF-8 decoder. The tables hold the notation cases, while the
 * byte-level cases are written out here.
 */
#include "core/scalar/lexer.hpp"

#include <gtest/gtest.h>

#include "core/scalar/normalise.hpp"
#include "core/scalar/text.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::scalar {
namespace {

TEST(Normalise, CaseTable) {
  const json::Value table = test::case_table("scalar_normalised.json");
  // An empty table would skip the loop and pass without checking anything.
  ASSERT_FALSE(table.empty());
  for (const json::Value& c : table) {
    const std::string line = c.at("line").get<std::string>();
    EXPECT_EQ(normalised(line), c.at("normalised").get<std::string>()) << line;
  }
}

TEST(Lexer, CaseTable) {
  const json::Value table = test::case_table("scalar_tokens.json");
  ASSERT_FALSE(table.empty());
  for (const json::Value& c : table) {
    const std::string line = c.at("line").get<std::string>();
    const auto tokens = lex(line);
    // A row holds either "error", a pair of code and message, or "tokens", the descriptions in
    // order.
    if (c.contains("error")) {
      ASSERT_FALSE(tokens) << line;
      EXPECT_EQ(tokens.error().code, c.at("error")[0].get<std::string>()) << line;
      EXPECT_EQ(tokens.error().message, c.at("error")[1].get<std::string>()) << line;
      continue;
    }
    ASSERT_TRUE(tokens) << line << ": " << tokens.error().debug();
    std::vector<std::string> seen;
    for (const Token& t : *tokens) seen.push_back(describe(t));
    EXPECT_EQ(seen, c.at("tokens").get<std::vector<std::string>>()) << line;
  }
}

// The result is the length of the word, or nothing when a letter follows, accented ones included.
// A position past the end also gives nothing.
TEST(Lexer, OfWordsStopBeforeLetters) {
  EXPECT_EQ(of_word_at(U"de 50", 0), 2u);
  EXPECT_EQ(of_word_at(U"of", 0), 2u);
  EXPECT_EQ(of_word_at(U"dez", 0), std::nullopt);
  EXPECT_EQ(of_word_at(U"deé", 0), std::nullopt);
  EXPECT_EQ(of_word_at(U"x", 5), std::nullopt);
}

// The lone \xC3 announces a second byte that never comes.
TEST(Lexer, UndecodableBytesAreRefusedNotMisread) {
  const auto tokens = lex("x + \xC3");
  ASSERT_FALSE(tokens);
  EXPECT_EQ(tokens.error().message, "This notation is preserved for correction or discussion.");
  EXPECT_EQ(text::decode("a\xE2\x82"), U"a\uFFFD");
  EXPECT_EQ(text::decode("\xF0\x9F\x98\x80"), U"\U0001F600");
  EXPECT_EQ(text::decode("\xC0\x80"), U"\uFFFD\uFFFD");
  // Each maximal subpart is one replacement: no overlong, surrogate or
  // out-of-range form begins a sequence beyond its lead byte.
  EXPECT_EQ(text::decode("\xE0\x80\x80x"), U"\uFFFD\uFFFD\uFFFDx");
  // After \xED a second byte above \x9F would encode a surrogate, so each of the three bytes is
  // replaced separately.
  EXPECT_EQ(text::decode("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(text::decode("\xF4\x90\x80\x80"), U"\uFFFD\uFFFD\uFFFD\uFFFD");
  // \xE2\x82 is a valid start cut short, so it becomes one replacement and the x survives.
  EXPECT_EQ(text::decode("\xE2\x82x"), U"\uFFFDx");
}

}  // namespace
}  // namespace lumaro::scalar
