// The records of a choice made from a page reading.
//
// A page reading is a list of recognised records (texts with their kinds and
// outlines on the page). The choice turns it into the exercises of the page
// and, for each, the lines of working that the marker will judge and the
// statements it sets aside with a reason. `Chosen` and the records under it
// are its result, written to JSON and never read back; `Token`, `Unit` and
// `Statement` are the working records between the page and the result.
//
// Invariants: every piece of mathematics of the page ends up in exactly one
// statement of an exercise (the choice checks it before it answers); a chosen
// line has the kind "check" exactly when it carries a check; `from` never
// names the same place twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/reading/forms.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::marking::choice {

// The version of the choice rules, written in every choice.
inline constexpr std::uint32_t kRules = 6;

// Where a piece of text came from: the record's position in the reading's
// `lines`, and the row of it (a mathematics record is cut into rows at its
// LaTeX line breaks; a text record is row 1 of 1).
struct Place {
  std::uint64_t record = 0;
  std::uint64_t row = 1;
  std::uint64_t rows = 1;

  static const json::Record& json_record();
  bool operator==(const Place&) const = default;
};

// A box on the page as fractions of the page's width and height.
struct LineBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  static const json::Record& json_record();
  bool operator==(const LineBox&) const = default;
};

struct ChosenLine {
  std::string text;  // in the one spelling of written mathematics
  bool joined = false;
  std::vector<Place> from;
  json::Value confidence;  // a number, or null when no record gave one
  std::optional<LineBox> box;
  std::string kind;  // "check" or "line"
  std::optional<forms::Check> check;

  static const json::Record& json_record();
  bool operator==(const ChosenLine&) const = default;
};

struct LeftOut {
  std::string text;
  std::string why;  // "mention", "sentence", "comparison" or "repeat"
  std::vector<Place> from;

  static const json::Record& json_record();
  bool operator==(const LeftOut&) const = default;
};

struct Exercise {
  std::string label;  // as written on the page; "" before the first label
  std::vector<ChosenLine> lines;
  std::vector<LeftOut> leftOut;

  static const json::Record& json_record();
  bool operator==(const Exercise&) const = default;
};

struct Chosen {
  std::uint32_t rules = kRules;
  std::vector<std::uint64_t> unread;
  std::vector<Exercise> exercises;
  std::vector<LineBox> drawings;  // the key is left out when there is none

  static const json::Record& json_record();
  bool operator==(const Chosen&) const = default;
};

// ---- working records ---------------------------------------------------

enum class TokenKind : std::uint8_t {
  Math,   // a piece of mathematics
  Words,  // a text stretch or box that holds a letter or a digit
  Signs,  // a text stretch or box without any letter or digit
  Gap,    // \quad or \qquad
  Arrow,  // an arrow or connective: ⇒ → ⟹ ⇔ ∴
};

struct Token {
  std::string text;         // as written, trimmed; not yet spelled
  std::uint64_t number = 0;  // a running number over the whole reading, from 1
  Place place;
  TokenKind kind = TokenKind::Math;
};

// The tokens of one text line, or of one row of a mathematics line.
struct Unit {
  std::vector<Token> tokens;
  std::string label;  // "" when the line carries no label
  bool math = false;  // from a record of type "math"
};

// What the learner wrote as one statement.
struct Statement {
  std::vector<Token> tokens;        // all Math, in order
  std::vector<Token> alternatives;  // further equations written as alternatives
  std::size_t unit = 0;             // the unit where the statement last grew
  std::optional<std::string> kind;  // "mention" or "sentence"; none for working
  bool chained = false;             // a piece that begins with "=" was added
  bool ends_line = false;           // last of its unit, and no words follow it
  bool joined = false;              // goes on from a working line right above

  // The texts of the tokens joined by one space.
  static std::string text(const std::vector<Token>& tokens);
};

// The distinct places of the tokens, in order of first appearance.
std::vector<Place> places(const std::vector<Token>& tokens);

// The failure of a choice: a code, a sentence, and for a statement that gave
// nothing, that statement's text. The application turns it into its own
// failure record with the same three.
struct ChoiceError {
  std::string_view code;
  std::string message;
  std::optional<std::string> statement_text;

  bool operator==(const ChoiceError&) const = default;
};

}  // namespace lumaro::marking::choice
