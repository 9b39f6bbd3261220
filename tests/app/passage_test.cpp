/*
 * Checks how a passage, two ids with a start and an end, is written to JSON, read back and
 * compared. Writing is tried both directly to text and through a JSON value; reading goes through
 * a parsed value, so faults of form are kept apart from faults of syntax.
 */
#include "app/pages/passage.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/json/record.hpp"

namespace lumaro::pages {
namespace {

TEST(PagePassage, WritesAllFourKeysInOrder) {
  const PagePassage passage{"pv", "rv", 1, 2};
  EXPECT_EQ(json::to_text(passage), R"({"pageVersionId":"pv","readingVersionId":"rv","start":1,"end":2})");
  // Going through a JSON value sorts the keys by name, unlike the direct text above, so the two
  // outputs are not interchangeable where the bytes matter.
  EXPECT_EQ(json::write(json::to_value(passage)), R"({"end":2,"pageVersionId":"pv","readingVersionId":"rv","start":1})");
  // The largest 64-bit position is written in full, with no rounding through a floating-point
  // number.
  EXPECT_EQ(json::to_text(PagePassage{"p", "r", 0, UINT64_MAX}),
            R"({"pageVersionId":"p","readingVersionId":"r","start":0,"end":18446744073709551615})");
}

TEST(PagePassage, ReaderIsStrict) {
  // The accepted row has its keys in reverse, so order is free. 18446744073709551616 is 2^64, one
  // past the largest position.
  const std::pair<const char*, bool> cases[] = {
      {R"({"end":2,"start":1,"readingVersionId":"rv","pageVersionId":"pv"})", true},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":1,"end":2,"notebookId":"n"})", false},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":1})", false},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":-1,"end":2})", false},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":1.0,"end":2})", false},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":"3","end":2})", false},
      {R"({"pageVersionId":"pv","readingVersionId":"rv","start":18446744073709551616,"end":2})", false},
      {R"({"pageVersionId":null,"readingVersionId":"rv","start":1,"end":2})", false},
      {R"(["pv","rv",1,2])", false},
  };
  for (const auto& [text, accepted] : cases) {
    auto value = json::parse(text);
    // The text must be valid JSON first; a refusal below is then the reader's own.
    ASSERT_TRUE(value.has_value()) << text;
    auto passage = json::from_value<PagePassage>(*value);
    EXPECT_EQ(passage.has_value(), accepted) << text;
    if (accepted) {
      EXPECT_EQ(*passage, (PagePassage{"pv", "rv", 1, 2}));
    }
  }
  // A list fails with any one of its passages.
  EXPECT_FALSE(json::from_text<std::vector<PagePassage>>(
                   R"([{"pageVersionId":"p","readingVersionId":"r","start":0,"end":1},{"pageVersionId":"p"}])")
                   .has_value());
}

TEST(PagePassage, EqualOnlyWhenAllFourAre) {
  const PagePassage base{"p", "r", 1, 2};
  EXPECT_EQ(base, (PagePassage{"p", "r", 1, 2}));
  // Each of the four differs from the base in exactly one field, so a comparison that skipped a
  // field would fail.
  for (const PagePassage& other : {PagePassage{"q", "r", 1, 2}, PagePassage{"p", "s", 1, 2}, PagePassage{"p", "r", 0, 2},
                                   PagePassage{"p", "r", 1, 3}})
    EXPECT_NE(base, other);
}

}  // namespace
}  // namespace lumaro::pages
