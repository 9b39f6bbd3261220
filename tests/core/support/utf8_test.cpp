// The ways of reading UTF-8: strict, one U+FFFD per damaged byte, and
// replacing each maximal subpart.
#include "core/support/utf8.hpp"

#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::core {
namespace {

TEST(Utf8, StrictReadsOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    char32_t code;
    std::size_t size;  // 0: none
  };
  const std::vector<Case> cases = {
      {"a", U'a', 1},
      {"\xC2\xA0", 0xA0, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xA0", 0, 0},              // a continuation byte alone
      {"\xC2", 0, 0},              // cut short
      {"\xC2x", 0, 0},             // no continuation
      {"\xC0\xA0", 0, 0},          // overlong
      {"\xE0\x80\xA0", 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<CodePoint> read = utf8_strict(c.text, 0);
    ASSERT_EQ(read.has_value(), c.size != 0) << c.text;
    if (!read) continue;
    EXPECT_EQ(read->code, c.code) << c.text;
    EXPECT_EQ(read->size, c.size) << c.text;
  }
}

TEST(Utf8, ReplacingTakesTheMaximalSubpart) {
  struct Case {
    std::string text;
    std::size_t size;
  };
  // Each broken start is one U+FFFD of this many bytes.
  const std::vector<Case> cases = {{"\xA0", 1},         {"\xC2", 1},         {"\xE2\x82", 2},    {"\xE2\x82x", 2},
                                   {"\xF0\x9F\x98", 3}, {"\xE0\x80\xA0", 1}, {"\xED\xA0\x80", 1}, {"\xF4\x90", 1}};
  for (const Case& c : cases) {
    const CodePoint read = utf8_replacing(c.text, 0);
    EXPECT_EQ(read.code, 0xFFFDU) << c.text;
    EXPECT_EQ(read.size, c.size) << c.text;
  }
  EXPECT_EQ(utf8_replacing("\xE2\x82\xAC", 0).code, 0x20ACU);
  EXPECT_TRUE(is_utf8("plain é € \xF0\x9F\x98\x80 and more ascii"));
  EXPECT_FALSE(is_utf8("eight ascii bytes then \xC0\xAF"));
  EXPECT_EQ(utf8_lossy("a\xE2\x82" "b\xED\xA0\x80"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Whether a whole text is UTF-8, each case alone and after eight ASCII bytes
// (which the check passes over a word at a time).
TEST(Utf8, WholeTextsAreWellFormedOrNot) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},  // just below the surrogates
      {"\xEE\x80\x80", true},  // just above them
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xF0\x9F\x99", false},  // cut short
      {"\xE2\x28\xA1", false},  // no continuation
      {"\x80", false},
      {"\xF8", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_utf8(text), valid) << text;
    EXPECT_EQ(is_utf8("eight by" + text + "tail"), valid) << text;
  }
}

// Only a well-formed start that the text's end cuts off is cut short: what
// a stream read in pieces keeps for its next piece.
TEST(Utf8, CutShortOnlyWhereTheTextEndsInsideAWellFormedStart) {
  struct Case {
    std::string text;
    std::size_t at;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"\xC2", 0, true},          {"\xE2\x82", 0, true},     {"\xF0\x9F\x98", 0, true}, {"\xF0", 0, true},
      {"a\xE2", 1, true},         {"\xE2\x82", 1, false},    {"\xE2\x82\xAC", 0, false}, {"\xE2\x82x", 0, false},
      {"\xE0\x80", 0, false},     {"\xED\xA0", 0, false},    {"\xF4\x90", 0, false},     {"\xC0", 0, false},
      {"\xF5", 0, false},         {"\xFF", 0, false},        {"a", 0, false},            {"\x80", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_cut_short(c.text, c.at), c.cut) << c.text << " at " << c.at;
}

TEST(Utf8, ScalarValuesAreCountedByTheBytesThatBeginThem) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0}, {"abc", 3}, {"a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", 6}, {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", 2},
      // Of ill-formed text, the bytes that are not continuation bytes.
      {"\xE2\x82", 1}, {"\x80\xBF", 0}, {"\xFF\xC0", 2}};
  for (const auto& [text, count] : cases) EXPECT_EQ(utf8_scalar_count(text), count) << text;

  // A prefix of so many of them ends before the byte that would begin the next.
  const std::string text = "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::vector<std::pair<std::size_t, std::string>> prefixes = {
      {0, ""}, {1, "a"}, {2, "a\xC3\xA7"}, {3, "a\xC3\xA7\xE2\x82\xAC"}, {4, text}, {9, text}};
  for (const auto& [count, prefix] : prefixes) EXPECT_EQ(utf8_scalar_prefix(text, count), prefix) << count;
}

// Where the replacing reading takes a maximal subpart as one character, the
// per-byte reading stops at each byte of it, and both agree on what is well
// formed.
TEST(Utf8, PerByteMakesEachDamagedByteACharacter) {
  for (const std::string text : {"\xE2\x82x", "\xF0\x9F\x98", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80"}) {
    const CodePoint read = utf8_per_byte(text, 0);
    EXPECT_EQ(read.code, 0xFFFDU) << text;
    EXPECT_EQ(read.size, 1U) << text;
  }
  EXPECT_EQ(utf8_per_byte("\xE2\x82\xAC", 0).code, 0x20ACU);
  EXPECT_EQ(utf8_per_byte("\xE2\x82\xAC", 0).size, 3U);
  EXPECT_EQ(utf8_lossy_per_byte("a\xE2\x82" "b\xC3\xA9"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xC3\xA9");
  EXPECT_TRUE(is_white_space(0x3000));
  EXPECT_TRUE(is_white_space(0x85));
  EXPECT_FALSE(is_white_space(0x200B));  // a zero-width space is no White_Space
  EXPECT_FALSE(is_white_space(0xFFFD));
}

// The UTF-8 of one code point.
std::string encoded(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The one trim every reader of text uses: each code point of the Basic
// Multilingual Plane, at either end, is trimmed exactly when is_white_space
// says it is White_Space, and damage is never trimmed.
TEST(Utf8, TrimmingTakesExactlyTheWhiteSpaceAtEitherEnd) {
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string mark = encoded(c);
    const std::string inner = "a" + mark + "b";
    const std::string text = mark + inner + mark + mark;
    const bool white = is_white_space(c);
    EXPECT_EQ(trim_white_space(text), white ? inner : text) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(trim_white_space_start(text), white ? inner + mark + mark : text) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(trim_white_space_end(text), white ? mark + inner : text) << std::hex << static_cast<unsigned>(c);
  }
  const std::pair<std::string, std::string> damaged[] = {
      {"\xFF x \xFF", "\xFF x \xFF"},
      {" \xE3\x80 x", "\xE3\x80 x"},                  // U+3000 cut short is no space
      {"x \x80\x80\x80\x80 ", "x \x80\x80\x80\x80"},  // nor a run of continuation bytes
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},     // nor an overlong space
      {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
      {" \t\r\n\v\f", ""},
      {"", ""},
  };
  for (const auto& [in, out] : damaged) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(Utf8, ACharacterStartsBeforeItsContinuationBytes) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, an emoji
  const std::size_t starts[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6};
  for (std::size_t at = 0; at < text.size(); ++at) EXPECT_EQ(utf8_char_start(text, at), starts[at]) << at;
  EXPECT_EQ(utf8_char_start(text, 9, 8), 8U);  // never below the floor
  // At most three continuation bytes are stepped over.
  EXPECT_EQ(utf8_char_start("\x80\x80\x80\x80\x80", 4), 1U);
}

}  // namespace
}  // namespace lumaro::core
