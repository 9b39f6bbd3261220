/*
 * Checks the text that asks a companion for a guide: one fixed line naming the profile, a line
 * feed, then the profile's definitions as compact JSON. Scripted profiles in a one-row table
 * supply the definitions, so the whole text can be compared byte by byte. A reference the table
 * refuses yields its error and no text.
 */
#include "app/guides/prompt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/guides/scripted_profile.hpp"

namespace lumaro::guides {
namespace {

using testing::ScriptedProfile;

// The profile id and version inside this line are those of the reference used below; the rest is
// fixed wording. Any change of wording in the prompt must be repeated here, and the byte count
// below changes with it.
constexpr std::string_view kExpectedLine =
    R"(Create a mathematical investigation answering the user's question. Choose and order useful procedures; do not assume a fixed lesson. Return ONLY a JSON object, without markdown fences: {"version":1,"profile":{"id":"finite-data-v1","version":1},"title":"...","cases":[{"id":"case2","values":{...}}],"steps":[{"id":"step1","title":"...","explanation":"...","operation":{"ruleId":"...","ruleVersion":1,"caseIds":["current"],"arguments":{}}}]}. The reserved case current is the captured notebook state. At most two additional cases and eight steps. Titles at most 120 characters; explanations at most 1600 characters each. Use only the profile's case fields, case value formats, argument values and versioned rules below. Arguments must match the selected rule. Missing case values inherit the anchor unless the profile says otherwise. Explanations may use LaTeX with JSON-escaped backslashes. The application computes mathematical cards and checks prerequisites; never claim narrative itself is mechanically verified. Definitions:)";

TEST(GuidePrompt, FixedTextWithTheProfileAndItsDefinitions) {
  ScriptedProfile data("finite-data-v1");
  // Keys out of order at every level, indentation, text outside ASCII and a
  // control character: written compact, sorted, unescaped but for the control.
  data.definitions_value = json::Value::parse(R"({
    "rules": [ {"version": 1, "id": "mean", "label": "Média \t"} ],
    "checkerVersion": 2,
    "caseFields": {"z": [], "a": {"y": null, "b": 1.5}}
  })");
  const ProfileEntry entries[] = {{"finite-data-v1", &data}};
  const ProfileTable table{entries};
  // The table is passed in, so the scripted definitions are used and not those of the
  // application's table. The parsed label holds a real tab, which the writer must escape again as
  // \t, while é stays as it is.
  auto text = prompt(ProfileId{"finite-data-v1", 1}, table);
  ASSERT_TRUE(text.has_value());
  const std::string definitions =
      R"({"caseFields":{"a":{"b":1.5,"y":null},"z":[]},"checkerVersion":2,"rules":[{"id":"mean","label":"Média \t","version":1}]})";
  EXPECT_EQ(*text, std::string(kExpectedLine) + "\n" + definitions);
  // Without the three insertions the fixed text is 1,013 bytes.
  EXPECT_EQ(text->size() - definitions.size() - std::string_view("finite-data-v1").size() - 1, 1013u);
  // Two calls give the same text.
  EXPECT_EQ(prompt(ProfileId{"finite-data-v1", 1}, table), text);
}

TEST(GuidePrompt, AnUnsupportedReferenceGivesNoText) {
  ScriptedProfile data("finite-data-v1");
  const ProfileEntry entries[] = {{"finite-data-v1", &data}};
  const ProfileTable table{entries};
  // The first reference has a known id with the wrong version, the second an id with no row in
  // this table. Both end in the same refusal.
  for (const ProfileId& reference : {ProfileId{"finite-data-v1", 2}, ProfileId{"finite-counting-v1", 1}}) {
    auto text = prompt(reference, table);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().code, "unsupported_guide_profile");
    EXPECT_EQ(text.error().message, "This mathematical profile is unavailable in this version of Lumaro.");
  }
}

}  // namespace
}  // namespace lumaro::guides
