#include "app/practice/texts.hpp"

#include <cstdlib>
#include <cstdio>
#include <map>
#include <variant>

#include "app/practice/practice.hpp"
#include "core/budget/budget.hpp"
#include "core/drawing/equations.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marking {

// The table's bytes, generated at build time from exercises.json.
std::string_view embedded_exercises();

namespace {

namespace lines = algebra::lines;
namespace written = ::lumaro::marking;

std::string text_of(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Wording wording_of(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) return {};
  return Wording{text_of(*found, language_key(Language::English)), text_of(*found, language_key(Language::Portuguese))};
}

// The table is part of the program: a table that does not read is a fault of
// the build, found by the first test that touches it.
[[noreturn]] void broken(std::string_view what) {
  std::fprintf(stderr, "the practice table is broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

struct Table {
  std::vector<PracticeExercise> exercises;
  std::vector<LessonText> lessons;
};

const Table& table() {
  static const Table read = [] {
    Table table;
    const json::Result<json::Value> parsed = json::parse(embedded_exercises(), {.refuse_duplicates = true});
    if (!parsed || !parsed->is_object()) broken("not a JSON object");
    const json::Value exercises = parsed->value("exercises", json::Value::array());
    for (const json::Value& row : exercises) {
      PracticeExercise exercise;
      const std::string slip = text_of(row, "slip");
      const std::optional<slips::Slip> kind = slips::slip_of(slip);
      if (!kind) broken(slip);
      exercise.slip = *kind;
      exercise.name = text_of(row, "exercise");
      exercise.practice = json::Value::object();
      for (const char* key : {"slip", "exercise", "point", "points", "system", "equation", "facts"})
        if (row.contains(key)) exercise.practice[key] = row[key];
      if (row.contains("problem")) exercise.problem = text_of(row, "problem");
      exercise.answer = text_of(row, "answer");
      exercise.task = wording_of(row, "task");
      table.exercises.push_back(std::move(exercise));
    }
    const json::Value lessons = parsed->value("lessons", json::Value::array());
    for (const json::Value& row : lessons) {
      LessonText lesson;
      lesson.theme = text_of(row, "theme");
      if (row.contains("lesson")) lesson.lesson = text_of(row, "lesson");
      lesson.title = wording_of(row, "title");
      lesson.text = wording_of(row, "text");
      table.lessons.push_back(std::move(lesson));
    }
    // Pointers into the exercises are taken once the list stops growing.
    for (std::size_t at = 0; at < lessons.size(); ++at) {
      const std::string slip = text_of(lessons[at], "slip");
      const std::string name = text_of(lessons[at], "exercise");
      for (const PracticeExercise& exercise : table.exercises)
        if (slips::id(exercise.slip) == slip && exercise.name == name) table.lessons[at].exercise = &exercise;
      if (table.lessons[at].exercise == nullptr) broken(name);
    }
    return table;
  }();
  return read;
}

std::optional<scalar::ScalarItem> item_of(std::string_view text) {
  const std::string reading = written::reading::reading_in(text, notation::Notation::portuguese());
  core::Result<scalar::Interpretation> read = scalar::interpret(reading, "s");
  if (!read) return std::nullopt;
  return std::move(read->item);
}

// The one set of values that a system, a point or an answer of values gives.
std::optional<lines::Values> values_of(std::string_view text) {
  const std::optional<scalar::ScalarItem> item = item_of(text);
  if (!item) return std::nullopt;
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<lines::System> solved = lines::system_solution(*item, budget);
  if (!solved) return std::nullopt;
  const auto* one = std::get_if<lines::System::One>(&*solved);
  if (one == nullptr) return std::nullopt;
  return one->values;
}

bool same_sets(std::string_view problem, std::string_view answer) {
  const std::optional<scalar::ScalarItem> first = item_of(problem);
  const std::optional<scalar::ScalarItem> second = item_of(answer);
  if (!first || !second) return false;
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<lines::Compared> compared = lines::sets(*first, *second, budget);
  return compared && std::holds_alternative<lines::Compared::Same>(*compared);
}

bool in_one_unknown(std::string_view text) {
  const std::string reading = written::reading::reading_in(text, notation::Notation::portuguese());
  const core::Result<scalar::Interpretation> read = scalar::interpret(reading, "s");
  return read && read->symbols.size() == 1;
}

}  // namespace

std::string_view language_key(Language language) { return language == Language::English ? "en" : "pt-BR"; }

const std::vector<PracticeExercise>& practice_exercises() { return table().exercises; }
const std::vector<LessonText>& lesson_texts() { return table().lessons; }

std::vector<const PracticeExercise*> exercises_of(slips::Slip slip) {
  std::vector<const PracticeExercise*> found;
  for (const PracticeExercise& exercise : practice_exercises())
    if (exercise.slip == slip) found.push_back(&exercise);
  return found;
}

const PracticeExercise* exercise_named(std::string_view slip, std::string_view name) {
  for (const PracticeExercise& exercise : practice_exercises())
    if (slips::id(exercise.slip) == slip && exercise.name == name) return &exercise;
  return nullptr;
}

const LessonText* lesson_named(std::string_view theme, std::optional<std::string_view> lesson) {
  for (const LessonText& text : lesson_texts())
    if (text.theme == theme && text.lesson == lesson) return &text;
  return nullptr;
}

std::optional<std::string> problem_of(const PracticeExercise& exercise) {
  if (exercise.problem) return exercise.problem;
  return problem_in(exercise.practice);
}

bool answers(const PracticeExercise& exercise, std::string_view answer) {
  const std::optional<std::string> problem = problem_of(exercise);
  if (!problem) return false;
  const json::Value& practice = exercise.practice;
  if (practice.contains("system") || practice.contains("point")) {
    const std::optional<lines::Values> right = values_of(*problem);
    return right && values_of(answer) == right;
  }
  if (exercise.problem || practice.contains("points") || in_one_unknown(*problem)) return same_sets(*problem, answer);
  const std::string reading = written::reading::reading_in(*problem, notation::Notation::portuguese());
  if (const std::optional<drawing::Quadratic> quadratic = drawing::quadratic_of(reading);
      quadratic && !quadratic->a.is_zero()) {
    const std::optional<Vertex> vertex = drawing::vertex_of(*quadratic);
    const std::optional<lines::Values> given = values_of(answer);
    return vertex && given && *given == lines::Values{{"s:x", vertex->x}, {"s:y", vertex->y}};
  }
  if (const std::optional<drawing::Slope> slope = drawing::slope_of_line(reading)) {
    return same_sets("m = (" + slope->m.numerator() + ")/(" + slope->m.denominator() + ")", answer);
  }
  return false;
}

}  // namespace lumaro::service::marking
