// The notation table: how school mathematics is written in each language.
//
// One JSON document, frontend/src/shared/notation.json, holds a row per language
// code ("en", "en-GB", "es", "fr", "pt"): decimal mark, separators, interval
// brackets, the names of eleven functions, truth letters, keyboard words and
// the letters of counts. The front end imports that file; the engine carries its
// text, embedded at build time, so adding a language is one change of data for
// both. The content of the system is written in the row "pt".
//
// The text is read once, on first use, into FILE and then ROWS; from then on
// both are immutable for the life of the process, so every lookup hands out
// references into ROWS and any thread reads them without locking. Concurrent
// first users wait for the one build (function-local statics). A text that fails
// to read is a defect of the build: the first use throws std::logic_error and no
// row is ever served.
//
// Matching rules: a row id matches only byte for byte (no case folding, no
// language prefixes). Function names, counting letters and the words "of" and
// "remainder" are recognised whatever the row; truth letters are recognised, and
// numbers and LaTeX written, in the one row given.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::json {
struct Error;
struct Record;
}  // namespace lumaro::json

namespace lumaro::notation {

// The functions a row names, in the order of lookup and of LaTeX rewriting.
enum class FunctionKind : std::uint8_t {
  Sine,
  Cosine,
  Tangent,
  Cotangent,
  Secant,
  Cosecant,
  Arcsine,
  Arccosine,
  Arctangent,
  Lcm,
  Gcd,
};

// Combinations (nCk) and arrangements (nAk, written nPk in English, nVk in
// Spanish).
enum class CountKind : std::uint8_t { Combinations, Arrangements };

// The brackets of an open interval and the separator between its ends.
struct Interval {
  std::string open;
  std::string close;
  std::string separator;

  static const json::Record& json_record();
  bool operator==(const Interval&) const = default;
};

// A row's own name of each function; the members follow FunctionKind's order.
struct Functions {
  std::string sine;
  std::string cosine;
  std::string tangent;
  std::string cotangent;
  std::string secant;
  std::string cosecant;
  std::string arcsine;
  std::string arccosine;
  std::string arctangent;
  std::string lcm;
  std::string gcd;

  const std::string& name(FunctionKind kind) const;

  static const json::Record& json_record();
  bool operator==(const Functions&) const = default;
};

// The letters of the truth values ("true" and "false" in the document).
struct Truth {
  std::string true_;
  std::string false_;

  static const json::Record& json_record();
  bool operator==(const Truth&) const = default;
};

// The words a keyboard types for α and β.
struct Greek {
  std::string alpha;
  std::string beta;

  static const json::Record& json_record();
  bool operator==(const Greek&) const = default;
};

// "of" after a percentage, and the remainder of a division.
struct Words {
  std::string of;
  std::string remainder;

  static const json::Record& json_record();
  bool operator==(const Words&) const = default;
};

// The keyboard letter that opens the word "of"; none when the row has none
// (absent or null in the document).
struct Keys {
  std::optional<std::string> of;

  static const json::Record& json_record();
  bool operator==(const Keys&) const = default;
};

// The letters of counts; each is written with a prime for repetition.
struct Counting {
  std::string combinations;
  std::string arrangements;

  static const json::Record& json_record();
  bool operator==(const Counting&) const = default;
};

// One row of the table. A copy is deep and independent.
struct Notation {
  std::string id;  // the row id; not in the document, set when ROWS is built
  std::string decimal;
  std::string thousands;
  std::string pointSeparator;
  Interval interval;
  Functions functions;
  Truth truth;
  Greek greek;
  Words words;
  Keys keys;
  Counting counting;

  // The row with that id; the row "pt" when the code is absent or names no row.
  static const Notation& of(std::optional<std::string_view> code = std::nullopt);
  // The row with that id, or null.
  static const Notation* row(std::string_view code);
  // The row "pt".
  static const Notation& portuguese();
  // The row named by the document's "source", the one the content is written in.
  static const Notation& source();

  // LaTeX written in the content notation, rewritten into this row's: the
  // \operatorname{...} of each content function name becomes this row's name
  // (as its own LaTeX command where LaTeX has one), and the decimal comma "{,}"
  // becomes this row's mark. Everything else stays; the row "pt" changes nothing.
  std::string latex(std::string_view text) const;
  // The text with its first "." replaced by this row's decimal mark.
  std::string number(std::string_view text) const;
  // true for this row's "true" letter, false for its "false" letter, else none;
  // byte for byte.
  std::optional<bool> truth_of(std::string_view word) const;

  // The kind that some row names so: kinds in FunctionKind order, rows in id
  // order, first match wins.
  static std::optional<FunctionKind> function_named(std::string_view name);
  // The kind COUNT_LETTERS gives the character first, or none.
  static std::optional<CountKind> count_kind(char32_t letter);

  // The ten keys of a row in the document; `id` is not among them.
  static const json::Record& json_record();
  bool operator==(const Notation&) const = default;
};

// Rows by id, in ascending byte order of the ids.
using Rows = std::map<std::string, Notation, std::less<>>;

// The document.
struct File {
  std::string about;   // a note for maintainers; required, never read
  std::string source;  // the row id content is written in
  Rows rows;           // ids are not set here; see ROWS

  // Reads a document strictly: one JSON object and trailing whitespace only;
  // every record refuses unknown, repeated or missing keys and values of another
  // type, in any order of members; a row id given twice keeps the later row.
  static std::expected<File, json::Error> read(std::string_view text);
  // As read, for a text the build carries: a failure throws std::logic_error
  // "src/shared/notation.json holds the notation's rows: <the reader's fault>".
  static File load(std::string_view text);

  static const json::Record& json_record();
  bool operator==(const File&) const = default;
};

// The document read from the embedded text, built on first use.
const File& FILE();
// FILE's rows with each `id` set to its row id, built on first use.
const Rows& ROWS();

// First character of every row's counting letters with their kinds, sorted by
// character (stably, so rows in id order and combinations before arrangements
// within a row), without adjacent repeats. A letter two rows give different
// kinds keeps both pairs.
const std::vector<std::pair<char32_t, CountKind>>& COUNT_LETTERS();
// The "of" words and the remainder words of all rows, sorted, without repeats.
const std::vector<std::string>& OF_WORDS();
const std::vector<std::string>& REMAINDER_WORDS();

}  // namespace lumaro::notation
