// The marker's records: a written line handed to the marker, the marking of
// one exercise and everything a line's mark holds, and the two working records
// a marking run keeps (threads of joined lines, values the learner stated).
//
// The JSON forms are the whole format of the answer of "mark_lines" and of the
// marks that page marking keeps inside its stored page markings. Each record
// declares its members once (json::Record); the value form writes its keys in
// byte order. Which keys are always written (null or false when empty) and
// which are left out when empty is part of the format: the page reads a mark's
// keys without testing for them, and stored marks are compared as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/compute/put_in.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::service::marker {

// The number that identifies this marker in every Marked.
inline constexpr std::uint32_t kMarker = 22;

// One written line given to the marker (no JSON form).
struct LineIn {
  std::string text;
  // Why a drawn line could not be read ("drawing_..."); such a line gets a
  // blank mark with this code.
  std::optional<std::string> drawing_code;
  // The line continues the one before it (one thread).
  bool joined = false;
  // The line stands for a drawing read from the grid.
  bool drawn = false;

  bool operator==(const LineIn&) const = default;
};

enum class Verdict : std::uint8_t { Ok, Wrong, Given, Unjudged };
std::span<const std::string_view> json_names(Verdict);

// One relation of a joined line evaluated at a value.
struct Related {
  json::Value left;
  json::Value right;
  std::string operator_;
  bool holds = false;

  bool operator==(const Related&) const = default;
  static const json::Record& json_record();
};

// One line evaluated at a value.
struct Sides {
  json::Value left;
  json::Value right;
  json::Value residual;
  bool undefined = false;
  std::optional<bool> holds;
  std::vector<Related> relations;
  std::optional<std::string> joiner;
  std::optional<std::string> notation;

  bool operator==(const Sides&) const = default;
  static const json::Record& json_record();
};

// A further value tried for a symbol.
struct Tried {
  std::string symbol;
  json::Value value;

  bool operator==(const Tried&) const = default;
  static const json::Record& json_record();
};

// A value that tells two readings apart: the line above and this line, each
// evaluated there.
struct Witness {
  std::string symbol;
  json::Value value;
  Sides above;
  Sides here;
  std::vector<Tried> values;
  std::optional<std::string> notation;
  std::optional<std::string> solves;  // "above" or "here"
  std::optional<std::string> outside;
  bool near = false;
  std::optional<std::string> derived;
  std::optional<std::string> derivative;
  // Why the line has no value there, as the check said it ("negative_root":
  // it takes the square root of a negative number).
  std::optional<std::string> because;

  bool operator==(const Witness&) const = default;
  static const json::Record& json_record();
};

// A value put in for a symbol before a line was checked.
struct PutIn {
  std::string symbol;                // as LaTeX in the learner's notation
  std::optional<std::string> value;  // none when the marker knows no value
  json::Value from;                  // where it was stated ({"line": n}); null when found by the marker
  bool sound = false;                // supplied by the marker rather than stated by the learner

  bool operator==(const PutIn&) const = default;
  static const json::Record& json_record();
};

// One member of a checked equation or system at a check line's values.
struct Member {
  std::string member;
  json::Value value;
  json::Value expected;
  bool right = false;

  bool operator==(const Member&) const = default;
  static const json::Record& json_record();
};

// The judgement of one line.
struct Mark {
  std::optional<std::string> reading;
  Verdict verdict = Verdict::Unjudged;
  std::optional<std::size_t> thread;
  std::optional<std::size_t> against;
  std::optional<std::size_t> differs_from;
  bool returns = false;
  bool carried = false;
  std::optional<std::string> code;
  std::optional<Witness> witness;
  bool derivative = false;
  std::optional<std::size_t> case_of;
  std::optional<std::vector<Member>> chain;
  std::optional<bool> solves;
  json::Value slip;
  std::optional<std::string> rule;
  json::Value worth;
  json::Value steps;
  std::optional<bool> problem;
  std::optional<bool> system;
  std::optional<json::Value> formula;
  std::optional<bool> triangle;
  std::optional<json::Value> remainder;
  std::optional<json::Value> proof;
  std::optional<std::vector<PutIn>> put_in;

  // A blank mark: unjudged, nothing set, with `code` when given.
  static Mark blank(std::optional<std::string> code = std::nullopt);

  bool operator==(const Mark&) const = default;
  static const json::Record& json_record();
};

// The marking of one exercise: one mark per line, in line order.
struct Marked {
  std::uint32_t marker = kMarker;
  std::uint64_t questions = 0;
  std::vector<Mark> lines;

  bool operator==(const Marked&) const = default;
  static const json::Record& json_record();
};

// A product of factors set equal to zero, written on one line and put into
// the scratch notebook one equation per factor, so that later lines can be
// its cases (no JSON form).
struct Product {
  // The item accepted for each factor equation, in the order of the factors;
  // never empty.
  std::vector<json::Value> factors;
  // The item accepted for the whole line.
  json::Value item;
  std::size_t line = 0;
  // The position the thread holding the product takes among the threads.
  std::size_t thread = 0;

  bool operator==(const Product&) const = default;
};

// One chain of joined lines while an exercise is marked (no JSON form).
struct Thread {
  // The scratch item of the thread's last judged line, right or wrong: the
  // next line is checked against it. {"itemId", "versionId"}.
  json::Value premise;
  std::size_t against = 0;
  // The scratch item of the thread's last right line.
  json::Value alternative;
  std::size_t alternative_line = 0;
  // The thread's number as marks carry it: the position of its first line.
  std::size_t id = 0;
  // A line of the thread was judged "ok" or "wrong" (not only a value stated).
  bool judged = false;
  // Later lines that look back for the relation they continue may find it.
  bool searchable = false;
  // A product of cases under way along the thread.
  std::optional<Product> product;
  // The scratch item of the thread's first line as it was accepted; a check
  // line puts its value into this equation, not into the latest step.
  json::Value item;
};

// A value the learner stated, kept for later lines.
struct Known {
  std::string value;
  put_in::Key key;
  json::Value from;        // {"line": n}
  std::size_t line = 0;    // known from this position on
  bool sound = false;

  bool operator==(const Known&) const = default;
};

}  // namespace lumaro::service::marker
