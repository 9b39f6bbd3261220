/*
 * Turns a page reading into exercises, the numbers of unread records and the boxes of drawings.
 * `choose` walks the records once and sends each one that is read to the mathematics or the text
 * reader; both append to one list of units and share one token counter. `statements_of` then works
 * on the whole list, and the mathematics tokens are counted against what it accounted for before
 * any exercise is handed out. A second walk over the records collects the drawings, only on a page
 * with a usable size.
 */
#include "core/reading/choose.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "core/reading/characters.hpp"
#include "core/support/result.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/spelling.hpp"
#include "core/reading/statements.hpp"
#include "core/reading/tokens.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"

namespace lumaro::marking::choice {
namespace {

using spelling::strip;

std::unexpected<ChoiceError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(ChoiceError{code, std::string(message), std::nullopt});
}

// False as well when the key is absent or holds something other than a string, so callers need not
// test for either first.
bool is_text(const json::Value& record, std::string_view key, std::string_view text) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

// Takes the null that `member` gives for an absent key. Zero and infinite sizes are turned away
// because the page size later serves as a divisor and as the upper bound of a clamp.
bool positive(const json::Value* value) {
  if (value == nullptr || !value->is_number()) return false;
  const double number = value->get<double>();
  return std::isfinite(number) && number > 0;
}

// The pointer looks into the object itself, so it holds only while the object lives unchanged.
const json::Value* member(const json::Value& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Whether the record is read: its conversion_output decides when it has one,
// else its included; neither means not read.
bool is_read(const json::Value& record) {
  // A present `conversion_output` settles it even when false: with it false and `included` true,
  // the record stays unread.
  if (const json::Value* output = member(record, "conversion_output")) return truth(*output);
  if (const json::Value* included = member(record, "included")) return truth(*included);
  return false;
}

// The rows of a mathematics line: delimiters and environments taken out, cut
// at the LaTeX line breaks, blank rows dropped.
std::vector<std::string_view> math_rows(const std::string& text) {
  std::vector<std::string_view> rows;
  std::string_view rest = text;
  while (true) {
    // With no further break, `at` is npos and the row is the whole rest. Rows are views into the
    // caller's text, which must outlive them.
    const std::size_t at = rest.find("\\\\");
    const std::string_view row = rest.substr(0, at);
    if (!strip(row).empty()) rows.push_back(row);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 2);
  }
  return rows;
}

// Appends one unit per row that yields tokens. The local copy is edited before it is cut into
// rows, because the rows are views into it and a later change would leave them dangling.
void read_math_line(std::string_view written, std::uint64_t record, std::uint64_t& counter, std::vector<Unit>& units) {
  std::string text(written);
  for (const std::string_view delimiter : {"\\[", "\\]", "\\(", "\\)", "$$"}) core::replace_all(text, delimiter, "");
  if (ENVIRONMENT().found(text)) text = ENVIRONMENT().replace(text, [](const Match&) { return ""; });
  const std::vector<std::string_view> rows = math_rows(text);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows count from 1 among those that are not blank. A row without tokens gives no unit but
    // keeps its number: if the second of three has none, the others are still 1 of 3 and 3 of 3.
    std::vector<Token> tokens = Tokens::cut(counter, rows[i], Place{record, i + 1, rows.size()});
    if (!tokens.empty()) units.push_back(Unit{std::move(tokens), "", true});
  }
}

// The label a text line opens with, or "".
std::string label_of(std::string_view text, bool continuation) {
  const std::optional<Match> match = LABEL().find(text);
  if (!match) return "";
  const std::string_view label = match->groups[1];
  // A label ending in a dot is given up when `DIGIT` is found in what follows it. On a
  // continuation line only a label opening with a bracket counts.
  if (label.ends_with('.') && DIGIT().found(text.substr(match->end(text, 1)))) return "";
  if (continuation && !label.starts_with('(')) return "";
  return std::string(label);
}

void read_text_line(const json::Value& line, std::string_view text, std::uint64_t record, std::uint64_t& counter,
                    std::vector<Unit>& units) {
  const bool continuation = is_text(line, "subtype", "continues_line_space");
  std::string label = label_of(text, continuation);
  const Place place{record, 1, 1};
  std::vector<Token> tokens;
  // A blank stretch gives no token and uses up no number.
  const auto outside = [&](std::string_view piece) {
    const std::string_view kept = strip(piece);
    if (kept.empty()) return;
    const TokenKind kind = LETTER_OR_NUMBER().found(kept) ? TokenKind::Words : TokenKind::Signs;
    tokens.push_back({std::string(kept), ++counter, place, kind});
  };
  std::size_t copied = 0;
  // `copied` is the end of the last region, so regions must come in order without overlap; an
  // earlier start would wrap the unsigned subtraction.
  for (const spelling::Region& region : spelling::regions(text)) {
    outside(text.substr(copied, region.start - copied));
    copied = region.end;
    std::vector<Token> cut = Tokens::cut(counter, region.inside, place);
    std::move(cut.begin(), cut.end(), std::back_inserter(tokens));
  }
  outside(text.substr(copied));
  // A continuation without a label joins the text unit before it, its tokens keeping the place of
  // their own record. After a mathematics row, or with no unit yet, it becomes a unit itself.
  if (continuation && label.empty() && !units.empty() && !units.back().math) {
    std::move(tokens.begin(), tokens.end(), std::back_inserter(units.back().tokens));
    return;
  }
  units.push_back(Unit{std::move(tokens), std::move(label), false});
}

