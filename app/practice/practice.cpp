/*
 * Checks the practice and the lesson named in a request and rebuilds each as a fresh JSON object
 * that holds just the checked keys. A checked practice has at most one problem, as a point, two
 * points, a system or an equation, and the later readers turn that back into one line of
 * mathematics. Absent input gives an empty success, while malformed input gives an
 * "invalid_request" error with a fixed message. Texts are measured before they go to the readers
 * and the solver. A separate test looks at copied lines and their marks to tell whether they form
 * a solvable statement.
 */
#include "app/practice/practice.hpp"

#include <cstddef>
#include <variant>

#include "core/budget/budget.hpp"
#include "core/drawing/equations.hpp"
#include "core/interpret/interpret.hpp"
#include "core/json/record.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/points.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::service::marking {
namespace {

namespace lines = algebra::lines;
namespace written = ::lumaro::marking;
using written::reading::point_of_in;
using written::reading::reading_in;

// The first three limits count characters as `characters` does, and kLessonNameBytes counts bytes.
// kAnd is the logical "and" sign with blanks, which makes two equations one statement for the
// interpreter.
constexpr std::size_t kNameCharacters = 16;
constexpr std::size_t kPointCharacters = 40;
constexpr std::size_t kLineCharacters = 240;
constexpr std::size_t kMostFacts = 4;
constexpr std::size_t kLessonNameBytes = 32;
constexpr std::string_view kAnd = " \u2227 ";

std::unexpected<model::AppError> refused(std::string_view message) {
  return std::unexpected(model::AppError("invalid_request", std::string(message)));
}

// Counted in the characters the written-work reader steps through (each
// damaged byte one), as the rest of this file reads a line; on well-formed
// text the same as core::utf8_scalar_count.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += written::character_at(text, at).size) ++count;
  return count;
}

// payload → key, when it is there and not null.
const json::Value* named(const json::Value& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto payload = arguments.find("payload");
  if (payload == arguments.end() || !payload->is_object()) return nullptr;
  const auto found = payload->find(key);
  if (found == payload->end() || found->is_null()) return nullptr;
  return &*found;
}

// Null counts as missing, so a request with "point": null goes on to the next kind of practice.
// The callers check first that the value is an object.
const json::Value* present(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// A missing or non-text value reads as the empty text.
std::string text_at(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Elements that aren't text are passed over and the rest keep their order. A value that isn't an
// array gives an empty list, which fails the count checks in `practice_named`.
std::vector<std::string> texts_of(const json::Value& array) {
  std::vector<std::string> texts;
  if (array.is_array())
    for (const json::Value& element : array)
      if (element.is_string()) texts.push_back(element.get<std::string>());
  return texts;
}

// The length is tested first, so an overlong text doesn't reach the point reader.
bool is_point(std::string_view text) {
  return characters(text) <= kPointCharacters && point_of_in(text, notation::Notation::portuguese()).has_value();
}

// One equation in one unknown.
bool one_unknown(std::string_view reading) {
  const core::Result<scalar::Interpretation> read = scalar::interpret(reading, "s");
  if (!read || read->symbols.size() != 1) return false;
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&read->item);
  // An inequality such as x<3 has one symbol too, but its operator isn't "eq".
  return relation != nullptr && relation->operator_ == "eq";
}

// Reads both equations as one joined statement and asks the solver for its solution set. x+y=3
// with x-y=1 has the one solution (2;1) and passes; x+y=3 with 2x+2y=6 has endlessly many and
// fails. Text that can't be read and a solver that gives up also count as false.
bool one_solution(std::string_view first, std::string_view second) {
  const notation::Notation& row = notation::Notation::portuguese();
  const std::string joined = reading_in(first, row) + std::string(kAnd) + reading_in(second, row);
  const core::Result<scalar::Interpretation> read = scalar::interpret(joined, "s");
  if (!read) return false;
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<lines::System> solved = lines::system_solution(read->item, budget);
  return solved && std::holds_alternative<lines::System::One>(*solved);
}

// Tries the cheapest shape first: an equation in one unknown, then a line with a slope, then a
// quadratic. The last two let in equations in two unknowns, for exercises about graphs. A
// quadratic whose `a` is zero is turned away.
bool accepted_equation(std::string_view text) {
  if (characters(text) > kLineCharacters) return false;
  const std::string reading = reading_in(text, notation::Notation::portuguese());
  if (one_unknown(reading)) return true;
  if (drawing::slope_of_line(reading)) return true;
  const std::optional<drawing::Quadratic> quadratic = drawing::quadratic_of(reading);
  return quadratic && !quadratic->a.is_zero();
}

// Makes a coordinate fit to stand in a subtraction: the minus sign U+2212 becomes "-", and a
// leading minus brings brackets. So "−3" becomes "(-3)", and slope_text writes 2-(-3) rather than
// 2--3.
std::string coordinate(std::string text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size();) {
    const written::Character c = written::character_at(text, at);
    if (c.code == U'\u2212') plain += '-';
    else plain.append(text, at, c.size);
    at += c.size;
  }
  return plain.starts_with('-') ? "(" + plain + ")" : plain;
}

}  // namespace

