/*
 * Exercises read_plan, which turns the JSON text of a guide plan into a typed plan or an error.
 * One constant text holds a complete, valid plan, and most inputs are that text with one spot
 * changed by a helper, so a test's result hangs on that spot alone. The accepting tests compare
 * the fields or the written JSON that come out. The refusing tests check that no plan comes back,
 * and the nesting test also checks which fault is reported. The tests share nothing but the
 * constant text, so they can run in any order.
 */
#include "app/guides/plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::guides {
namespace {

// A plan with one case and two steps, every record present once.
constexpr std::string_view kPlan =
    R"({"version":1,"profile":{"id":"polynomial-guide-v1","version":1},"title":"Roots of the family",)"
    R"("cases":[{"id":"wide","values":{"c":"2"}}],)"
    R"("steps":[{"id":"s1","title":"Factor","explanation":"We use \\frac{1}{2}.",)"
    R"("operation":{"ruleId":"factor","ruleVersion":1,"caseIds":["current","wide"],"arguments":{"n":1}}},)"
    R"({"id":"s2","title":"Graph","explanation":"","operation":{"ruleId":"graph","ruleVersion":2,"caseIds":["current"],"arguments":{}}}]})";

// kPlan with the first occurrence of `from` replaced by `to`.
std::string edited(std::string_view from, std::string_view to) {
  // Works on a copy because kPlan is a view of constant text. Just the first match changes, so
  // `from` has to be long enough to pick its spot: `{"version":1,` with the brace hits the plan's
  // own version, while `"version":1},` hits the profile's.
  std::string text(kPlan);
  const std::size_t at = text.find(from);
  // A pattern that no longer occurs in kPlan is reported here by name, and the text comes back
  // unchanged. Without this check, a test that expects success would go on to read the plain plan
  // and prove nothing.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(GuidePlanReader, ReadsEveryRecordOfAPlan) {
  auto plan = read_plan(kPlan);
  // The ASSERT ends the test before plan is dereferenced, and prints the reader's message on the
  // way out.
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  EXPECT_EQ(plan->version, 1u);
  // The extra parentheses keep the preprocessor from splitting the braced initialiser at its comma
  // into separate macro arguments.
  EXPECT_EQ(plan->profile, (ProfileId{"polynomial-guide-v1", 1}));
  EXPECT_EQ(plan->title, "Roots of the family");
  ASSERT_EQ(plan->cases.size(), 1u);
  EXPECT_EQ(plan->cases[0].id, "wide");
  // Case values stay free JSON in the plan, so they are compared through their written text.
  EXPECT_EQ(json::write(plan->cases[0].values), R"({"c":"2"})");
  ASSERT_EQ(plan->steps.size(), 2u);
  // kPlan is a raw literal, so its two backslashes reach the reader as the JSON escape for one.
  // The expected value is an ordinary literal, where two backslashes also mean one, so the title
  // holds a single backslash before frac.
  EXPECT_EQ(plan->steps[0].explanation, "We use \\frac{1}{2}.");
  EXPECT_EQ(plan->steps[0].operation.rule_id, "factor");
  EXPECT_EQ(plan->steps[0].operation.case_ids, (std::vector<std::string>{"current", "wide"}));
  EXPECT_EQ(plan->steps[1].operation.rule_version, 2u);
  EXPECT_EQ(json::write(plan->steps[1].operation.arguments), "{}");
}

TEST(GuidePlanReader, KeyOrderAndWhiteSpaceDoNotMatter) {
  // Holds the same data as kPlan with the keys of each record shuffled, and all four JSON
  // white-space characters in front. It is not a raw literal, so four backslashes here make the
  // two that the JSON text needs. A change to kPlan's data has to be repeated here or the final
  // comparison fails.
  const std::string reordered =
      " \t\r\n{\"steps\":[{\"operation\":{\"arguments\":{\"n\":1},\"caseIds\":[\"current\",\"wide\"],\"ruleVersion\":1,"
      "\"ruleId\":\"factor\"},\"explanation\":\"We use \\\\frac{1}{2}.\",\"title\":\"Factor\",\"id\":\"s1\"},"
      "{\"operation\":{\"caseIds\":[\"current\"],\"arguments\":{},\"ruleId\":\"graph\",\"ruleVersion\":2},"
      "\"title\":\"Graph\",\"id\":\"s2\",\"explanation\":\"\"}],\"cases\":[{\"values\":{\"c\":\"2\"},\"id\":\"wide\"}],"
      "\"title\":\"Roots of the family\",\"profile\":{\"version\":1,\"id\":\"polynomial-guide-v1\"},\"version\":1}\n\n";
  auto a = read_plan(kPlan);
  auto b = read_plan(reordered);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value()) << b.error().message;
  EXPECT_EQ(*a, *b);
}

