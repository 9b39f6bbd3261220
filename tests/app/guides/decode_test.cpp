/*
 * Checks how the text of a guide plan is decoded and which fault is reported when there are
 * several. Most tests start from one valid plan, change it as a JSON value, write it back to text
 * and decode it against an anchor and a small profile table. The expected order is length,
 * readable JSON, profile and version, then title and counts, cases, steps, the availability of the
 * profile and finally the profile's own check. Errors are compared as whole strings, code and
 * message together, so a reworded message fails as surely as a wrong order.
 */
#include "app/guides/decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/support/utf8.hpp"
#include "tests/app/guides/scripted_profile.hpp"

namespace lumaro::guides {
namespace {

using testing::ScriptedProfile;

// One message per stage of decoding, in the order in which the stages run. A test that expects one
// of them thereby states which check has to win.
constexpr std::string_view kTooLong = "The guide exceeds the response limit.";
constexpr std::string_view kUnreadable = "The companion returned an invalid guide. You can request a new attempt.";
constexpr std::string_view kUnexpected = "The guide uses an unexpected mathematical profile or version.";
constexpr std::string_view kShape = "Use a title, at most two cases and one to eight guide steps.";
constexpr std::string_view kCases = "Guide cases need unique identities and explicit values.";
constexpr std::string_view kSteps = "A guide step has invalid fields or case references.";

const ScriptedProfile kScripted("finite-counting-v1");
// The second entry is listed without an instance, which lets a test tell a known but absent
// profile from one the table does not list at all.
const ProfileEntry kEntries[] = {{"finite-counting-v1", &kScripted}, {"finite-data-v1", nullptr}};
const ProfileTable kTable{kEntries};

GuideAnchor anchor_for(std::string id, std::uint32_t version = 1) {
  GuideAnchor anchor;
  anchor.profile = ProfileId{std::move(id), version};
  anchor.snapshot = json::Value::object();
  return anchor;
}

// A plan of the scripted profile with two cases and two steps, built as a value
// so that tests can change any part of it.
json::Value base_plan() {
  // This plan must stay valid, because the refusal tests trust that their one change is the only
  // fault. The id b-2_X covers the digits, hyphen, underscore and capitals that an id may contain.
  return json::Value::parse(R"({"version":1,"profile":{"id":"finite-counting-v1","version":1},"title":"Arrangements",
    "cases":[{"id":"a","values":{}},{"id":"b-2_X","values":{"n":"4"}}],
    "steps":[{"id":"s1","title":"Count","explanation":"","operation":{"ruleId":"count","ruleVersion":1,"caseIds":["current","a","b-2_X"],"arguments":{}}},
             {"id":"s2","title":"Rank","explanation":"Rank $x$.","operation":{"ruleId":"rank","ruleVersion":1,"caseIds":["b-2_X"],"arguments":{"k":1}}}]})");
}

std::string text_of(const json::Value& plan) { return json::write(plan); }

// The profile argument sets only the anchor. The plan keeps its own profile id, so the two can be
// made to disagree.
app::Result<GuidePlan> decoded(const json::Value& plan, std::string_view profile = "finite-counting-v1") {
  return decode(text_of(plan), anchor_for(std::string(profile)), kTable);
}

// The failure of decoding, as "code: message", or "accepted".
std::string outcome(const app::Result<GuidePlan>& result) {
  return result ? std::string("accepted") : result.error().code + ": " + result.error().message;
}

std::string refusal(std::string_view message) { return "invalid_guide_format: " + std::string(message); }

TEST(GuideDecode, AcceptsAWellFormedPlan) {
  auto plan = decoded(base_plan());
  ASSERT_TRUE(plan.has_value()) << outcome(plan);
  EXPECT_EQ(plan->cases.size(), 2u);
  EXPECT_EQ(plan->steps[1].explanation, "Rank $x$.");
}

TEST(GuideDecode, AnswerLengthIsCountedInCharactersBeforeReading) {
  // A valid plan padded with white space to the limit is read; one more
  // character, however valid the plan, is refused.
  const std::string plan = text_of(base_plan());
  // Subtracting the size in bytes is right here because the base plan is plain ASCII, one byte to
  // a character. The added line breaks are white space after the JSON value and do not change its
  // meaning.
  std::string at_limit = plan + std::string(kMaxAnswerChars - plan.size(), '\n');
  EXPECT_EQ(outcome(decode(at_limit, anchor_for("finite-counting-v1"), kTable)), "accepted");
  EXPECT_EQ(outcome(decode(at_limit + " ", anchor_for("finite-counting-v1"), kTable)), refusal(kTooLong));

  // A character outside ASCII counts as one: "é" takes two bytes.
  json::Value accented = base_plan();
  std::string explanation;
  // 1,600 characters is also the most an explanation may have, so only the total length is put to
  // the test.
  for (int i = 0; i < 1600; ++i) explanation += "é";
  accented["steps"][0]["explanation"] = explanation;
  std::string accented_text = text_of(accented);
  // The padding is worked out from the character count. Each é has one byte more than its
  // characters, so the finished text is 1,600 bytes over the limit while its character count is
  // exactly at it.
  accented_text += std::string(kMaxAnswerChars - core::utf8_scalar_count(accented_text), ' ');
  // Makes sure the text really is over the limit in bytes. Otherwise a decoder that counts bytes
  // would pass this test as well.
  EXPECT_GT(accented_text.size(), kMaxAnswerChars);
  EXPECT_EQ(outcome(decode(accented_text, anchor_for("finite-counting-v1"), kTable)), "accepted");
  EXPECT_EQ(outcome(decode(accented_text + "é", anchor_for("finite-counting-v1"), kTable)), refusal(kTooLong));

  // The length check comes first: an oversized text of garbage is "too long".
  EXPECT_EQ(outcome(decode(std::string(kMaxAnswerChars + 1, '{'), anchor_for("finite-counting-v1"), kTable)),
            refusal(kTooLong));
}

TEST(GuideDecode, RefusesInTheFixedOrder) {
  struct Case {
    const char* what;
    std::function<void(json::Value&)> change;
    std::string_view message;
  };
  // The returned function keeps its own copy of the value, since it runs later, in the loop.
  // Assigning through a JSON pointer also creates a missing member, which is how the sixth key is
  // added.
  const auto set = [](const char* pointer, json::Value value) {
    return [pointer, value](json::Value& plan) { plan[json::Value::json_pointer(pointer)] = value; };
  };
  // Exactly at the limit. With a space on either side it has 122 characters and is refused, so the
  // length is taken before any trimming.
  const std::string title120(120, 't');
  std::string explanation1600(1600, 'e');
  const std::vector<Case> cases = {
      // Reading.
      {"a sixth key", set("/notes", "x"), kUnreadable},
      {"version 1.0", set("/version", 1.0), kUnreadable},
      {"version as text", set("/version", "1"), kUnreadable},
      // The profile and the version; a version 2 is caught before the envelope.
      {"plan version 2", set("/version", 2), kUnexpected},
      {"plan version 2 with no steps",
       [](json::Value& p) {
         // Two faults at once: the empty step list alone would give the shape message, so the
         // version has to be checked first.
         p["version"] = 2;
         p["steps"] = json::Value::array();
       },
       kUnexpected},
      {"another profile id", set("/profile/id", "finite-data-v1"), kUnexpected},
      {"the id in capitals", set("/profile/id", "Finite-counting-v1"), kUnexpected},
      {"another profile version", set("/profile/version", 2), kUnexpected},
      // Group A.
      {"a title of 121 characters", set("/title", std::string(121, 't')), kShape},
      {"a title of spaces", set("/title", "  \t "), kShape},
      {"a title of Unicode white space", set("/title", "\u3000\u00a0\u2028"), kShape},
      {"an empty title", set("/title", ""), kShape},
      {"120 characters with spaces around", set("/title", " " + title120 + " "), kShape},
      {"no steps", set("/steps", json::Value::array()), kShape},
      {"nine steps",
       [](json::Value& p) {
         json::Value step = p["steps"][1];
         p["steps"] = json::Value::array();
         for (int i = 0; i < 9; ++i) {
           // Each copy gets its own id, so nine steps are refused for their number and not for a
           // repeated id.
           step["id"] = "s" + std::to_string(i);
           p["steps"].push_back(step);
         }
       },
       kShape},
      {"three cases", [](json::Value& p) { p["cases"].push_back(json::Value::parse(R"({"id":"c","values":{}})")); },
       kShape},
      {"a bad title beats a bad case", [](json::Value& p) {
         // The title and the case id are both wrong, and the title's group is reported.
         p["title"] = "";
         p["cases"][0]["id"] = "current";
       },
       kShape},
      // Group B.
      {"a case called current", set("/cases/0/id", "current"), kCases},
      {"two cases called a", set("/cases/1/id", "a"), kCases},
      {"an empty case id", set("/cases/0/id", ""), kCases},
      {"a case id of 65 bytes", set("/cases/0/id", std::string(65, 'a')), kCases},
      {"a case id with a dot", set("/cases/0/id", "a.b"), kCases},
      {"a case id with a space", set("/cases/0/id", "a b"), kCases},
      {"a case id with a letter outside ASCII", set("/cases/0/id", "á"), kCases},
      {"values null", set("/cases/0/values", nullptr), kCases},
      {"values a list", set("/cases/1/values", json::Value::array()), kCases},
      {"a bad case beats a bad step", [](json::Value& p) {
         // Values that are no object and an empty step id: the case's message is expected, since
         // cases are checked before steps.
         p["cases"][1]["values"] = 1;
         p["steps"][0]["id"] = "";
       },
       kCases},
      // Group C.
      {"an empty step id", set("/steps/0/id", ""), kSteps},
      {"a step id of 65 bytes", set("/steps/1/id", std::string(65, 's')), kSteps},
      {"two steps with one id", set("/steps/1/id", "s1"), kSteps},
      {"a blank step title", set("/steps/0/title", " "), kSteps},
      {"a step title of 121 characters", set("/steps/0/title", std::string(121, 't')), kSteps},
      {"an explanation of 1,601 characters", set("/steps/0/explanation", explanation1600 + "é"), kSteps},
      {"an empty rule id", set("/steps/0/operation/ruleId", ""), kSteps},
      {"a rule id with a slash", set("/steps/0/operation/ruleId", "count/all"), kSteps},
      {"a rule id of 65 bytes", set("/steps/0/operation/ruleId", std::string(65, 'r')), kSteps},
      {"arguments a list", set("/steps/1/operation/arguments", json::Value::array()), kSteps},
      {"arguments null", set("/steps/1/operation/arguments", nullptr), kSteps},
      {"no case ids", set("/steps/0/operation/caseIds", json::Value::array()), kSteps},
      {"four case ids", set("/steps/0/operation/caseIds", json::Value{"current", "a", "b-2_X", "current"}), kSteps},
      {"a case id twice", set("/steps/1/operation/caseIds", json::Value{"a", "a"}), kSteps},
      {"an undeclared case", set("/steps/1/operation/caseIds", json::Value{"c"}), kSteps},
      {"a case id in other capitals", set("/steps/1/operation/caseIds", json::Value{"Current"}), kSteps},
      // The profile's own check, after the envelope.
      {"a rule the profile does not offer", set("/steps/1/operation/ruleId", "unknown"),
       "Use a rule of the scripted profile."},
  };
  for (const Case& c : cases) {
    // A new plan for every row, so that one change cannot carry over into the next.
    json::Value plan = base_plan();
    c.change(plan);
    EXPECT_EQ(outcome(decoded(plan)), refusal(c.message)) << c.what;
  }
}

TEST(GuideDecode, AcceptsTheEdgesOfTheEnvelope) {
  struct Case {
    const char* what;
    std::function<void(json::Value&)> change;
  };
  const auto set = [](const char* pointer, json::Value value) {
    return [pointer, value](json::Value& plan) { plan[json::Value::json_pointer(pointer)] = value; };
  };
  std::string explanation;
  for (int i = 0; i < 1600; ++i) explanation += "é";
  const std::vector<Case> cases = {
      {"a title of 120 characters", set("/title", std::string(120, 't'))},
      {"a title of 120 characters outside ASCII", set("/title", [] {
         // 120 characters of two bytes each make 240 bytes, which is accepted only if titles are
         // measured in characters.
         std::string t;
         for (int i = 0; i < 120; ++i) t += "ç";
         return t;
       }())},
      {"a title with spaces around", set("/title", "  Arrangements  ")},
      {"no cases", [](json::Value& p) {
         // With no declared cases, a step may name only current. The second step refers to b-2_X
         // and is dropped, and the first one has its list replaced.
         p["cases"] = json::Value::array();
         p["steps"] = json::Value::array({p["steps"][0]});
         p["steps"][0]["operation"]["caseIds"] = json::Value{"current"};
       }},
      {"eight steps",
       [](json::Value& p) {
         // The step is copied before the list is emptied, as it would be lost otherwise. It names
         // only b-2_X, which stays declared, so the eight copies remain valid.
         json::Value step = p["steps"][1];
         p["steps"] = json::Value::array();
         for (int i = 0; i < 8; ++i) {
           step["id"] = "s" + std::to_string(i);
           p["steps"].push_back(step);
         }
       }},
      {"a case id of 64 bytes", [](json::Value& p) {
         // Renaming a case leaves dangling references, so both steps that named it are changed
         // too: the first takes the new id, the second turns to a.
         p["cases"][1]["id"] = std::string(64, 'z');
         p["steps"][0]["operation"]["caseIds"][2] = std::string(64, 'z');
         p["steps"][1]["operation"]["caseIds"][0] = "a";
       }},
      {"a step called current", set("/steps/0/id", "current")},
      {"a step with a case's id", set("/steps/0/id", "a")},
      {"an explanation of 1,600 characters", set("/steps/0/explanation", explanation)},
      {"only the current case", set("/steps/1/operation/caseIds", json::Value{"current"})},
      {"any rule version", set("/steps/1/operation/ruleVersion", 4294967295u)},
      {"an empty values object", set("/cases/1/values", json::Value::object())},
  };
  for (const Case& c : cases) {
    json::Value plan = base_plan();
    c.change(plan);
    EXPECT_EQ(outcome(decoded(plan)), "accepted") << c.what;
  }
}

TEST(GuideDecode, TheProfileMustBeAvailable) {
  // A reference the table lists without an instance, or does not list, is
  // refused after the envelope: its own code, not the format's.
  json::Value plan = base_plan();
  // The plan and the anchor have to name the same profile here. If only one did, the mismatch
  // would be reported first and the table would not be consulted.
  plan["profile"]["id"] = "finite-data-v1";
  EXPECT_EQ(outcome(decoded(plan, "finite-data-v1")),
            "unsupported_guide_profile: This mathematical profile is unavailable in this version of Lumaro.");
  plan["profile"]["id"] = "finite-sets-v1";
  EXPECT_EQ(outcome(decoded(plan, "finite-sets-v1")),
            "unsupported_guide_profile: This mathematical profile is unavailable in this version of Lumaro.");
  // An envelope fault still comes first.
  plan["title"] = "";
  // finite-sets-v1 is still unavailable at this point, but the empty title is reported, so the
  // lookup in the table comes after the envelope.
  EXPECT_EQ(outcome(decoded(plan, "finite-sets-v1")), refusal(kShape));
}

}  // namespace
}  // namespace lumaro::guides