json::Value Statement::json_value() const { return json::to_value(*this); }

const json::Record& Statement::json_record() {
  static const json::Field fields[] = {json::field<&Statement::solvable>("solvable")};
  static const json::Record record{"Statement", fields};
  return record;
}

// Three outcomes to tell apart: an error for a bad practice, an empty value for none, and the kept
// object.
app::Result<std::optional<json::Value>> practice_of(const json::Value& arguments) {
  const json::Value* practice = named(arguments, "practice");
  if (practice == nullptr) return std::nullopt;
  return practice_named(*practice);
}

app::Result<std::optional<json::Value>> practice_named(const json::Value& named_practice) {
  if (named_practice.is_null()) return std::nullopt;
  const json::Value* practice = &named_practice;
  if (!practice->is_object()) return refused(kPracticeNamed);
  const std::string slip = text_at(*practice, "slip");
  const std::string exercise = text_at(*practice, "exercise");
  // The slip must be a known one, but the exercise name is checked for length alone and not looked
  // up in the table. An unknown name shows later, when `practised_problem` finds no exercise for
  // it.
  if (!slips::slip_of(slip) || exercise.empty() || characters(exercise) > kNameCharacters)
    return refused(kPracticeNamed);

  // Copying checked values into a new object keeps any further keys of the request out of the
  // stored record.
  json::Value kept = json::Value::object();
  kept["slip"] = slip;
  kept["exercise"] = exercise;

  // From here the first key present decides the kind, in the order point, points, system,
  // equation, and each branch returns. That is why a kept practice holds one problem at most.
  if (const json::Value* point = present(*practice, "point")) {
    if (!point->is_string() || !is_point(point->get<std::string>()) || present(*practice, "equation") != nullptr ||
        present(*practice, "system") != nullptr)
      return refused(kPracticePoint);
    kept["point"] = *point;
    return kept;
  }
  if (const json::Value* points = present(*practice, "points")) {
    const std::vector<std::string> texts = texts_of(*points);
    // slope_text gives none for two points with the same x, so a vertical line is refused here and
    // `problem_in` can later build the slope from the kept texts.
    if (texts.size() != 2 || !is_point(texts[0]) || !is_point(texts[1]) || !slope_text(texts[0], texts[1]))
      return refused(kPracticePoints);
    kept["points"] = texts;
    return kept;
  }
  if (const json::Value* system = present(*practice, "system")) {
    const std::vector<std::string> texts = texts_of(*system);
    if (texts.size() != 2 || present(*practice, "equation") != nullptr ||
        characters(texts[0]) > kLineCharacters || characters(texts[1]) > kLineCharacters ||
        !one_solution(texts[0], texts[1]))
      return refused(kPracticeSystem);
    kept["system"] = texts;
    return kept;
  }
  if (const json::Value* equation = present(*practice, "equation")) {
    const std::string text = equation->is_string() ? equation->get<std::string>() : std::string();
    if (!accepted_equation(text)) return refused(kPracticeEquation);
    kept["equation"] = text;
    const json::Value* facts = present(*practice, "facts");
    // Facts are optional beside an equation, but once named there must be one to kMostFacts of
    // them, and one bad fact refuses the whole practice.
    if (facts == nullptr) return kept;
    if (!facts->is_array()) return refused(kPracticeFacts);
    const std::vector<std::string> texts = texts_of(*facts);
    if (texts.empty() || texts.size() > kMostFacts) return refused(kPracticeFacts);
    for (const std::string& fact : texts)
      if (characters(fact) > kLineCharacters || !one_unknown(reading_in(fact, notation::Notation::portuguese())))
        return refused(kPracticeFacts);
    kept["facts"] = texts;
    return kept;
  }
  // With just a slip and an exercise the record is still valid; the problem text then comes from
  // the exercise table.
  return kept;
}

