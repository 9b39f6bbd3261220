// The authored practice exercises and lesson texts, in English and Brazilian
// Portuguese.
//
// The table is a JSON file carried inside the program, the same file the
// corrector's screens read. Each exercise names the slip it practises, its
// instruction, its statement line and what kind of exercise it is (a point to
// mark, two points, a system, a graph, a vertex, a word problem or a right
// triangle); from these comes the practice a page made for it sends, as the
// screens build it. With it comes the right answer. Every slip has at least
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

namespace lumaro::notation {
struct Notation;
}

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
  // The exercise's id ("P01a").
  std::string name;
  // The instruction, in the words the screens show ("Resolve a equação").
  std::string ask;
  // The statement in school notation ("7-(x-2)=2x", "A(3;1)").
  std::string line;
  // The request's practice: "slip", "exercise" and the form's keys.
  json::Value practice;
  // The statement when the practice carries no problem (an inequality, a
  // calculation).
  std::optional<std::string> problem;
  // The right answer as a learner writes its last line: the solution in the
  // unknown ("x=2 ∨ x=-3", "x>3"), a result ("-7", "x^2+6x+9"), the values of
  // a system ("x=2 ∧ y=1"), a point ("A(2;-3)"), a slope ("m=3") or a
  // parabola's vertex ("V(3;-4)").
  std::string answer;
  // The table's row as written.
  json::Value row;
};

// The practice a page made for an exercise of the table carries, from the
// table's row: the slip and the id, and by kind the point, the two points,
// the system, or the equation with a triangle's facts.
json::Value practice_reference(const json::Value& row);
// The facts of a triangle exercise: its line and the relations of the
// triangle's labelled sides and angle that hold one letter.
std::vector<std::string> triangle_facts(const json::Value& row);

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

// The problem the marker reads a page of a kept practice against: the
// practice's own problem text, else the statement of the table's exercise it
// names (an equation, an inequality, a calculation, an expression to expand
// or factorise), so that a learner who starts working without copying the
// statement is still marked against it. A page whose first line is the
// statement, copied, is marked from that line as from any other start: it
// gets no problem then. None for a practice the table does not know.
std::optional<std::string> practised_problem(const json::Value& practice, std::string_view first_line,
                                             const notation::Notation& notation);

// What the marker reads with the lines of a page of a kept practice: the
// problem they are marked against (`practised_problem`) and the practice's
// facts. A page kept and the live marking of its lines read the same.
struct Practised {
  std::optional<std::string> problem;
  std::vector<std::string> facts;
};
Practised practised(const json::Value& practice, std::string_view first_line, const notation::Notation& notation);

// Whether an answer, written as the table writes its answers, is right for
// the exercise. Equations and inequalities in one unknown compare solution
// sets; systems and points compare values; a slope compares the number; a
// parabola compares its vertex. A text that does not read is no answer.
bool answers(const PracticeExercise& exercise, std::string_view answer);

}  // namespace lumaro::service::marking
