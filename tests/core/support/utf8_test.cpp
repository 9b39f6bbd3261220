// The ways of reading UTF-8: strict, one U+FFFD per damaged byte, and
// replacing each maximal subpart.
#include "core/support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace lumaro::core