bool is_lesson_name(std::string_view text) {
  // Counting bytes is enough, since each character the loop lets through is a single byte.
  if (text.empty() || text.size() > kLessonNameBytes) return false;
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

app::Result<std::optional<json::Value>> lesson_of(const json::Value& arguments) {
  const json::Value* lesson = named(arguments, "lesson");
  if (lesson == nullptr) return std::nullopt;
  if (!lesson->is_object()) return refused(kLessonNamed);
  const std::string theme = text_at(*lesson, "theme");
  if (!is_lesson_name(theme)) return refused(kLessonNamed);
  json::Value kept = json::Value::object();
  kept["theme"] = theme;
  // A theme may stand without a lesson; a lesson that is present must be a well-formed name.
  if (const json::Value* name = present(*lesson, "lesson")) {
    if (!name->is_string() || !is_lesson_name(name->get<std::string>())) return refused(kLessonNamed);
    kept["lesson"] = *name;
  }
  // "part" is required and has one accepted value, so a missing part is refused like a wrong one.
  if (text_at(*lesson, "part") != "discover") return refused(kLessonNamed);
  kept["part"] = "discover";
  return kept;
}

// The order of the tests differs from that in `practice_named`, which doesn't matter for a kept
// practice because it holds one of these keys at most. A practice with slip and exercise alone
// gives none, and callers take that as the sign to look in the table.
std::optional<std::string> problem_in(const json::Value& practice) {
  if (!practice.is_object()) return std::nullopt;
  const auto equation = practice.find("equation");
  if (equation != practice.end() && equation->is_string()) return equation->get<std::string>();
  const auto points = practice.find("points");
  if (points != practice.end() && points->is_array() && points->size() == 2) {
    if (!(*points)[0].is_string() || !(*points)[1].is_string()) return std::nullopt;
    return slope_text((*points)[0].get<std::string>(), (*points)[1].get<std::string>());
  }
  const auto point = practice.find("point");
  if (point != practice.end() && point->is_string()) return point->get<std::string>();
  const auto system = practice.find("system");
  if (system != practice.end() && system->is_array() && system->size() == 2 && (*system)[0].is_string() &&
      (*system)[1].is_string())
    return (*system)[0].get<std::string>() + std::string(kAnd) + (*system)[1].get<std::string>();
  return std::nullopt;
}

// The points (1;2) and (3;-4) give "m=((-4)-2)/(3-1)". Equal x would put zero under the fraction,
// so they give none.
std::optional<std::string> slope_text(std::string_view first, std::string_view second) {
  const notation::Notation& row = notation::Notation::portuguese();
  const std::optional<written::reading::Point> one = point_of_in(first, row);
  const std::optional<written::reading::Point> two = point_of_in(second, row);
  if (!one || !two || one->x == two->x) return std::nullopt;
  return "m=(" + coordinate(two->y) + "-" + coordinate(one->y) + ")/(" + coordinate(two->x) + "-" +
         coordinate(one->x) + ")";
}

std::vector<std::string> facts_in(const json::Value& practice) {
  if (!practice.is_object()) return {};
  const auto facts = practice.find("facts");
  return facts == practice.end() ? std::vector<std::string>{} : texts_of(*facts);
}

std::optional<Statement> statement_of(const std::vector<std::string>& texts,
                                      const std::vector<marker::Mark>& marks, const notation::Notation& notation) {
  // Without this test an exercise with no marks would pass the loop below as if each line were
  // given.
  if (marks.empty()) return std::nullopt;
  for (const marker::Mark& mark : marks)
    if (mark.verdict != marker::Verdict::Given) return std::nullopt;
  std::string text;
  if (texts.size() == 1) text = reading_in(texts[0], notation);
  else if (texts.size() == 2) text = reading_in(texts[0], notation) + std::string(kAnd) + reading_in(texts[1], notation);
  else return std::nullopt;
  const core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
  if (!read) return std::nullopt;
  const bool solvable = lines::solvable(read->item);
  // The two sizes answer differently. One line gives true or false. Two lines give true when they
  // read as a joined statement that can be solved, and otherwise none, so a pair isn't reported as
  // unsolvable.
  if (texts.size() == 1) return Statement{solvable};
  if (std::holds_alternative<scalar::ScalarItem::Joined>(read->item) && solvable) return Statement{true};
  return std::nullopt;
}

}  // namespace lumaro::service::marking
