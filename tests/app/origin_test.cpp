/*
 * Pins how InputOrigin is written to and read from JSON, where the "kind" member decides how the
 * rest of the object is read. Exact texts are checked in both directions first, then the reader's
 * tolerance and refusals, then equality between and within kinds.
 */
#include "app/model/origin.hpp"

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace origin_test {
namespace {

// Turns reading and rewriting into one string, so accepted and refused inputs fit in the same
// table. A written origin starts with a brace and so cannot be mistaken for "refused".
std::string reread(std::string_view text) {
  auto origin = json::from_text<InputOrigin>(text);
  return origin ? json::to_text(*origin) : "refused";
}

TEST(InputOrigin, TextFormsAreByteExact) {
  // Ink appears with and without a candidate to show that candidateId is written in both cases, as
  // null when there is none. In the passage, 0 and 3 become start and end.
  const std::pair<InputOrigin, const char*> cases[] = {
      {InputOrigin::Typed{}, R"({"kind":"typed"})"},
      {InputOrigin::LegacyUnattributed{}, R"({"kind":"legacy-unattributed"})"},
      {InputOrigin::Ink{"src", std::nullopt, true}, R"({"kind":"ink","sourceRevisionId":"src","candidateId":null,"corrected":true})"},
      {InputOrigin::Ink{"src", "cand", false}, R"({"kind":"ink","sourceRevisionId":"src","candidateId":"cand","corrected":false})"},
      {InputOrigin::Pages{"col", {{"pv", "rv", 0, 3}}, false},
       R"({"kind":"pages","collectionRevisionId":"col","passages":[{"pageVersionId":"pv","readingVersionId":"rv","start":0,"end":3}],"corrected":false})"},
  };
  for (const auto& [origin, text] : cases) {
    EXPECT_EQ(json::to_text(origin), text);
    auto back = json::from_text<InputOrigin>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, origin) << text;
  }
  // The value form sorts its keys, so "kind" comes third here instead of leading as it does in the
  // text form.
  EXPECT_EQ(json::write(json::to_value(InputOrigin{InputOrigin::Ink{"src", std::nullopt, true}})),
            R"({"candidateId":null,"corrected":true,"kind":"ink","sourceRevisionId":"src"})");
}

TEST(InputOrigin, ReadingRules) {
  // The kind may stand anywhere in the object, and it is matched exactly, so "Typed" is refused. A
  // missing candidateId reads as null, but corrected and passages are required and must have the
  // right type. A repeated key is refused even when both values agree, as with "typed" twice. A
  // trailing space is accepted and a trailing dot is not.
  const std::pair<const char*, const char*> cases[] = {
      // tag-only kinds ignore whatever else the object holds
      {R"({"kind":"typed","sourceRevisionId":"s"})", R"({"kind":"typed"})"},
      {R"({"x":[1],"kind":"legacy-unattributed"})", R"({"kind":"legacy-unattributed"})"},
      {R"({"sourceRevisionId":"s","corrected":false,"kind":"ink"})", R"({"kind":"ink","sourceRevisionId":"s","candidateId":null,"corrected":false})"},
      {R"({"kind":"ink","sourceRevisionId":"s","candidateId":null,"corrected":true,"note":{}})",
       R"({"kind":"ink","sourceRevisionId":"s","candidateId":null,"corrected":true})"},
      {R"({"kind":"pages","collectionRevisionId":"c","passages":[],"corrected":true} )",
       R"({"kind":"pages","collectionRevisionId":"c","passages":[],"corrected":true})"},
      {R"({"kind":"ink","sourceRevisionId":"s"})", "refused"},
      {R"({"kind":"ink","sourceRevisionId":"s","corrected":"yes"})", "refused"},
      {R"({"kind":"ink","sourceRevisionId":"s","sourceRevisionId":"t","corrected":true})", "refused"},
      {R"({"kind":"pages","collectionRevisionId":"c","corrected":true})", "refused"},
      {R"({"kind":"pages","collectionRevisionId":"c","passages":{},"corrected":true})", "refused"},
      {R"({"kind":"Typed"})", "refused"},
      {R"({"kind":"legacy"})", "refused"},
      {R"({"corrected":true})", "refused"},
      {R"({"kind":"typed","kind":"typed"})", "refused"},
      {R"({"kind":"typed"}.)", "refused"},
  };
  for (const auto& [input, written] : cases) EXPECT_EQ(reread(input), written) << input;
}

TEST(InputOrigin, Equality) {
  const InputOrigin ink{InputOrigin::Ink{"s", std::nullopt, true}};
  EXPECT_EQ(ink, (InputOrigin{InputOrigin::Ink{"s", std::nullopt, true}}));
  // No candidate and a candidate with empty text are different origins.
  EXPECT_NE(ink, (InputOrigin{InputOrigin::Ink{"s", "", true}}));
  EXPECT_NE(ink, (InputOrigin{InputOrigin::Ink{"s", std::nullopt, false}}));
  // Neither kind has members to compare, so the difference rests on the kind alone.
  EXPECT_NE(InputOrigin{InputOrigin::Typed{}}, InputOrigin{InputOrigin::LegacyUnattributed{}});
  const InputOrigin pages{InputOrigin::Pages{"c", {}, true}};
  EXPECT_EQ(pages, (InputOrigin{InputOrigin::Pages{"c", {}, true}}));
  // The passages take part in the comparison: one passage against none is enough to differ.
  EXPECT_NE(pages, (InputOrigin{InputOrigin::Pages{"c", {{"p", "r", 0, 1}}, true}}));
}

}  // namespace
}  // namespace origin_test
}  // namespace lumaro::model
