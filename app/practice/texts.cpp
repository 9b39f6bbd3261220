/*
 * Holds the built-in exercises and lessons and judges answers to them. The embedded JSON is parsed
 * once, on first use, into a static table; lookups hand out pointers into it, which stay good for
 * the rest of the run. Rows become practice references of the same shape as a kept practice, so
 * one reader gets the problem out of both. Answers are compared by solving and not by spelling,
 * while the test for a copied first line compares spellings brought to one form.
 */
#include "app/practice/texts.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <variant>

#include "app/foundation/typed.hpp"
#include "app/practice/practice.hpp"
#include "core/budget/budget.hpp"
#include "core/drawing/equations.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/points.hpp"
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

// A missing wording gives two empty texts, and a wording in one language leaves the other empty.
Wording wording_of(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) return {};
  return Wording{text_of(*found, language_key(Language::English)), text_of(*found, language_key(Language::Portuguese))};
}

// The table is part of the program: a table that does not read is a fault of
// the build, found by the first test that touches it.
[[noreturn]] void broken(std::string_view what) {
  // The precision argument is needed because a string_view need not end in a null byte.
  std::fprintf(stderr, "the practice table is broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// Each lesson points at an element of `exercises`, so that list must not grow, shrink or be copied
// away from its lessons once the pointers are set.
struct Table {
  std::vector<PracticeExercise> exercises;
  std::vector<LessonText> lessons;
};

// The static is initialised under the language's guard, so threads that arrive together wait for
// one build. A repeated key, an unknown slip, an exercise without id or line, or a lesson without
// its exercise ends the program; a missing "exercises" or "lessons" list counts as empty.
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
      exercise.name = text_of(row, "id");
      exercise.ask = text_of(row, "ask");
      exercise.line = text_of(row, "line");
      if (exercise.name.empty() || exercise.line.empty()) broken(slip);
      exercise.practice = practice_reference(row);
      // `problem` is filled just when the practice can't tell the problem itself. A row with no
      // more than slip, id and line gets its line here; a row with "points" leaves it unset, and
      // `problem_of` builds the slope text.
      if (!problem_in(exercise.practice)) exercise.problem = exercise.line;
      exercise.answer = text_of(row, "answer");
      exercise.row = row;
      table.exercises.push_back(std::move(exercise));
    }
    const json::Value lessons = parsed->value("lessons", json::Value::array());
    for (const json::Value& row : lessons) {
      LessonText lesson;
      lesson.theme = text_of(row, "theme");
      // An absent key leaves the optional empty, which differs from an empty text: `lesson_named`
      // finds such a row when it is asked for a theme without a lesson.
      if (row.contains("lesson")) lesson.lesson = text_of(row, "lesson");
      lesson.title = wording_of(row, "title");
      lesson.text = wording_of(row, "text");
      table.lessons.push_back(std::move(lesson));
    }
    // Pointers into the exercises are taken once the list stops growing.
    for (std::size_t at = 0; at < lessons.size(); ++at) {
      // Both lists have one entry per row in the same order, so one index serves the JSON and the
      // table.
      const std::string slip = text_of(lessons[at], "slip");
      const std::string name = text_of(lessons[at], "exercise");
      for (const PracticeExercise& exercise : table.exercises)
        if (slips::id(exercise.slip) == slip && exercise.name == name) table.lessons[at].exercise = &exercise;
      if (table.lessons[at].exercise == nullptr) broken(name);
    }
    // Returning the local moves it or builds it in place. Either way the exercise vector keeps its
    // buffer and the lesson pointers stay valid.
    return table;
  }();
  return read;
}

// Texts of the table and answers are both read under the Portuguese row; none means the text
// couldn't be interpreted.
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
  // Anything but exactly one solution ends as none: no solution, many solutions, or a solver that
  // fails within its budget.
  const core::Result<lines::System> solved = lines::system_solution(*item, budget);
  if (!solved) return std::nullopt;
  const auto* one = std::get_if<lines::System::One>(&*solved);
  if (one == nullptr) return std::nullopt;
  return one->values;
}

// Compares solution sets, so "2x=6" and "x=3" are the same. A text that can't be read, or a
// comparison the solver can't finish, counts as different.
bool same_sets(std::string_view problem, std::string_view answer) {
  const std::optional<scalar::ScalarItem> first = item_of(problem);
  const std::optional<scalar::ScalarItem> second = item_of(answer);
  if (!first || !second) return false;
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<lines::Compared> compared = lines::sets(*first, *second, budget);
  return compared && std::holds_alternative<lines::Compared::Same>(*compared);
}

