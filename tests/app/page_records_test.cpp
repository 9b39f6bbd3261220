// The page records' stored text and strict readers.
#include <gtest/gtest.h>

#include "app/pages/base64.hpp"
#include "app/pages/records.hpp"
#include "core/json/record.hpp"

namespace lumaro::pages {
namespace {

// Compares whole texts, so a renamed, moved or added key fails here. An absent optional such as
// parentId is written as null, whereas leftOut disappears altogether when false.
TEST(PageRecords, StoredTextKeepsEveryKeyInOrderAndLeftOutOnlyWhenTrue) {
  ImageAsset asset{"a", "n", "ff", "image/png", 10, 2, 3, false};
  EXPECT_EQ(json::to_text(asset),
            R"({"id":"a","notebookId":"n","sha256":"ff","mime":"image/png","byteLength":10,"width":2,"height":3})");
  // The flag comes after height, at the very end, so an asset that is not left out keeps exactly
  // the text shown above.
  asset.left_out = true;
  EXPECT_TRUE(json::to_text(asset).ends_with(R"("height":3,"leftOut":true})"));
  EXPECT_EQ(json::to_text(PageCollection{"c", "n", std::nullopt, {}}),
            R"({"id":"c","notebookId":"n","parentId":null,"entries":[]})");
  EXPECT_EQ(json::to_text(PageEntry{"p", "v", 3}), R"({"pageId":"p","pageVersionId":"v","quarterTurns":3})");
  EXPECT_EQ(json::to_text(PageReviewState{"s", std::nullopt, "writing", "mathematics", {}}),
            R"({"id":"s","selectedPageId":null,"sourceMode":"writing","interpretationMode":"mathematics","passages":[]})");
}

TEST(PageRecords, ReadersAreStrict) {
  // Left without its closing brace so that the checks below can append further keys, or close it
  // and add something after it.
  const std::string asset = R"({"id":"a","notebookId":"n","sha256":"ff","mime":"image/png","byteLength":10,"width":2,"height":3)";
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const auto asset_reads = [](const std::string& text) { return json::from_text<ImageAsset>(text).has_value(); };
  EXPECT_TRUE(asset_reads(asset + "}"));
  // A missing leftOut reads as false, matching the writer, but an explicit null on the next line
  // is refused.
  EXPECT_FALSE(json::from_text<ImageAsset>(asset + "}")->left_out);
  EXPECT_FALSE(asset_reads(asset + R"(,"leftOut":null})"));
  // 4294967296 is 2^32, one more than a 32-bit width can hold; it must fail and not wrap to 0.
  EXPECT_FALSE(asset_reads(R"({"id":"a","notebookId":"n","sha256":"ff","mime":"m","byteLength":1,"width":4294967296,"height":3})"));
  EXPECT_FALSE(asset_reads(asset + "} x"));
  // A repeated key is refused rather than letting one of the two ids win.
  EXPECT_FALSE(asset_reads(R"({"id":"a","id":"b","notebookId":"n","sha256":"ff","mime":"m","byteLength":1,"width":1,"height":3})"));
  // An asset tolerates a key it does not know, and blanks or a line end after the object; other
  // text after it is refused, as shown above.
  EXPECT_TRUE(asset_reads(asset + R"(,"extra":[1]} )" + "\n"));

  const std::string version = R"({"id":"v","pageId":"p","notebookId":"n","originalAssetId":"a","name":"x","origin":"camera","createdAt":"t","more":1})";
  const auto read_version = json::from_text<PageVersion>(version);
  ASSERT_TRUE(read_version.has_value());
  // An absent parent reads as none, and the unknown "more" is dropped, so it does not return when
  // the record is written again.
  EXPECT_EQ(read_version->parent_version_id, std::nullopt);
  EXPECT_EQ(json::to_text(*read_version).find("more"), std::string::npos);

  EXPECT_FALSE(json::from_text<PageReading>(R"({"id":"r","notebookId":"n","pageVersionId":"v","text":"t"})").has_value());
  // 256 is one past what eight bits hold; cut down to a byte it would pass as 0 turns.
  EXPECT_FALSE(json::from_text<PageEntry>(R"({"pageId":"p","pageVersionId":"v","quarterTurns":256})").has_value());
  // Unlike an asset or a version, a review state refuses a key it does not know, here notebookId.
  EXPECT_FALSE(json::from_text<PageReviewState>(
                   R"({"id":"s","selectedPageId":null,"sourceMode":"w","interpretationMode":"m","passages":[],"notebookId":"n"})")
                   .has_value());
  // These are pasted in as raw JSON: a negative number, a number with a fraction part and a quoted
  // text. A position must be a plain whole number from 0 up.
  for (const char* start : {"-1", "1.0", "\"3\""}) {
    SCOPED_TRACE(start);
    const std::string passage = std::string(R"({"pageVersionId":"v","readingVersionId":"r","start":)") + start + R"(,"end":2})";
    EXPECT_FALSE(json::from_text<PagePassage>(passage).has_value());
  }
}

TEST(PageRecords, Base64IsStrictAndRoundTrips) {
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 250, 251, 252, 253};
  // Lengths 0 to 7 end in a full group, one spare byte and two spare bytes, so the three kinds of
  // padding are all met.
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(base64_decode(base64_encode(part)), part);
  }
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{'M', 'a'}), "TWE=");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{'M'}), "TQ==");
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{'M', 'a', 'n', 'M', 'a', 'n'}), "TWFuTWFu");
  EXPECT_EQ(base64_decode("TWFuTWE="), (std::vector<std::uint8_t>{'M', 'a', 'n', 'M', 'a'}));
  // Empty text is a valid encoding of no bytes, to be told apart from a refusal, which has no
  // value.
  EXPECT_EQ(base64_decode(""), std::vector<std::uint8_t>{});
  // Every byte value, in every place of a group of three.
  std::vector<std::uint8_t> every(256);
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
  // Dropping 0, 1 or 2 bytes from the front shifts the rest to another place in their group of
  // three, and so through different bit positions.
  for (std::size_t from = 0; from < 3; ++from) {
    const std::vector<std::uint8_t> part(every.begin() + static_cast<std::ptrdiff_t>(from), every.end());
    EXPECT_EQ(base64_decode(base64_encode(part)), part);
  }
  // Covers missing, misplaced and excess padding, blanks and line ends, and bytes above 0x7F,
  // which are negative where char is signed. "TWF=" is refused for its spare bits: F is 000101 and
  // its last two bits would be lost, while E in "TWE=" is 000100.
  for (const char* bad : {"TWE", "TW=E", "TWF=", "TW E=", "TWE=\n", "T===", "TWE=TWE=", "TQ==TWFu", "====",
                          "TWFu\xffWFu", "TWF\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64_decode(bad).has_value());
  }
}

}  // namespace
}  // namespace lumaro::pages
