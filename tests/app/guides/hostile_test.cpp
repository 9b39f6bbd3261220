// Hostile answers: texts a misbehaving or manipulated tutor could send. Each
// must be refused (or, where it is legal, accepted) with the right error, in
// one bounded pass. GoogleTest reports each case's time.
#include "app/guides/decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/guides/scripted_profile.hpp"

namespace lumaro::guides {
namespace {
// Apart from the decoding tests' names, which share a unity batch with these.
namespace hostile {

using testing::ScriptedProfile;

// The id has to agree with the one in the plan texts and in the test's anchor, so that a plan is
// judged on its contents and not on its profile. The table below keeps a pointer to this object.
const ScriptedProfile kProfile("finite-counting-v1");
const ProfileEntry kEntries[] = {{"finite-counting-v1", &kProfile}};

// Left open after the title: the caller adds the cases, the steps and the closing brace.
constexpr std::string_view kHead = R"({"version":1,"profile":{"id":"finite-counting-v1","version":1},"title":"T",)";
// A complete step of 119 bytes that refers to the current case, so it stays valid in a plan with
// no proposed cases.
constexpr std::string_view kStep =
    R"({"id":"s","title":"S","explanation":"","operation":{"ruleId":"r","ruleVersion":1,"caseIds":["current"],"arguments":{}}})";

// Puts the separator between pieces, with none before the first or after the last: "1" three times
// with a comma gives 1,1,1. The reservation counts one separator too many, which avoids growing
// the text while it is built.
std::string repeated(std::string_view piece, std::size_t times, std::string_view separator = "") {
  std::string out;
  out.reserve((piece.size() + separator.size()) * times);
  for (std::size_t i = 0; i < times; ++i) {
    if (i && !separator.empty()) out.append(separator);
    out.append(piece);
  }
  return out;
}

// A plan whose single step carries `arguments` as given.
std::string with_arguments(const std::string& arguments) {
  // Inserts the text without checking or escaping it, so a case can break the JSON around it on
  // purpose.
  return std::string(kHead) +
         R"("cases":[],"steps":[{"id":"s","title":"S","explanation":"","operation":{"ruleId":"r","ruleVersion":1,"caseIds":["current"],"arguments":)" +
         arguments + "}}]}";
}

struct Hostile {
  // Also becomes the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::string expected;  // "code: message", or "accepted"
};

// These are compared in full, so a change of wording in the decoder has to be repeated here. They
// also show which check answers first when a text breaks several rules.
const std::string kTooLong = "invalid_guide_format: The guide exceeds the response limit.";
const std::string kUnreadable =
    "invalid_guide_format: The companion returned an invalid guide. You can request a new attempt.";
const std::string kShape = "invalid_guide_format: Use a title, at most two cases and one to eight guide steps.";
const std::string kSteps = "invalid_guide_format: A guide step has invalid fields or case references.";

std::vector<Hostile> hostile_answers() {
  std::vector<Hostile> all;
  // Deep nesting, within the length limit and beyond the depth limit.
  all.push_back({"arrays_63000_deep", std::string(63'000, '['), kUnreadable});
  // Each piece is 5 bytes, so this comes to 60,000 bytes, and no object is ever closed.
  all.push_back({"objects_12000_deep", repeated(R"({"a":)", 12'000), kUnreadable});
  // The brackets balance, so this text is not refused for being cut short, unlike the next one.
  all.push_back({"arguments_nested_past_127", with_arguments(std::string(200, '[') + std::string(200, ']')), kUnreadable});
  all.push_back({"unclosed_deep_arguments", with_arguments(std::string(60'000, '[')), kUnreadable});
  // Huge numbers.
  all.push_back({"exponent_beyond_doubles", with_arguments(R"({"n":1e999999})"), kUnreadable});
  // Lies below the lowest finite double, about -1.8e308.
  all.push_back({"negative_exponent_beyond_doubles", with_arguments(R"({"n":-1e400})"), kUnreadable});
  all.push_back({"integer_of_60000_digits", with_arguments(R"({"n":)" + std::string(60'000, '9') + "}"), kUnreadable});
  // Too small for a double instead of too large. Underflow is accepted, where overflow is refused.
  all.push_back({"tiny_number_reads", with_arguments(R"({"n":1e-999999})"), "accepted"});
  // The empty list of steps would break the plan's shape as well, but the number fails first,
  // while the text is being read.
  all.push_back({"version_of_30_digits", std::string(R"({"version":)") + std::string(30, '1') +
                                              R"(,"profile":{"id":"finite-counting-v1","version":1},"title":"T","cases":[],"steps":[]})",
                 kUnreadable});
  // The position is found in a second, identical text, so it holds for the one being changed. The
  // 15 is the length of the replaced piece, and the new value is one more than 64 unsigned bits
  // can hold.
  all.push_back({"rule_version_2_to_the_64", with_arguments("{}").replace(with_arguments("{}").find(R"("ruleVersion":1)"),
                                                                          15, R"("ruleVersion":18446744073709551616)"),
                 kUnreadable});
  // Many steps: 10^5 do not fit in the answer; as many empty ones as fit do
  // not read; as many real ones as fit break the envelope.
  all.push_back({"steps_100000",
                 std::string(kHead) + R"("cases":[],"steps":[)" + repeated(kStep, 100'000, ",") + "]}", kTooLong});
  // Takes about 60,000 bytes and so passes the length check. The empty objects lack a step's
  // fields, which is reported before their number is.
  all.push_back({"empty_steps_20000", std::string(kHead) + R"("cases":[],"steps":[)" + repeated("{}", 20'000, ",") + "]}",
                 kUnreadable});
  // 500 steps of 119 bytes with their commas make 59,999 bytes, so the length passes and the count
  // of steps is what fails.
  all.push_back({"real_steps_500", std::string(kHead) + R"("cases":[],"steps":[)" + repeated(kStep, 500, ",") + "]}", kShape});
  // The cases also share one id, but their number is checked before their identities.
  all.push_back({"cases_2000", std::string(kHead) + R"("cases":[)" + repeated(R"({"id":"c","values":{}})", 2'000, ",") +
                                   R"(],"steps":[)" + std::string(kStep) + "]}",
                 kShape});
  // The 11 is the length of the replaced list with its brackets. One step and no cases is a legal
  // shape, so the error is the step's own.
  all.push_back({"case_ids_5000",
                 with_arguments("{}").replace(with_arguments("{}").find(R"(["current"])"), 11,
                                              "[" + repeated(R"("current")", 5'000, ",") + "]"),
                 kSteps});
  // Wrong types, large.
  all.push_back({"steps_as_a_long_string", std::string(kHead) + R"("cases":[],"steps":")" + std::string(60'000, 's') + "\"}",
                 kUnreadable});
  all.push_back({"title_as_a_big_object", std::string(R"({"version":1,"profile":{"id":"finite-counting-v1","version":1},"title":{)") +
                                              repeated(R"("k":1)", 5'000, ",") + R"(},"cases":[],"steps":[]})",
                 kUnreadable});
  // The plan reads and its shape is legal, so the wrong type of values gets the message about
  // cases and not the general one.
  all.push_back({"values_as_number", std::string(kHead) + R"("cases":[{"id":"c","values":7}],"steps":[)" + std::string(kStep) + "]}",
                 "invalid_guide_format: Guide cases need unique identities and explicit values."});
  all.push_back({"plan_as_a_long_array", "[" + repeated("1", 30'000, ",") + "]", kUnreadable});
  all.push_back({"plan_as_null", "null", kUnreadable});
  // Strings.
  all.push_back({"escapes_10000", with_arguments(R"({"s":")" + repeated("\\u0000", 10'000) + "\"}"), "accepted"});
  // The doubled backslash puts the six-character escape into the JSON itself. It is half of a
  // surrogate pair, and it comes at the end, so the reader has to get through the long string
  // first.
  all.push_back({"lone_surrogate_after_60000_bytes",
                 with_arguments(R"({"s":")" + std::string(60'000, 'x') + "\\ud800\"}"), kUnreadable});
  all.push_back({"invalid_utf8_bytes", with_arguments("{\"s\":\"" + std::string(1000, '\xFF') + "\"}"), kUnreadable});
  // The explicit length of 11 keeps what follows the NUL byte; without it the string would end
  // after the letter a. JSON does not allow a raw control character in a string, while the escaped
  // form above is accepted.
  all.push_back({"nul_bytes", with_arguments(std::string("{\"s\":\"a\0b\"}", 11)), kUnreadable});
  // The same key 6,000 times: repeated keys in the arguments do not make a plan unreadable.
  all.push_back({"many_keys_in_values", with_arguments("{" + repeated(R"("k":[1,2])", 6'000, ",") + "}"), "accepted"});
  // Builds 5,000 different keys, "0" to "4999", in a lambda that is called on the spot.
  all.push_back({"distinct_keys_in_values", [] {
                   std::string keys;
                   for (int i = 0; i < 5'000; ++i) keys += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
                   return with_arguments("{" + keys + "}");
                 }(),
                 "accepted"});
  // Just past the limit, however legal.
  all.push_back({"white_space_past_the_limit", with_arguments("{}") + std::string(64'000, ' '), kTooLong});
  return all;
}

class HostileAnswer : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileAnswer, IsRefusedWithTheRightError) {
  const Hostile& hostile = GetParam();
  // The profile is the one field filled in, to match the plans' own; the rest of the anchor keeps
  // its defaults.
  GuideAnchor anchor;
  anchor.profile = {"finite-counting-v1", 1};
  const auto decoded = decode(hostile.text, anchor, ProfileTable{kEntries});
  // Joins the outcome into one text, so a wrong code, a wrong message and an unexpected acceptance
  // all show up in the same comparison.
  const std::string got = decoded ? "accepted" : decoded.error().code + ": " + decoded.error().message;
  EXPECT_EQ(got, hostile.expected) << hostile.name << " (" << hostile.text.size() << " bytes)";
}

// Makes a separate test of each entry, named after it, so a failure or a slow case can be found
// and run alone.
INSTANTIATE_TEST_SUITE_P(GuidePlans, HostileAnswer, ::testing::ValuesIn(hostile_answers()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace hostile
}  // namespace
}  // namespace lumaro::guides