// Must stay a sign the interpreter reads as "and", like the separator `problem_in` puts between
// the equations of a system.
constexpr std::string_view kBoth = " \u2227 ";
// The unknown a calculation's value is given to: no exercise writes it.
constexpr std::string_view kValue = "w";

// The values "x" and "y" of a written point ("A(2;-3)").
std::optional<lines::Values> point_values(std::string_view text) {
  const std::optional<written::reading::Point> point =
      written::reading::point_of_in(text, notation::Notation::portuguese());
  if (!point) return std::nullopt;
  // "A(2;-3)" becomes "x=2 ∧ y=-3" and goes through the solver, so two points are compared by
  // value and the label is dropped.
  return values_of("x=" + point->x + std::string(kBoth) + "y=" + point->y);
}

// Whether the text is an equation or an inequality rather than a value.
bool is_relation(std::string_view text) {
  // Text that can't be read gives false as well, and `answers` then treats it as a calculation,
  // where the next reading turns it down.
  const std::optional<scalar::ScalarItem> item = item_of(text);
  return item && !std::holds_alternative<scalar::ScalarItem::Expression>(*item);
}

bool in_one_unknown(std::string_view text) {
  const std::string reading = written::reading::reading_in(text, notation::Notation::portuguese());
  const core::Result<scalar::Interpretation> read = scalar::interpret(reading, "s");
  return read && read->symbols.size() == 1;
}

// A label made of letters only ("x", "α") stands for what is asked; a number
// or an angle in degrees ("10", "30°") is given.
bool is_letter(const json::Value* label) {
  // A missing label counts as no letter, which lets `triangle_facts` pass null labels to its
  // count.
  if (label == nullptr || !label->is_string()) return false;
  const std::string& text = label->get_ref<const std::string&>();
  if (text.empty()) return false;
  // Steps by whole characters, so a Greek letter of two bytes is tested once by its code.
  for (std::size_t at = 0; at < text.size();) {
    const written::Character c = written::character_at(text, at);
    if (!written::is_alphabetic(c.code)) return false;
    at += c.size;
  }
  return true;
}

const json::Value* label_at(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() || !found->is_string() ? nullptr : &*found;
}

// The key must hold the boolean true; a text or a number under it counts as unset.
bool flag(const json::Value& row, std::string_view key) {
  const auto found = row.find(key);
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

// A line as written in a row, spelled alike in every row: read wholly under
// its row (decimal commas, a call's semicolons), each function's name as the
// Portuguese row writes it, without blanks or times signs and with every
// minus sign written "-".
std::string spelled_alike(std::string_view line, const notation::Notation& row) {
  const std::string text = foundation::typed_reading(written::reading::reading_in(line, row), row);
  const notation::Functions& names = notation::Notation::portuguese().functions;
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const written::Character c = written::character_at(text, at);
    // std::isalpha is defined just for values an unsigned char can hold, so the code is tested
    // first. Letters outside ASCII go to the plain copy below.
    if (c.code < 0x80 && std::isalpha(static_cast<unsigned char>(c.code)) != 0) {
      std::size_t end = at;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) != 0) ++end;
      const std::string_view word = std::string_view(text).substr(at, end - at);
      const std::optional<notation::FunctionKind> kind = notation::Notation::function_named(word);
      // The whole run of letters is looked up as one word; a run that names no function, such as
      // an unknown, is kept as written.
      kept += kind ? std::string_view(names.name(*kind)) : word;
      at = end;
      continue;
    }
    if (c.code == U'\u2212') kept += '-';
    else if (c.code != U' ' && c.code != U'\u00b7' && c.code != U'\u00d7' && c.code != U'*') kept.append(text, at, c.size);
    at += c.size;
  }
  return kept;
}

// Whether a learner's line, in the notebook's notation, is the statement,
// written in the Portuguese row, copied.
bool copied(std::string_view line, const notation::Notation& notation, std::string_view statement) {
  // A blank first line isn't a copy, so the statement is still supplied for it.
  if (written::trim(line).empty()) return false;
  return spelled_alike(line, notation) == spelled_alike(statement, notation::Notation::portuguese());
}

}  // namespace