TEST(GuidePlanReader, FreeValuesTakeWhateverJsonAllows) {
  // A repeated key inside values or arguments keeps its last value.
  auto repeated = read_plan(edited(R"({"c":"2"})", R"({"c":"2","c":{"d":1,"d":[true]}})"));
  ASSERT_TRUE(repeated.has_value()) << repeated.error().message;
  // The last value wins at both depths: the second "c" replaces "2", and inside it [true] replaces
  // 1.
  EXPECT_EQ(json::write(repeated->cases[0].values), R"({"c":{"d":[true]}})");
  auto in_arguments = read_plan(edited(R"({"n":1})", R"({"n":1,"n":2})"));
  ASSERT_TRUE(in_arguments.has_value());
  EXPECT_EQ(json::write(in_arguments->steps[0].operation.arguments), R"({"n":2})");

  // Wrong kinds of free value read; the envelope refuses them later.
  auto null_values = read_plan(edited(R"({"c":"2"})", "null"));
  ASSERT_TRUE(null_values.has_value());
  EXPECT_TRUE(null_values->cases[0].values.is_null());
  auto list_arguments = read_plan(edited(R"({"n":1})", "[1,2]"));
  ASSERT_TRUE(list_arguments.has_value());
  EXPECT_TRUE(list_arguments->steps[0].operation.arguments.is_array());

  // Integers within 64 bits stay exact; larger ones become doubles.
  auto numbers = read_plan(edited(R"({"n":1})", R"({"a":-9223372036854775808,"b":18446744073709551615,"c":18446744073709551616,"d":1.0})"));
  ASSERT_TRUE(numbers.has_value());
  const json::Value& n = numbers->steps[0].operation.arguments;
  // The three bounds in turn: -2^63 still fits a signed integer, 2^64 - 1 fits an unsigned one,
  // and 2^64 is one too many and turns into a double. 1.0 is a double because of how it is
  // written, though its value is whole.
  EXPECT_EQ(n["a"].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(n["b"].is_number_unsigned());
  EXPECT_EQ(n["b"].get<std::uint64_t>(), UINT64_MAX);
  EXPECT_TRUE(n["c"].is_number_float());
  EXPECT_TRUE(n["d"].is_number_float());

  // Empty lists read (the envelope bounds them later), and so do nine steps.
  EXPECT_TRUE(read_plan(edited(R"([{"id":"wide","values":{"c":"2"}}])", "[]")).has_value());
  EXPECT_TRUE(read_plan(edited(R"("caseIds":["current","wide"])", R"("caseIds":[])")).has_value());
  // A surrogate pair decodes to its one character.
  auto pair = read_plan(edited("Factor", "\\ud83d\\ude00"));
  ASSERT_TRUE(pair.has_value());
  // The two escapes combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, whose UTF-8 form is these
  // four bytes.
  EXPECT_EQ(pair->steps[0].title, "\xF0\x9F\x98\x80");
  // The highest unsigned 32-bit version reads.
  EXPECT_TRUE(read_plan(edited(R"({"version":1,)", R"({"version":4294967295,)")).has_value());
}

TEST(GuidePlanReader, NestingCountsThePlanAsTheFirstLevel) {
  // The plan, "steps", a step, "operation" and "arguments" are five levels.
  const auto nested = [](int levels) {
    // Puts `levels` nested arrays where the first step's arguments object was. The outermost array
    // takes the fifth level itself, so the whole text is 4 + levels deep: 123 arrays reach level
    // 127 and read, 124 reach level 128 and are refused.
    return edited(R"({"n":1})", std::string(levels, '[') + std::string(levels, ']'));
  };
  EXPECT_TRUE(read_plan(nested(127 - 4)).has_value());
  auto deep = read_plan(nested(128 - 4));
  ASSERT_FALSE(deep.has_value());
  // Checking the fault shows that the depth caused the refusal and not, say, unbalanced brackets.
  EXPECT_EQ(deep.error().fault, json::Fault::TooDeep);
}

TEST(GuidePlanReader, RefusesWhatIsNotExactlyOnePlan) {
  // One refused text and the name that is printed if the reader takes it.
  struct Case {
    const char* what;
    std::string text;
  };
  // A std::string copy, so that the rows below can join literals to the plan with +.
  const std::string plan(kPlan);
  // Rows check just that the text is refused, not with which fault, so an edit must leave the rest
  // of the plan valid or it could be refused for the wrong reason. Repeated record keys are
  // refused even when both copies agree, unlike repeats inside values or arguments. Versions must
  // be written as integers: 1.0 and 1e0 are refused though they equal 1, and 4294967296 is one
  // above the highest version that reads.
  const std::vector<Case> refused = {
      // The text as a whole.
      {"byte-order mark", "\xEF\xBB\xBF" + plan},
      {"markdown fence", "```json\n" + plan + "\n```"},
      {"closing fence", plan + "\n```"},
      {"a sentence after", plan + " Hope this helps!"},
      {"a sentence before", "Here is the plan: " + plan},
      {"a second object", plan + "{}"},
      {"empty", ""},
      {"white space only", " \n"},
      {"a comment", "/* plan */" + plan},
      {"a line comment", plan + "// done"},
      {"form feed as white space", plan + "\f"},
      {"not an object", "[1, {}]"},
      {"the plan as an array", R"([1,{"id":"polynomial-guide-v1","version":1},"t",[],[]])"},
      // JSON syntax.
      {"single quotes", edited(R"("title":"Roots of the family")", R"('title':'Roots')")},
      {"unquoted key", edited(R"("title":)", "title:")},
      {"trailing comma in an object", edited(R"({"n":1})", R"({"n":1,})")},
      {"trailing comma in an array", edited(R"(["current","wide"])", R"(["current","wide",])")},
      {"NaN", edited(R"({"n":1})", R"({"n":NaN})")},
      {"Infinity", edited(R"({"n":1})", R"({"n":-Infinity})")},
      {"a number beyond doubles", edited(R"({"n":1})", R"({"n":1e400})")},
      {"a raw line feed in a string", edited("Factor", "Fac\ntor")},
      {"a raw tab in a string", edited("Factor", "Fac\ttor")},
      {"an invalid escape", edited("Factor", "Fac\\xtor")},
      {"a lone high surrogate", edited("Factor", "\\ud83d")},
      {"a lone low surrogate", edited("Factor", "\\ude00x")},
      {"reversed surrogates", edited("Factor", "\\ude00\\ud83d")},
      {"bytes that are not UTF-8", edited("Factor", "Fac\xC3(tor")},
      // Keys of the records.
      {"an extra key in the plan", edited(R"("title":)", R"("notes":"x","title":)")},
      {"a capitalised key", edited(R"({"version":1,)", R"({"Version":1,"version":1,)")},
      {"an extra key in the profile", edited(R"("version":1},)", R"("version":1,"name":"p"},)")},
      {"an extra key in a case", edited(R"("id":"wide",)", R"("id":"wide","label":"W",)")},
      {"an extra key in a step", edited(R"("id":"s1",)", R"("id":"s1","lens":"x",)")},
      {"an extra key in an operation", edited(R"("ruleVersion":1,)", R"("ruleVersion":1,"why":null,)")},
      {"the plan's version twice", edited(R"({"version":1,)", R"({"version":1,"version":1,)")},
      {"the profile's id twice", edited(R"({"id":"polynomial-guide-v1",)", R"({"id":"x","id":"polynomial-guide-v1",)")},
      {"a case's values twice", edited(R"("values":{"c":"2"})", R"("values":{},"values":{"c":"2"})")},
      {"a step's title twice", edited(R"("title":"Factor",)", R"("title":"Factor","title":"Factor",)")},
      {"an operation's arguments twice", edited(R"("arguments":{"n":1})", R"("arguments":{},"arguments":{"n":1})")},
      {"no cases", edited(R"("cases":[{"id":"wide","values":{"c":"2"}}],)", "")},
      {"no profile", edited(R"("profile":{"id":"polynomial-guide-v1","version":1},)", "")},
      {"a case without values", edited(R"(,"values":{"c":"2"})", "")},
      {"a step without explanation", edited(R"("explanation":"",)", "")},
      {"an operation without arguments", edited(R"(,"arguments":{})", "")},
      // Types of the fields.
      {"version 1.0", edited(R"({"version":1,)", R"({"version":1.0,)")},
      {"version 1e0", edited(R"({"version":1,)", R"({"version":1e0,)")},
      {"version as text", edited(R"({"version":1,)", R"({"version":"1",)")},
      {"version -1", edited(R"({"version":1,)", R"({"version":-1,)")},
      {"version 4294967296", edited(R"({"version":1,)", R"({"version":4294967296,)")},
      {"a rule version of null", edited(R"("ruleVersion":2)", R"("ruleVersion":null)")},
      {"a title as a number", edited(R"("title":"Roots of the family")", R"("title":7)")},
      {"a case id as null", edited(R"("id":"wide")", R"("id":null)")},
      {"case ids as text", edited(R"(["current","wide"])", R"("current")")},
      {"a case id that is a number", edited(R"(["current","wide"])", R"(["current",2])")},
      {"cases as an object", edited(R"([{"id":"wide","values":{"c":"2"}}])", R"({"id":"wide","values":{}})")},
      {"a case as an array", edited(R"({"id":"wide","values":{"c":"2"}})", R"(["wide",{"c":"2"}])")},
      {"an operation as null", edited(R"({"ruleId":"graph","ruleVersion":2,"caseIds":["current"],"arguments":{}})", "null")},
      {"the profile as text", edited(R"({"id":"polynomial-guide-v1","version":1})", R"("polynomial-guide-v1")")},
  };
  // EXPECT lets the loop go on after a failure, so one run names each text that was wrongly
  // accepted.
  for (const Case& c : refused) EXPECT_FALSE(read_plan(c.text).has_value()) << c.what;
}

}  // namespace
}  // namespace lumaro::guides
