/*
 * Pins down which JSON shapes the reference types accept and the one shape they write. Text cases
 * go through a helper that parses and writes back, so one string comparison checks both
 * directions; optionals, lists and equality are checked directly.
 */
#include "app/model/refs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// Folds a failed parse into the word "refused", which cannot be mistaken for a written reference
// because those start with a brace. T appears only in the body, so callers must name it.
template <class T>
std::string reread(std::string_view text) {
  auto ref = json::from_text<T>(text);
  return ref ? json::to_text(*ref) : "refused";
}

TEST(ItemRef, FormsAndRefusals) {
  // Accepted rows all come back as an object with itemId first, whatever the input's form or key
  // order. A repeated key is refused even when both values agree, and so is text left after a
  // complete object.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"itemId":"a","versionId":"b"})", R"({"itemId":"a","versionId":"b"})"},
      {R"({"versionId":"b","extra":{"k":[1]},"itemId":"a"})", R"({"itemId":"a","versionId":"b"})"},
      {R"(["a","b"])", R"({"itemId":"a","versionId":"b"})"},
      {R"(["a"])", "refused"},
      {R"(["a","b","c"])", "refused"},
      {R"([1,"b"])", "refused"},
      {R"({"itemId":"a"})", "refused"},
      {R"({"ItemId":"a","versionId":"b"})", "refused"},
      {R"({"itemId":"a","itemId":"a","versionId":"b"})", "refused"},
      {R"({"itemId":null,"versionId":"b"})", "refused"},
      {R"("a")", "refused"},
      {R"({"itemId":"a","versionId":"b"} ])", "refused"},
  };
  for (const auto& [input, written] : cases) EXPECT_EQ(reread<ItemRef>(input), written) << input;
}

TEST(ItemRef, OptionalAndListForms) {
  EXPECT_EQ(json::to_text(std::optional<ItemRef>{}), "null");
  auto none = json::from_text<std::optional<ItemRef>>("null");
  // The outer optional reports whether parsing worked, the inner one holds the value. A fatal
  // assertion stops the test before an empty outer optional is dereferenced.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  const std::vector<ItemRef> list{{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(json::to_text(list), R"([{"itemId":"a","versionId":"1"},{"itemId":"b","versionId":"2"}])");
  EXPECT_EQ(json::to_text(std::vector<ItemRef>{}), "[]");
  EXPECT_EQ(json::from_text<std::vector<ItemRef>>(R"([["a","1"],{"itemId":"b","versionId":"2"}])").value(), list);
  // One bad element refuses the whole list: ["b"] lacks its second string, so the valid ["a","1"]
  // is lost too.
  EXPECT_FALSE(json::from_text<std::vector<ItemRef>>(R"([["a","1"],["b"]])").has_value());
  EXPECT_FALSE(json::from_text<std::vector<ItemRef>>(R"({"itemId":"a","versionId":"1"})").has_value());

  EXPECT_NE((ItemRef{"a", "1"}), (ItemRef{"a", "2"}));
  EXPECT_EQ(json::write(json::to_value(ItemRef{"a", "1"})), R"({"itemId":"a","versionId":"1"})");
}

TEST(TopicRefs, EachReadsItsOwnTopicsShapes) {
  // ConstructionRef skips unknown keys but has no array form; ProofRef refuses
  // unknown keys; group and system references accept both.
  EXPECT_EQ(reread<ConstructionRef>(R"({"versionId":"v","x":1,"constructionId":"c"})"), R"({"constructionId":"c","versionId":"v"})");
  EXPECT_EQ(reread<ConstructionRef>(R"(["c","v"])"), "refused");
  // Keys match by exact case, so constructionid is skipped as unknown and the required
  // constructionId is then missing.
  EXPECT_EQ(reread<ConstructionRef>(R"({"constructionid":"c","versionId":"v"})"), "refused");
  EXPECT_EQ(reread<ScopeRef>(R"({"scopeId":"s","versionId":"v","x":null})"), R"({"scopeId":"s","versionId":"v"})");
  EXPECT_EQ(reread<ScopeRef>(R"(["s","v"])"), R"({"scopeId":"s","versionId":"v"})");
  EXPECT_EQ(reread<SystemRef>(R"(["s","v"])"), R"({"systemId":"s","versionId":"v"})");
  EXPECT_EQ(reread<SystemRef>(R"({"systemId":"s"})"), "refused");
  EXPECT_EQ(reread<ProofRef>(R"(["p","v"])"), R"({"proofId":"p","versionId":"v"})");
  EXPECT_EQ(reread<ProofRef>(R"(["p","v","w"])"), "refused");
  // Both required keys are present, so x alone causes the refusal.
  EXPECT_EQ(reread<ProofRef>(R"({"proofId":"p","versionId":"v","x":1})"), "refused");
}

}  // namespace
}  // namespace lumaro::foundation