// Collects the equations that may be used in a triangle exercise: the row's own line first, then
// the sine, cosine and tangent relations, then the theorem of Pythagoras. Repeats are dropped by
// spelling and the first one stays. A row without a triangle gives its line alone.
std::vector<std::string> triangle_facts(const json::Value& row) {
  // Equals the limit in `practice_named`; a longer list would make a page that names this exercise
  // be refused.
  constexpr std::size_t kMostFacts = 4;
  std::vector<std::string> facts{text_of(row, "line")};
  const auto triangle = row.find("triangle");
  if (triangle == row.end() || !triangle->is_object()) return facts;
  // The side labels below are pointers into this copy, so it must live as long as they are used.
  const json::Value sides = triangle->value("sides", json::Value::object());
  const json::Value* angle = label_at(*triangle, "angle");
  const json::Value* long_side = label_at(sides, "long");
  const json::Value* up = label_at(sides, "up");
  const json::Value* across = label_at(sides, "across");
  const auto text = [](const json::Value* label) { return label->get<std::string>(); };
  const auto letters = [](std::initializer_list<const json::Value*> labels) {
    return std::ranges::count_if(labels, [](const json::Value* label) { return is_letter(label); });
  };
  // A relation is a fact only when it has exactly one thing to find.
  if (angle != nullptr && letters({angle, long_side, up, across}) == 1) {
    // With angle "30°", up "x" and long "10" one label is a letter, and the fact is "sen30°=x/10".
    // With both α and x unknown the count is 2 and no ratio is added.
    if (up != nullptr && long_side != nullptr) facts.push_back("sen" + text(angle) + "=" + text(up) + "/" + text(long_side));
    if (across != nullptr && long_side != nullptr)
      facts.push_back("cos" + text(angle) + "=" + text(across) + "/" + text(long_side));
    if (up != nullptr && across != nullptr) facts.push_back("tg" + text(angle) + "=" + text(up) + "/" + text(across));
  }
  // Tested apart from the angle, because the sides alone can settle it: long "x", up "3" and
  // across "4" give "x^2=4^2+3^2" even when the angle is unknown too.
  if (long_side != nullptr && up != nullptr && across != nullptr && letters({long_side, up, across}) == 1)
    facts.push_back(text(long_side) + "^2=" + text(across) + "^2+" + text(up) + "^2");
  std::vector<std::string> kept;
  for (std::string& fact : facts)
    if (std::ranges::find(kept, fact) == kept.end()) kept.push_back(std::move(fact));
  // The row's line stands first, so the cut can't remove it.
  if (kept.size() > kMostFacts) kept.resize(kMostFacts);
  return kept;
}

// Builds the record a page sends to name this exercise, with one kind of problem at most. The
// branches go by precedence: a row with both "triangle" and "words" becomes an equation with
// facts. A row that fits no branch gets slip and exercise alone, and `table` then keeps its line
// as the problem.
json::Value practice_reference(const json::Value& row) {
  json::Value reference{{"slip", text_of(row, "slip")}, {"exercise", text_of(row, "id")}};
  const std::string line = text_of(row, "line");
  if (flag(row, "point")) {
    reference["point"] = line;
  } else if (row.contains("points")) {
    reference["points"] = row["points"];
  } else if (row.contains("triangle")) {
    reference["equation"] = line;
    reference["facts"] = triangle_facts(row);
  } else if (row.contains("system")) {
    reference["system"] = row["system"];
  } else if (flag(row, "graph") || flag(row, "vertex") || row.contains("words")) {
    reference["equation"] = line;
  }
  return reference;
}

// These are the keys under which the table stores each wording, so they must match the JSON.
std::string_view language_key(Language language) { return language == Language::English ? "en" : "pt-BR"; }

const std::vector<PracticeExercise>& practice_exercises() { return table().exercises; }
const std::vector<LessonText>& lesson_texts() { return table().lessons; }

std::vector<const PracticeExercise*> exercises_of(slips::Slip slip) {
  std::vector<const PracticeExercise*> found;
  for (const PracticeExercise& exercise : practice_exercises())
    if (exercise.slip == slip) found.push_back(&exercise);
  return found;
}

// Compares slip and name together, so two slips may use the same exercise name. The caller must
// handle null for an unknown pair.
const PracticeExercise* exercise_named(std::string_view slip, std::string_view name) {
  for (const PracticeExercise& exercise : practice_exercises())
    if (slips::id(exercise.slip) == slip && exercise.name == name) return &exercise;
  return nullptr;
}

