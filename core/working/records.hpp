// The records of book mode: the line model every book operation passes around,
// the moves (intents) between lines, the refusals, and the records the
// book-work command answers with.
//
// Book mode never reports an error: an operation that cannot work an equation
// answers one of the five refusals. The answer records are written as JSON
// values whose objects are sorted maps; an absent optional leaves no key,
// except a step's "authors", which is written as null. Four keys are
// snake_case ("by_latex", "value_latex", "left_is", "right_is").
//
// The book's line of a full working is `book::Step`; it lives in its own
// namespace so that it is never confused with a notebook's working step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::working::book {

using scalar::Expr;

// One line of a worked equation: the addends of each member in written order.
struct Line {
  std::vector<Expr> left;
  std::vector<Expr> right;
  friend bool operator==(const Line&, const Line&) = default;
};

// The fourteen book moves; the numbers are fixed (recipes try them in order).
enum class Kind : std::uint8_t {
  ClearDenominators = 0,
  Distribute = 1,
  ExpandBrackets = 2,
  CancelOnBoth = 3,
  UnknownsLeft = 4,
  NumbersRight = 5,
  TransposeBoth = 6,
  TransposeMirror = 7,
  SwapAndSigns = 8,
  CollectLike = 9,
  CollectAndSigns = 10,
  ChangeSigns = 11,
  DivideByCoefficient = 12,
  SwapMembers = 13,
};

// How UnknownsLeft and NumbersRight move their terms; any payload above 2
// acts as Balanced.
enum Way : std::uint8_t { Transposed = 0, Collected = 1, Balanced = 2 };

struct Intent {
  Kind kind = Kind::ClearDenominators;
  std::uint8_t payload = 0;
  friend bool operator==(const Intent&, const Intent&) = default;
};

// A number literal of an equation text, by byte offsets.
struct NumberLiteral {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  friend bool operator==(const NumberLiteral&, const NumberLiteral&) = default;
};

enum class Refused : std::uint8_t { Unread, NoRecipe, NoSingleSolution, NoneFound, NoNumber };
// "unread", "no-recipe", "no-single-solution", "none-found", "no-number".
std::string_view refused_text(Refused refused);

template <class T>
using Answer = std::expected<T, Refused>;

// How a line follows from the line before it.
struct Move {
  std::string does;
  std::vector<std::uint8_t> axioms;
  std::optional<std::string> by;
  std::optional<std::string> by_latex;
  friend bool operator==(const Move&, const Move&) = default;
};

// What happened to one member in a learner's step.
struct Change {
  std::string does;
  std::optional<std::string> by;
  std::optional<std::string> by_latex;
  std::optional<std::string> gone;
  friend bool operator==(const Change&, const Change&) = default;
};

struct Broken {
  Change left;
  Change right;
  std::uint8_t axiom = 0;
  friend bool operator==(const Broken&, const Broken&) = default;
};

struct Shown {
  std::string text;
  std::string latex;
  std::optional<Move> moved;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// One line of the book's full working; `authors` is the given line it
// reproduces, none for a line the book adds.
struct Step {
  std::string text;
  std::string latex;
  std::optional<Move> moved;
  std::optional<std::size_t> authors;
  friend bool operator==(const Step&, const Step&) = default;
};

struct Check {
  std::string value;
  std::string value_latex;
  std::string left;
  std::string left_is;
  std::string right;
  std::string right_is;
  bool holds = false;
  friend bool operator==(const Check&, const Check&) = default;
};

struct Worked {
  std::vector<Shown> lines;
  std::optional<Check> check;
  friend bool operator==(const Worked&, const Worked&) = default;
};

struct Offer {
  std::string id;
  bool right = false;
  std::map<std::string, std::string> values;
  friend bool operator==(const Offer&, const Offer&) = default;
};

struct Attempt {
  bool right = false;
  std::vector<Shown> lines;
  std::optional<Check> check;
  std::optional<Broken> broken;
  friend bool operator==(const Attempt&, const Attempt&) = default;
};

struct Weighed {
  std::string left;
  std::string right;
  bool level = false;
  friend bool operator==(const Weighed&, const Weighed&) = default;
};

// JSON values of the answer records.
json::Value to_json(Refused refused);
json::Value to_json(const Move& move);
json::Value to_json(const Change& change);
json::Value to_json(const Broken& broken);
json::Value to_json(const Shown& shown);
json::Value to_json(const Step& step);
json::Value to_json(const Check& check);
json::Value to_json(const Worked& worked);
json::Value to_json(const Offer& offer);
json::Value to_json(const Attempt& attempt);
json::Value to_json(const Weighed& weighed);
// A list of optional moves: null where no move was recognised.
json::Value to_json(const std::vector<std::optional<Move>>& moves);
template <class T>
json::Value to_json(const std::vector<T>& list) {
  json::Value out = json::Value::array();
  for (const T& item : list) out.push_back(to_json(item));
  return out;
}

}  // namespace lumaro::working::book
