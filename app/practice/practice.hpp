// The practice and the lesson a page names, and what a marking reads of them.
//
// A request may say which slip and exercise its page practises and which
// lesson's problem it tries. `practice_of` and `lesson_of` check what it says
// and keep it as the JSON records a page marking carries; `problem_in` and
// `facts_in` give the marker the problem text and the facts of a kept
// practice. `statement_of` tells whether the lines a learner only copied form
// an equation line the line solver can solve.
//
// Written mathematics in a practice is read under the Portuguese row whatever
// the notebook's notation, because the practices are authored in it; the
// statement a learner copied is read in the notebook's own notation. Nothing
// here keeps state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/records.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::service::marking {

// The result of the statement test: whether the statement the learner copied
// is an equation line the line solver can solve. An exercise that was not
// tested has none (a kept exercise leaves the key out), which is not the same
// as unsolvable.
struct Statement {
  bool solvable = false;

  bool operator==(const Statement&) const = default;
  json::Value json_value() const;
  static const json::Record& json_record();
};

inline constexpr std::string_view kPracticeNamed = "Name the slip and the exercise the page practises.";
inline constexpr std::string_view kPracticePoint = "A practice of a point names one point.";
inline constexpr std::string_view kPracticePoints = "A practice of a slope names the two points of its line.";
inline constexpr std::string_view kPracticeSystem =
    "A system names two equations of the first degree in two unknowns, with one solution.";
inline constexpr std::string_view kPracticeEquation = "A problem in words names one equation in one unknown.";
inline constexpr std::string_view kPracticeFacts = "A triangle names one to four facts, each one equation in one unknown.";
inline constexpr std::string_view kLessonNamed = "Name the theme, and the lesson, whose problem the page tries.";

// The kept practice of payload → "practice" of the command arguments; none
// when it is missing or null.
app::Result<std::optional<json::Value>> practice_of(const json::Value& arguments);
// The same of a practice named on its own (null: none).
app::Result<std::optional<json::Value>> practice_named(const json::Value& practice);
// The kept lesson of payload → "lesson"; none when it is missing or null.
app::Result<std::optional<json::Value>> lesson_of(const json::Value& arguments);

// The problem text of a kept practice.
std::optional<std::string> problem_in(const json::Value& practice);
// "m=(y₂-y₁)/(x₂-x₁)" of two written points; none unless both are points
// and their x differ.
std::optional<std::string> slope_text(std::string_view first, std::string_view second);
// The fact texts of a kept practice.
std::vector<std::string> facts_in(const json::Value& practice);

// Whether the copied statement of an exercise is a line the solver can solve;
// none unless every line was taken as given and there are one or two.
std::optional<Statement> statement_of(const std::vector<std::string>& texts,
                                      const std::vector<marker::Mark>& marks, const notation::Notation& notation);

// Whether a text names a theme or a lesson: 1 to 32 of a-z, 0-9 and "-".
bool is_lesson_name(std::string_view text);

}  // namespace lumaro::service::marking
