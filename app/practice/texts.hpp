// The authored practice exercises and lesson texts, in English and Brazilian
// Portuguese.
//
// The table is a JSON file carried inside the program. Each exercise names
// the slip it practises and carries the practice a page sends (a point, two
// points, a system, or an equation with its facts) or, for a problem those
// forms cannot carry such as an inequality, the problem alone; with it come
// the right answer and the task in both languages. Every slip has at least
// one exercise, and `answers` lets the engine check an answer against the
// problem, so the table's own answers are checked by the same means as a
// learner's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::service::marking {

enum class Language : unsigned char { English, Portuguese };

// The key of a language in the table: "en", "pt-BR".
std::string_view language_key(Language language);

struct Wording {
  std::string english;
  std::string portuguese;

  const std::string& in(Language language) const { return language == Language::English ? english : portuguese; }
};

struct PracticeExercise {
  slips::Slip slip = slips::Slip::minus_square;
  std::string name;
  // The request's practice: "slip", "exercise" and the form's keys.
  json::Value practice;
  // The problem when the practice carries none (an inequality).
  std::optional<std::string> problem;
  // The right answer: the solution line in the unknown ("x = 2 ∨ x = −3",
  // "x > 3"), the values of a system or a point ("x = 2 ∧ y = 1"), a slope
  // ("m = 3") or a parabola's vertex ("V = (3; −4)").
  std::string answer;
  Wording task;
};

struct LessonText {
  std::string theme;
  std::optional<std::string> lesson;
  Wording title;
  Wording text;
  // The exercise whose problem the lesson tries.
  const PracticeExercise* exercise = nullptr;
};

// The whole table, read once on first use.
const std::vector<PracticeExercise>& practice_exercises();
const std::vector<LessonText>& lesson_texts();

// The exercises of a slip, in table order.
std::vector<const PracticeExercise*> exercises_of(slips::Slip slip);
// The exercise of a slip with that name, or null.
const PracticeExercise* exercise_named(std::string_view slip, std::string_view name);
// The lesson of a theme and optional lesson name, or null.
const LessonText* lesson_named(std::string_view theme, std::optional<std::string_view> lesson);

// The exercise's problem as the engine reads it: the practice's problem text
// or the exercise's own problem.
std::optional<std::string> problem_of(const PracticeExercise& exercise);

// Whether an answer, written as the table writes its answers, is right for
// the exercise. Equations and inequalities in one unknown compare solution
// sets; systems and points compare values; a slope compares the number; a
// parabola compares its vertex. A text that does not read is no answer.
bool answers(const PracticeExercise& exercise, std::string_view answer);

}  // namespace lumaro::service::marking
