// The verdicts of an exercise and of a page: the marks of an exercise's lines
// summed up into counts and one code that names the shape of the work.
//
// Pure: the marks are read, never changed, and nothing fails. A verdict is
// only written (under "verdict" in a kept page marking), never read back as
// the marking's truth: amending a marking computes its verdicts again from the
// new marks. Every key of the JSON form is always written, an absent optional
// as null, since the page reads them without testing for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/marker/records.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::service::verdict {

// The shape of the work, in the order the codes are told apart.
enum class Code : std::uint8_t {
  Empty,          // no lines at all
  NoneChecked,    // no line judged right or wrong
  Clean,          // every line judged, none wrong
  CleanInPart,    // none wrong, some unjudged, the work does not end on the first thread
  ResultHolds,    // none wrong, some unjudged, ends right on the first thread; the exercise is a calculation
  AnswerHolds,    // the same, for an exercise that states a relation
  FaultLast,      // one wrong line, and nothing after it takes the work back up
  FaultReturned,  // one wrong line, and a later line returns to sound work
  FaultCarried,   // one wrong line, and sound working carried on from it along its thread
  Faults,         // two or more wrong lines
};
std::span<const std::string_view> json_names(Code);

// The first line of an exercise left unjudged, with the reason when known.
struct Unchecked {
  std::size_t line = 0;  // position among the exercise's marks
  std::optional<std::string> code;

  bool operator==(const Unchecked&) const = default;
  static const json::Record& json_record();
};

struct Verdict {
  Code code = Code::Empty;
  std::size_t exercise = 0;
  // The line the code points at: a position among the marks, except under
  // CleanInPart, where it is the thread of the first right line.
  std::optional<std::size_t> line;
  // Under FaultReturned only: the first later line that returns.
  std::optional<std::size_t> returns_at;
  std::size_t checked = 0;  // right + wrong
  std::size_t right = 0;
  std::size_t wrong = 0;
  std::size_t unchecked = 0;
  std::optional<Unchecked> first_unchecked;

  bool operator==(const Verdict&) const = default;
  static const json::Record& json_record();
};

// The verdict of one exercise. `exercise` is passed through (its place on the
// page, or 0 for a single exercise); `text` is the exercise's first line, ""
// when it has none; lines judged neither right, wrong nor unjudged ("given")
// are in no count.
Verdict exercise_verdict(std::size_t exercise, std::string_view text, std::span<const marker::Mark> marks);

// The verdict that stands for a page: the first exercise with a wrong line,
// else the first that is not empty, else the first; for no exercises, the
// verdict of an empty exercise 0.
Verdict page_verdict(std::span<const Verdict> verdicts);

}  // namespace lumaro::service::verdict