std::size_t math_tokens(const std::vector<Unit>& units) {
  std::size_t count = 0;
  for (const Unit& unit : units)
    for (const Token& token : unit.tokens) count += token.kind == TokenKind::Math ? 1 : 0;
  return count;
}

bool is_drawing(const json::Value& record) {
  return record.is_object() && (is_text(record, "type", "diagram") || is_text(record, "type", "chart"));
}

}  // namespace

// For a string emptiness decides, not content, so "false" and "0" are both true.
bool truth(const json::Value& value) {
  switch (value.type()) {
    case json::Value::value_t::null: return false;
    case json::Value::value_t::boolean: return value.get<bool>();
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
    case json::Value::value_t::number_float: return value.get<double>() != 0;
    case json::Value::value_t::string:
    case json::Value::value_t::array:
    case json::Value::value_t::object:
    case json::Value::value_t::binary: return !value.empty();
    case json::Value::value_t::discarded: return false;
  }
  return false;
}

// None when the outline is missing or empty, or when a single point is not a pair of numbers.
// Width and height must not be negative, or the clamps have no valid range.
std::optional<Corners> rectangle(const json::Value& record, double width, double height) {
  const json::Value* outline = record.is_object() ? member(record, "cnt") : nullptr;
  if (outline == nullptr || !outline->is_array() || outline->empty()) return std::nullopt;
  constexpr double kFar = std::numeric_limits<double>::infinity();
  Corners corners{kFar, kFar, -kFar, -kFar};
  for (const json::Value& point : *outline) {
    if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number()) return std::nullopt;
    const double x = point[0].get<double>();
    const double y = point[1].get<double>();
    corners.x1 = std::min(corners.x1, x);
    corners.x2 = std::max(corners.x2, x);
    corners.y1 = std::min(corners.y1, y);
    corners.y2 = std::max(corners.y2, y);
  }
  // On a page 100 wide, an outline from -20 to 130 becomes 0 to 100; one wholly off the page
  // shrinks to zero width at the nearer edge.
  corners.x1 = std::clamp(corners.x1, 0.0, width);
  corners.x2 = std::clamp(corners.x2, 0.0, width);
  corners.y1 = std::clamp(corners.y1, 0.0, height);
  corners.y2 = std::clamp(corners.y2, 0.0, height);
  return corners;
}

std::expected<Chosen, ChoiceError> choose(const json::Value& reading) {
  const json::Value* lines = reading.is_object() ? member(reading, "lines") : nullptr;
  if (lines == nullptr || !lines->is_array()) return refuse("invalid_request", kNotAList);
  // The page points at the reading's own list rather than a copy, so `record` below is an index
  // into `lines`, both in a token's place and in `unread`.
  Page page{&lines->get_ref<const json::Value::array_t&>()};
  const json::Value* width = member(reading, "width");
  const json::Value* height = member(reading, "height");
  if (positive(width) && positive(height)) {
    page.sized = true;
    page.width = width->get<double>();
    page.height = height->get<double>();
  }

  Chosen chosen;
  std::vector<Unit> units;
  std::uint64_t counter = 0;
  for (std::uint64_t record = 0; record < page.records->size(); ++record) {
    const json::Value& line = (*page.records)[record];
    // One entry that is not an object refuses the whole reading, even if the records before it
    // were fine.
    if (!line.is_object()) return refuse("invalid_request", kNotARecord);
    const json::Value* text = member(line, "text");
    const bool read = is_read(line);
    if (read && text != nullptr && text->is_string() && !text->get_ref<const std::string&>().empty()) {
      const std::string& written = text->get_ref<const std::string&>();
      if (is_text(line, "type", "math")) {
        read_math_line(written, record, counter, units);
      } else {
        read_text_line(line, written, record, counter, units);
      }
    } else if (read && text != nullptr && !text->is_string() && truth(*text)) {
      // Only a record that is to be read can fail here: a text of 42 is refused, while null, 0 or
      // an empty list counts as no text and the record goes to `unread`.
      return refuse("invalid_request", kTextNotAString);
    } else {
      chosen.unread.push_back(record);
    }
  }

  Made made = LUMARO_TRY(statements_of(units, page));
  // The count is taken from the units after `statements_of` has seen them, so that call has to
  // leave their tokens in place.
  const std::size_t pieces = math_tokens(units);
  if (pieces != made.accounted)
    return refuse("choice_incomplete", std::to_string(pieces) + " pieces in the reading, " +
                                           std::to_string(made.accounted) + " accounted for.");

  if (page.sized) {
    // Every record is looked at again, since a diagram or chart gets its box whether or not it was
    // read.
    for (const json::Value& record : *page.records) {
      if (!is_drawing(record)) continue;
      // Boxes are fractions of the page: with a width of 1000, corners at 100 and 350 give a left
      // edge of 0.1 and a width of 0.25.
      if (const std::optional<Corners> c = rectangle(record, page.width, page.height))
        chosen.drawings.push_back(LineBox{c->x1 / page.width, c->y1 / page.height, (c->x2 - c->x1) / page.width,
                                          (c->y2 - c->y1) / page.height});
    }
  }
  // Exercises with neither chosen nor left-out lines are dropped, after the count above has
  // already covered them.
  for (Exercise& exercise : made.exercises)
    if (!exercise.lines.empty() || !exercise.leftOut.empty()) chosen.exercises.push_back(std::move(exercise));
  return chosen;
}

}  // namespace lumaro::marking::choice
