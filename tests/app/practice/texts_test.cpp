#include "app/practice/texts.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/practice/practice.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marking {
namespace {

// Every kind the slip finder knows, so that a new kind without an exercise
// fails here.
TEST(PracticeTable, EverySlipHasExercisesWithAnInstructionAndAStatement) {
  for (std::size_t at = 0; at < slips::kSlipKinds; ++at) {
    const auto slip = static_cast<slips::Slip>(at);
    const std::vector<const PracticeExercise*> exercises = exercises_of(slip);
    // A slip is offered for practice only when it has three exercises.
    ASSERT_GE(exercises.size(), 3U) << slips::id(slip) << " has too few practice exercises to be offered";
    for (const PracticeExercise* exercise : exercises) {
      EXPECT_FALSE(exercise->ask.empty()) << exercise->name;
      EXPECT_FALSE(exercise->line.empty()) << exercise->name;
      EXPECT_FALSE(exercise->answer.empty()) << exercise->name;
    }
  }
}

// A page that names an exercise of the table must pass the checks of a
// practice, and the table's answer must be the right one by the engine.
TEST(PracticeTable, EveryExerciseIsAPracticeWithItsRightAnswer) {
  const std::set<std::string_view> undecided = {"absolute-one-case", "absolute-one-side", "square-not-rooted",
                                                 "solution-lost",     "period-not-divided", "angle-swapped",
                                                 "lcm-as-product",    "lcm-gcd-swapped",    "remainder-dropped",
                                                 "quotient-zero"};
  std::set<std::pair<std::string, std::string>> names;
  for (const PracticeExercise& exercise : practice_exercises()) {
    SCOPED_TRACE(exercise.name);
    EXPECT_TRUE(names.emplace(std::string(slips::id(exercise.slip)), exercise.name).second) << "named twice";
    const json::Value arguments{{"payload", {{"practice", exercise.practice}}}};
    const app::Result<std::optional<json::Value>> kept = practice_of(arguments);
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    ASSERT_TRUE(kept->has_value());
    EXPECT_EQ((**kept)["slip"], slips::id(exercise.slip));
    ASSERT_TRUE(problem_of(exercise).has_value());
    EXPECT_TRUE(exercise.problem || problem_in(**kept).has_value()) << "the practice carries no problem";
    // The engine's comparison of solution sets does not read absolute values,
    // roots left in the answer, families of periodic solutions, divisions with
    // their remainder or the school's mmc and mdc, and a result with a letter
    // in it (an expansion, a factoring) is no value to compare; those answers
    // are checked through the marker in practice_table_test.cpp.
    const bool letters = exercise.line.find_first_of("=<>") == std::string::npos && exercise.line.find('x') != std::string::npos;
    if (!undecided.contains(slips::id(exercise.slip)) && !letters) {
      EXPECT_TRUE(answers(exercise, exercise.answer)) << *problem_of(exercise) << " is not answered by " << exercise.answer;
    }
  }
}

// The answers a learner gives when making the slip the exercise practises.
TEST(PracticeTable, TheSlipsAnswerIsRefused) {
  const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> cases = {
      {{"moved-keeps-sign", "P06a"}, "x=5"},
      {{"root-lost", "P12a"}, "x=5"},
      {{"divided-by-unknown", "P32a"}, "x=3"},
      {{"sign-not-turned", "P45a"}, "x<-3"},
      {{"one-end-lost", "P60a"}, "x<3"},
      {{"excluded-kept", "P61a"}, "x=1 ∨ x=-1"},
      {{"substitution-sign", "P64a"}, "x=5 ∧ y=9"},
      {{"coordinates-swapped", "P66a"}, "A(-3;2)"},
      {{"intercept-on-x", "P69a"}, "A(-4;0)"},
      {{"slope-sign", "P71a"}, "m=2"},
      {{"slope-upside-down", "P70a"}, "m=1/3"},
      {{"vertex-sign", "P72a"}, "V(-3;-4)"},
      {{"decimal-point", "P30a"}, "0,6"},
      {{"fractions-across", "P03a"}, "2/5"},
      {{"angles-to-half-turn", "P82a"}, "β=150°"},
      {{"moved-keeps-sign", "P06a"}, "not an answer ="},
  };
  for (const auto& [names, wrong] : cases) {
    const PracticeExercise* exercise = exercise_named(names.first, names.second);
    ASSERT_NE(exercise, nullptr) << names.second;
    EXPECT_FALSE(answers(*exercise, wrong)) << names.second << ": " << wrong;
  }
}

TEST(PracticeTable, ALineIsAnsweredByWhereItCrossesTheXAxis) {
  PracticeExercise line;
  line.slip = slips::Slip::slope_sign;
  line.name = "line-1";
  line.practice = {{"slip", "slope-sign"}, {"exercise", "line-1"}, {"equation", "y=-3x/2+3"}};
  EXPECT_TRUE(answers(line, "A(2;0)"));
  EXPECT_FALSE(answers(line, "A(-2;0)"));
  EXPECT_FALSE(answers(line, "A(0;3)"));
}

// The problem a page is marked against: the practice's own, else the
// statement of the table's exercise unless the page's first line copies it.
TEST(PracticeTable, APageIsMarkedAgainstTheStatementItDoesNotCopy) {
  const notation::Notation& pt = notation::Notation::portuguese();
  const notation::Notation& en = notation::Notation::of("en");
  const json::Value equation{{"slip", "term-not-multiplied"}, {"exercise", "P15a"}};
  EXPECT_EQ(practised_problem(equation, "3x+2=18", pt), "3(x+2)=18");
  EXPECT_EQ(practised_problem(equation, "", pt), "3(x+2)=18");
  // Copied, with blanks or a times sign of the learner's own.
  EXPECT_EQ(practised_problem(equation, "3(x + 2) = 18", pt), std::nullopt);
  EXPECT_EQ(practised_problem(equation, "3·(x+2)=18", pt), std::nullopt);
  EXPECT_EQ(practised_problem(equation, "3 × (x + 2) = 18", pt), std::nullopt);
  const json::Value calculation{{"slip", "minus-square"}, {"exercise", "P01a"}};
  EXPECT_EQ(practised_problem(calculation, "\u22122^2 + 7", pt), std::nullopt);
  // Copied in the notation of the learner's notebook.
  const json::Value decimals{{"slip", "decimal-point"}, {"exercise", "P30a"}};
  EXPECT_EQ(practised_problem(decimals, "0.3·0.2", en), std::nullopt);
  EXPECT_EQ(practised_problem(decimals, "0.6", en), "0,3·0,2");
  // The row's own names of functions and separators between arguments.
  const json::Value lcm{{"slip", "lcm-as-product"}, {"exercise", "P46a"}};
  EXPECT_EQ(practised_problem(lcm, "lcm(4, 6)", en), std::nullopt);
  EXPECT_EQ(practised_problem(lcm, "mmc(4; 6)", pt), std::nullopt);
  EXPECT_EQ(practised_problem(lcm, "gcd(4, 6)", en), "mmc(4;6)");
  EXPECT_EQ(practised_problem(lcm, "24", en), "mmc(4;6)");
  const json::Value sine{{"slip", "trig-value-swapped"}, {"exercise", "P77b"}};
  EXPECT_EQ(practised_problem(sine, "4 · sin 30° - 1", notation::Notation::of("en-GB")), std::nullopt);
  EXPECT_EQ(practised_problem(sine, "4 · cos 30° - 1", en), "4·sen30°-1");
  // A practice with a problem of its own keeps it, copied or not.
  const PracticeExercise* point = exercise_named("coordinates-swapped", "P66a");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(practised_problem(point->practice, "A(2;-3)", pt), "A(2;-3)");
  // An exercise the table does not know, or no practice, gives none.
  EXPECT_EQ(practised_problem(json::Value{{"slip", "minus-square"}, {"exercise", "minus-sq-1"}}, "4+7", pt),
            std::nullopt);
  EXPECT_EQ(practised_problem(json::Value(nullptr), "4+7", pt), std::nullopt);
}

TEST(LessonTexts, EachIsALessonAPageCanNameWithAnExerciseOfTheTable) {
  ASSERT_FALSE(lesson_texts().empty());
  for (const LessonText& lesson : lesson_texts()) {
    SCOPED_TRACE(lesson.theme);
    json::Value named{{"theme", lesson.theme}, {"part", "discover"}};
    if (lesson.lesson) named["lesson"] = *lesson.lesson;
    const app::Result<std::optional<json::Value>> kept = lesson_of(json::Value{{"payload", {{"lesson", named}}}});
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    EXPECT_EQ(lesson_named(lesson.theme, lesson.lesson), &lesson);
    for (const Language language : {Language::English, Language::Portuguese}) {
      EXPECT_FALSE(lesson.title.in(language).empty());
      EXPECT_FALSE(lesson.text.in(language).empty());
    }
    ASSERT_NE(lesson.exercise, nullptr);
  }
  EXPECT_EQ(lesson_named("equations", std::nullopt), nullptr);
  EXPECT_EQ(lesson_named("no-such-theme", "x"), nullptr);
}

}  // namespace
}  // namespace lumaro::service::marking
