// A reader answers a row of ink as LaTeX, wrapped in delimiters and with the
// learner's "v" between two solutions sometimes boxed as text. The row is made
// plain here, then handed with the line above it to the same choice of lines
// that reads photographed pages, so that a handwritten row and a photographed
// one are cut into lines by one set of rules.
//
// White space here is Unicode White_Space throughout (readers put no-break
// and thin spaces in their LaTeX). Characters are walked as decoded code
// points, but every byte not rewritten is copied as it came, damaged UTF-8
// included.
#include "app/marking/hand.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>

#include "core/json/json.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/choose.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/spelling.hpp"
#include "core/support/text.hpp"

namespace lumaro::service::marking {
namespace {

using lumaro::marking::Character;
using lumaro::marking::character_at;
using lumaro::marking::is_white_space;

// A text box holding only the letter v: the word "or" written as text.
const lumaro::marking::Pattern& WORD() {
  static const lumaro::marking::Pattern pattern("\\\\text" LUMARO_SPACES "\\{" LUMARO_SPACES "[vV]" LUMARO_SPACES "\\}");
  return pattern;
}

constexpr std::string_view kOrSign = " \u2228 ";

bool ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// One decoded character and where its bytes stand in the text.
struct Placed {
  char32_t code = 0;
  std::size_t at = 0;
  std::size_t size = 0;
};

std::vector<Placed> decoded(std::string_view text) {
  std::vector<Placed> out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    out.push_back({c.code, at, c.size});
    at += c.size;
  }
  return out;
}

// The position of the first character at or after `from` that is not white
// space, or none.
std::optional<std::size_t> next_visible(const std::vector<Placed>& chars, std::size_t from) {
  for (std::size_t k = from; k < chars.size(); ++k)
    if (!is_white_space(chars[k].code)) return k;
  return std::nullopt;
}

// The same, looking backwards from just before `end`.
std::optional<std::size_t> previous_visible(const std::vector<Placed>& chars, std::size_t end) {
  for (std::size_t k = end; k > 0; --k)
    if (!is_white_space(chars[k - 1].code)) return k - 1;
  return std::nullopt;
}

// Whether the "v" at k stands between the end of a solution (a digit or a
// closing bracket) and the start of another of the same unknown: "x=1 v x=2".
bool or_between(const std::vector<Placed>& chars, std::size_t k, char32_t unknown) {
  const char32_t c = chars[k].code;
  if ((c != U'v' && c != U'V') || k == 0) return false;
  const char32_t just_before = chars[k - 1].code;
  if (ascii_letter(just_before) || just_before == U'\\') return false;
  const std::optional<std::size_t> before = previous_visible(chars, k);
  if (!before) return false;
  const char32_t b = chars[*before].code;
  if (!ascii_digit(b) && b != U')' && b != U'}') return false;
  const std::optional<std::size_t> after = next_visible(chars, k + 1);
  if (!after || chars[*after].code != unknown) return false;
  const std::optional<std::size_t> then = next_visible(chars, *after + 1);
  return then && chars[*then].code == U'=';
}

// The row with its leading "=" signs (and the white space among them) and
// the white space at its end removed.
std::string_view without_leading_equals(std::string_view row) {
  std::size_t at = 0;
  while (at < row.size()) {
    const Character c = character_at(row, at);
    if (c.code != U'=' && !is_white_space(c.code)) break;
    at += c.size;
  }
  return lumaro::marking::trim(row.substr(at));
}

json::Value math_line(std::string_view text) {
  json::Value line = json::Value::object();
  line["type"] = "math";
  line["text"] = text;
  line["conversion_output"] = true;
  return line;
}

}  // namespace

std::string or_signs(std::string_view text) {
  const std::string boxed = WORD().replace(text, [](const lumaro::marking::Match&) { return std::string(" v "); });
  const std::vector<Placed> chars = decoded(boxed);

  // Only a row that begins with its unknown, "x = ...", is read as a list of
  // solutions; anywhere else a "v" is a letter like any other.
  const std::optional<std::size_t> first = next_visible(chars, 0);
  if (!first) return boxed;
  const char32_t unknown = chars[*first].code;
  if (!ascii_letter(unknown) || unknown == U'v' || unknown == U'V') return boxed;
  const std::optional<std::size_t> sign = next_visible(chars, *first + 1);
  if (!sign || chars[*sign].code != U'=') return boxed;

  std::string out;
  out.reserve(boxed.size() + 8);
  for (std::size_t k = 0; k < chars.size(); ++k) {
    if (or_between(chars, k, unknown))
      out += kOrSign;
    else
      out.append(boxed, chars[k].at, chars[k].size);
  }
  return out;
}

std::string hand_row(std::string_view latex) {
  std::string text = or_signs(latex);
  for (const std::string_view delimiter : {"\\(", "\\)", "\\[", "\\]", "$"})
    core::replace_all(text, delimiter, " ");
  return std::string(lumaro::marking::trim(text));
}

std::vector<std::string> hand_lines(std::string_view latex, const std::optional<std::string>& above) {
  const std::string whole = hand_row(latex);
  // A row under a line goes on from it, its "=" included; a row alone has
  // nothing to go on from.
  const std::string row = above ? whole : std::string(without_leading_equals(whole));
  const std::string_view bare = without_leading_equals(row);
  if (bare.empty()) return {};

  json::Value reading = json::Value::object();
  reading["lines"] = json::Value::array();
  if (above) reading["lines"].push_back(math_line(*above));
  reading["lines"].push_back(math_line(row));
  const std::uint64_t row_index = above ? 1 : 0;

  std::vector<std::string> lines;
  if (const auto choice = lumaro::marking::choice::choose(reading)) {
    for (const auto& exercise : choice->exercises)
      for (const auto& line : exercise.lines)
        for (const auto& place : line.from)
          if (place.record == row_index) {
            lines.push_back(line.text);
            break;
          }
  }
  if (!lines.empty()) return lines;
  std::string spelled = lumaro::marking::spelling::spell(bare);
  if (spelled.empty()) return {};
  return {std::move(spelled)};
}

}  // namespace lumaro::service::marking
