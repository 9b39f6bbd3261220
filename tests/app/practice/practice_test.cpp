/*
 * Checks how a request's practice and lesson are read, and what is then derived from them.
 * practice_of and lesson_of take the whole command, look under its payload, and return either a
 * refusal, nothing, or a reduced copy holding just the recognised keys. From such a copy
 * problem_in gives the text to solve, with slope_text doing the work for two points, and facts_in
 * gives the side facts. statement_of works on the lines and marks of a page instead.
 */
#include "app/practice/practice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notation/notation.hpp"

namespace lumaro::service::marking {
namespace {

// Wraps a practice in the command it arrives in, since practice_of is given the whole command and
// finds the payload itself.
json::Value with_practice(json::Value practice) {
  return json::Value{{"commandId", "c1"}, {"payload", {{"practice", std::move(practice)}}}};
}

json::Value with_lesson(json::Value lesson) {
  return json::Value{{"commandId", "c1"}, {"payload", {{"lesson", std::move(lesson)}}}};
}

// Starts from valid names and adds the form's keys, so a fault in the result comes from the form.
// A key in the form would replace a name of the same key.
json::Value named_practice(json::Value form) {
  json::Value practice{{"slip", "moved-keeps-sign"}, {"exercise", "moved-1"}};
  for (const auto& [key, value] : form.items()) practice[key] = value;
  return practice;
}

TEST(PracticeOf, KeepsTheNamesAndTheFormAsWritten) {
  struct Case {
    const char* what;
    json::Value form;
    json::Value kept;
  };
  const json::Value names{{"slip", "moved-keeps-sign"}, {"exercise", "moved-1"}};
  // Copies the names before adding to them, so one row's expected value does not leak into the
  // next.
  auto kept = [&](json::Value extra) {
    json::Value value = names;
    for (const auto& [key, v] : extra.items()) value[key] = v;
    return value;
  };
  // Null forms are dropped rather than refused, and a non-text element among the points is
  // skipped: "(1; 2)", 7, "(3; 4)" keeps two points. Texts stay exactly as typed, including the
  // typographic minus. A point given with points wins, but a point given with an equation is
  // refused in the next test.
  const std::vector<Case> cases = {
      {"names only", json::Value::object(), names},
      {"null forms count as none", {{"point", nullptr}, {"points", nullptr}, {"system", nullptr}, {"equation", nullptr}},
       names},
      {"a point", {{"point", "A = (2; −3)"}}, kept({{"point", "A = (2; −3)"}})},
      {"two points among other elements",
       {{"points", json::Value::array({"(1; 2)", 7, "(3; 4)"})}},
       kept({{"points", {"(1; 2)", "(3; 4)"}}})},
      {"a system with one solution", {{"system", {"x + y = 3", "x − y = 1"}}}, kept({{"system", {"x + y = 3", "x − y = 1"}}})},
      {"an equation in one unknown", {{"equation", "2x + 3 = 7"}}, kept({{"equation", "2x + 3 = 7"}})},
      {"a line", {{"equation", "y = 2x + 1"}}, kept({{"equation", "y = 2x + 1"}})},
      {"a parabola", {{"equation", "y = x^2 − 1"}}, kept({{"equation", "y = x^2 − 1"}})},
      {"an equation with facts",
       {{"equation", "a + 60 + 40 = 180"}, {"facts", {"b = 60", "c = 40"}}},
       kept({{"equation", "a + 60 + 40 = 180"}, {"facts", {"b = 60", "c = 40"}}})},
      {"the point wins over the points", {{"point", "(1; 1)"}, {"points", {"(1; 2)", "(1; 5)"}}},
       kept({{"point", "(1; 1)"}})},
  };
  for (const Case& c : cases) {
    // Two layers: the outer result fails for a bad practice, the inner optional is empty when none
    // was named. Both are checked before the value is read.
    const app::Result<std::optional<json::Value>> read = practice_of(with_practice(named_practice(c.form)));
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message;
    ASSERT_TRUE(read->has_value()) << c.what;
    EXPECT_EQ(**read, c.kept) << c.what;
  }
}

TEST(PracticeOf, RefusesWithTheMessageOfTheFirstFault) {
  struct Case {
    const char* what;
    json::Value practice;
    std::string_view message;
  };
  // One character too many for an exercise name.
  const std::string seventeen(17, 'e');
  const std::string long_point = "A = (2; " + std::string(32, '1') + ")";
  // 8 characters before the digits, 32 digits and the closing bracket make 41. The check guards
  // the row against an edit that would bring the point back within its limit.
  ASSERT_EQ(long_point.size(), 41u);
  // The first row also has a bad point, yet expects the message about the names: the names are
  // checked before the form. "2x + 2y = 6" is the same line as "x + y = 3" and so has no single
  // solution; two points with x = 1 have no slope; and "x = " with 237 digits is 241 characters,
  // one over. An empty list of facts is refused, though leaving facts out is fine.
  const std::vector<Case> cases = {
      {"an exercise of 17 characters, before the form",
       {{"slip", "moved-keeps-sign"}, {"exercise", seventeen}, {"point", "nonsense"}}, kPracticeNamed},
      {"no slip id", {{"slip", "moved_keeps_sign"}, {"exercise", "e"}}, kPracticeNamed},
      {"no exercise", {{"slip", "moved-keeps-sign"}}, kPracticeNamed},
      {"a non-text exercise", {{"slip", "moved-keeps-sign"}, {"exercise", 5}}, kPracticeNamed},
      {"not an object", json::Value::array(), kPracticeNamed},
      {"a point with an equation", named_practice({{"point", "(1; 2)"}, {"equation", "x = 1"}}), kPracticePoint},
      {"a point of 41 characters", named_practice({{"point", long_point}}), kPracticePoint},
      {"a point that is no point", named_practice({{"point", "2x = 4"}}), kPracticePoint},
      {"a vertical line", named_practice({{"points", {"(1; 2)", "(1; 5)"}}}), kPracticePoints},
      {"one point for a slope", named_practice({{"points", {"(1; 2)"}}}), kPracticePoints},
      {"a system without one solution", named_practice({{"system", {"x + y = 3", "2x + 2y = 6"}}}), kPracticeSystem},
      {"a system with an equation", named_practice({{"system", {"x + y = 3", "x − y = 1"}}, {"equation", "x = 1"}}),
       kPracticeSystem},
      {"a system of three", named_practice({{"system", {"x + y = 3", "x − y = 1", "x = 2"}}}), kPracticeSystem},
      {"a non-text equation", named_practice({{"equation", 7}}), kPracticeEquation},
      {"an equation in three unknowns", named_practice({{"equation", "x + y + z = 3"}}), kPracticeEquation},
      {"an equation over 240 characters", named_practice({{"equation", "x = " + std::string(237, '1')}}),
       kPracticeEquation},
      {"five facts",
       named_practice({{"equation", "a = 1"}, {"facts", {"b = 1", "c = 1", "d = 1", "e = 1", "f = 1"}}}),
       kPracticeFacts},
      {"no facts", named_practice({{"equation", "a = 1"}, {"facts", json::Value::array()}}), kPracticeFacts},
      {"a fact in two unknowns", named_practice({{"equation", "a = 1"}, {"facts", {"b + c = 1"}}}), kPracticeFacts},
  };
  for (const Case& c : cases) {
    const app::Result<std::optional<json::Value>> read = practice_of(with_practice(c.practice));
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error().code, "invalid_request") << c.what;
    EXPECT_EQ(read.error().message, c.message) << c.what;
  }
}

TEST(PracticeOf, NoPracticeWhenTheRequestNamesNone) {
  // A payload without a practice, a practice of null and a command without a payload all succeed
  // with nothing; none of them is an error.
  for (const json::Value& arguments : {json::Value{{"payload", json::Value::object()}},
                                       json::Value{{"payload", {{"practice", nullptr}}}}, json::Value::object()}) {
    const app::Result<std::optional<json::Value>> read = practice_of(arguments);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
  }
}

TEST(LessonOf, KeepsADiscoveryOfANamedThemeAndLesson) {
  const app::Result<std::optional<json::Value>> bare = lesson_of(with_lesson({{"theme", "equations"}, {"part", "discover"}}));
  ASSERT_TRUE(bare.has_value() && bare->has_value());
  EXPECT_EQ(**bare, (json::Value{{"part", "discover"}, {"theme", "equations"}}));

  const app::Result<std::optional<json::Value>> named =
      lesson_of(with_lesson({{"theme", "equations"}, {"lesson", "first-degree-2"}, {"part", "discover"}, {"x", 1}}));
  ASSERT_TRUE(named.has_value() && named->has_value());
  // The unknown key "x" is dropped, so the copy holds only the theme, the lesson and the part.
  EXPECT_EQ(**named, (json::Value{{"lesson", "first-degree-2"}, {"part", "discover"}, {"theme", "equations"}}));

  // A null lesson counts as none named, as it does for a practice.
  const app::Result<std::optional<json::Value>> none = lesson_of(with_lesson(nullptr));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  // Refused in turn: another part, a capital letter in the theme, a theme of 33 characters, a
  // blank in the lesson name, a lesson that is not text, and no theme. They share one message.
  for (const json::Value& lesson : {
           json::Value{{"theme", "equations"}, {"part", "practise"}},
           json::Value{{"theme", "Equations"}, {"part", "discover"}},
           json::Value{{"theme", std::string(33, 'a')}, {"part", "discover"}},
           json::Value{{"theme", "equations"}, {"lesson", "first degree"}, {"part", "discover"}},
           json::Value{{"theme", "equations"}, {"lesson", 3}, {"part", "discover"}},
           json::Value{{"part", "discover"}},
       }) {
    const app::Result<std::optional<json::Value>> read = lesson_of(with_lesson(lesson));
    ASSERT_FALSE(read.has_value()) << lesson.dump();
    EXPECT_EQ(read.error().message, kLessonNamed);
  }
}

TEST(ProblemIn, GivesTheProblemOfEachForm) {
  // An equation is preferred over a point. Two points become the quotient of their slope, but with
  // a number in place of the second point there is nothing to compute. The two equations of a
  // system are joined by the sign for "and", and the names alone carry no problem.
  const std::vector<std::pair<json::Value, std::optional<std::string>>> cases = {
      {{{"equation", "2x + 3 = 7"}, {"point", "(1; 2)"}}, "2x + 3 = 7"},
      {{{"points", {"(1; 2)", "(3; −4)"}}}, "m=((-4)-2)/(3-1)"},
      {{{"points", {"(1; 2)", 3}}}, std::nullopt},
      {{{"point", "A = (2; −3)"}}, "A = (2; −3)"},
      {{{"system", {"x + y = 3", "x − y = 1"}}}, "x + y = 3 \u2227 x − y = 1"},
      {{{"exercise", "e"}, {"slip", "moved-keeps-sign"}}, std::nullopt},
  };
  for (const auto& [practice, problem] : cases) EXPECT_EQ(problem_in(practice), problem) << practice.dump();
}

TEST(SlopeText, WritesTheQuotientOfTheDifferences) {
  // Second point less first, y over x. Negative coordinates go in brackets so that -4 - 2 is
  // written (-4)-2, and the typographic minus of the input becomes a plain hyphen.
  EXPECT_EQ(slope_text("(1; 2)", "(3; −4)"), "m=((-4)-2)/(3-1)");
  EXPECT_EQ(slope_text("A = (−1; 0)", "B = (2; 5)"), "m=(5-0)/(2-(-1))");
  // Equal x coordinates would divide by zero, so there is no text; the same answer is given when
  // one side is not a point.
  EXPECT_EQ(slope_text("(1; 2)", "(1; 5)"), std::nullopt);
  EXPECT_EQ(slope_text("(1; 2)", "x = 3"), std::nullopt);
}

TEST(FactsIn, TakesTheTextsOfTheFacts) {
  // Elements that are not text are skipped. A bare text in place of the list, or no facts at all,
  // gives an empty list and not a failure.
  EXPECT_EQ(facts_in({{"facts", json::Value::array({"b = 60", 2, "c = 40"})}}),
            (std::vector<std::string>{"b = 60", "c = 40"}));
  EXPECT_TRUE(facts_in({{"facts", "b = 60"}}).empty());
  EXPECT_TRUE(facts_in(json::Value::object()).empty());
}

TEST(StatementOf, TestsOnlyAStatementCopiedWhole) {
  // Only the verdict of each mark is set; the other fields keep their defaults.
  auto marks_of = [](std::vector<marker::Verdict> verdicts) {
    std::vector<marker::Mark> marks(verdicts.size());
    for (std::size_t at = 0; at < verdicts.size(); ++at) marks[at].verdict = verdicts[at];
    return marks;
  };
  const notation::Notation& row = notation::Notation::portuguese();
  using V = marker::Verdict;
  EXPECT_EQ(statement_of({"2x + 3 = 7"}, marks_of({V::Given}), row), Statement{true});
  EXPECT_EQ(statement_of({"x + y = 3", "x − y = 1"}, marks_of({V::Given, V::Given}), row), Statement{true});
  // One line with a verdict other than Given means the learner has begun to work, so there is no
  // statement to test. No lines, three lines and a line that cannot be read give none either, even
  // when marked Given.
  EXPECT_EQ(statement_of({"2x + 3 = 7", "x = 2"}, marks_of({V::Given, V::Ok}), row), std::nullopt);
  EXPECT_EQ(statement_of({}, {}, row), std::nullopt);
  EXPECT_EQ(statement_of({"a", "b", "c"}, marks_of({V::Given, V::Given, V::Given}), row), std::nullopt);
  EXPECT_EQ(statement_of({"2x + = 7"}, marks_of({V::Given}), row), std::nullopt);
  EXPECT_EQ(Statement{false}.json_value(), (json::Value{{"solvable", false}}));
}

}  // namespace
}  // namespace lumaro::service::marking