// Comparing optionals makes "no lesson" equal to "no lesson" and to nothing else.
const LessonText* lesson_named(std::string_view theme, std::optional<std::string_view> lesson) {
  for (const LessonText& text : lesson_texts())
    if (text.theme == theme && text.lesson == lesson) return &text;
  return nullptr;
}

std::optional<std::string> problem_of(const PracticeExercise& exercise) {
  if (exercise.problem) return exercise.problem;
  return problem_in(exercise.practice);
}

// A problem carried by the practice wins and is returned whatever the first line says. Otherwise
// the exercise is looked up and its statement returned, unless the learner already copied it as
// the first line; then the lines begin with it and none is given.
std::optional<std::string> practised_problem(const json::Value& practice, std::string_view first_line,
                                             const notation::Notation& notation) {
  if (std::optional<std::string> own = problem_in(practice)) return own;
  if (!practice.is_object()) return std::nullopt;
  const PracticeExercise* exercise = exercise_named(text_of(practice, "slip"), text_of(practice, "exercise"));
  if (exercise == nullptr) return std::nullopt;
  const std::optional<std::string> statement = problem_of(*exercise);
  if (!statement || copied(first_line, notation, *statement)) return std::nullopt;
  return statement;
}

Practised practised(const json::Value& practice, std::string_view first_line, const notation::Notation& notation) {
  return Practised{practised_problem(practice, first_line, notation), facts_in(practice)};
}

// Chooses the test by the kind of problem: values for a system or a point, solution sets for a
// slope or an equation in one unknown, the value for a calculation, and a point for a curve or a
// line. An answer that can't be read is wrong, not an error.
bool answers(const PracticeExercise& exercise, std::string_view answer) {
  const std::optional<std::string> problem = problem_of(exercise);
  if (!problem) return false;
  const json::Value& practice = exercise.practice;
  if (practice.contains("system")) {
    const std::optional<lines::Values> right = values_of(*problem);
    // `right` is tested first because two empty optionals compare equal, which would accept an
    // unreadable answer to an unsolved problem.
    return right && values_of(answer) == right;
  }
  if (practice.contains("point")) {
    const std::optional<lines::Values> right = point_values(*problem);
    return right && point_values(answer) == right;
  }
  if (practice.contains("points") || is_relation(*problem)) {
    // A relation in several unknowns has no single set to compare an answer with, so it falls
    // through to the quadratic and the line below.
    if (practice.contains("points") || in_one_unknown(*problem)) return same_sets(*problem, answer);
  } else {
    // A calculation: its value against the answer's, through an unknown
    // that neither names.
    if (!in_one_unknown(std::string(kValue) + "=" + *problem)) return false;
    // The problem "1/2+1/4" and the answer "3/4" are compared as "w=1/2+1/4" and "w=3/4". The test
    // before has made sure that the problem brings no unknown of its own.
    return same_sets(std::string(kValue) + "=" + *problem, std::string(kValue) + "=" + std::string(answer));
  }
  const std::string reading = written::reading::reading_in(*problem, notation::Notation::portuguese());
  // A quadratic whose `a` is zero is passed over here, so the equation can still be taken as a
  // straight line.
  if (const std::optional<drawing::Quadratic> quadratic = drawing::quadratic_of(reading);
      quadratic && !quadratic->a.is_zero()) {
    const std::optional<Vertex> vertex = drawing::vertex_of(*quadratic);
    const std::optional<lines::Values> given = point_values(answer);
    // The keys are spelled with the "s:" prefix to match the names in the answer's values, which
    // come from text interpreted under "s".
    return vertex && given && *given == lines::Values{{"s:x", vertex->x}, {"s:y", vertex->y}};
  }
  // A straight line is answered by where it crosses the x axis.
  if (drawing::slope_of_line(reading)) {
    // For "y=2x-4" the system with y=0 gives x=2 and y=0, so the answer is the point (2;0) and not
    // the bare number. A line parallel to the axis has no single crossing, and no answer is
    // accepted.
    const std::optional<lines::Values> crossing = values_of(*problem + std::string(kBoth) + "y=0");
    return crossing && point_values(answer) == crossing;
  }
  return false;
}

}  // namespace lumaro::service::marking
