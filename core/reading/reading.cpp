#include "core/reading/reading.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/points.hpp"
#include "core/reading/spelling.hpp"
#include "core/interpret/interpret.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::marking::reading {
namespace {

using Chars = std::u32string;

std::string encoded(std::u32string_view chars) { return scalar::text::encode(chars); }

Chars decoded(std::string_view text) {
  Chars chars;
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    chars.push_back(c.code);
    at += c.size;
  }
  return chars;
}

bool space(char32_t c) { return spelling::is_space(c); }

std::u32string_view stripped(std::u32string_view chars) {
  while (!chars.empty() && space(chars.front())) chars.remove_prefix(1);
  while (!chars.empty() && space(chars.back())) chars.remove_suffix(1);
  return chars;
}

// The words of a greatest common divisor or least common multiple, whatever
// the notation: the commas between their arguments are no decimal marks.
constexpr std::u32string_view kDivisorWords[] = {U"mmc", U"mdc", U"m.m.c.", U"m.d.c."};

// Where an argument bracket opens at `at` (a divisor word, white space, "("):
// the position just after the "(".
std::optional<std::size_t> argument_bracket(const Chars& chars, std::size_t at) {
  const std::u32string_view rest = std::u32string_view(chars).substr(at);
  for (const std::u32string_view word : kDivisorWords) {
    if (!rest.starts_with(word)) continue;
    std::size_t after = at + word.size();
    while (after < chars.size() && is_white_space(chars[after])) ++after;
    if (after < chars.size() && chars[after] == U'(') return after + 1;
  }
  return std::nullopt;
}

// Which commas separate the arguments of a divisor word.
std::vector<bool> argument_commas(const Chars& chars) {
  std::vector<bool> argument(chars.size(), false);
  std::vector<std::size_t> opened;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < chars.size();) {
    if (const std::optional<std::size_t> after = argument_bracket(chars, at)) {
      opened.push_back(++depth);
      at = *after;
      continue;
    }
    if (chars[at] == U'(') {
      ++depth;
    } else if (chars[at] == U')') {
      if (!opened.empty() && opened.back() == depth) opened.pop_back();
      if (depth > 0) --depth;
    } else if (chars[at] == U',' && !opened.empty() && opened.back() == depth) {
      argument[at] = true;
    }
    ++at;
  }
  return argument;
}

// Step 4 of the reading: "·" before a bracket that a letter stands before and
// that holds the same letter, «x(x+1)» but not «f(x)», «sen(x)» or «\pi(x)».
Chars products_before_brackets(const Chars& chars) {
  const std::size_t n = chars.size();
  // Candidate brackets: a "(" after a letter that is not part of a word or a
  // command.
  std::vector<std::size_t> candidates;
  for (std::size_t at = 1; at + 1 < n; ++at) {
    if (chars[at] != U'(' || !is_letter(chars[at - 1])) continue;
    if (at >= 2 && (is_letter(chars[at - 2]) || chars[at - 2] == U'\\')) continue;
    candidates.push_back(at);
  }
  if (candidates.empty()) return chars;
  // Where each "(" closes.
  std::vector<std::size_t> closes(n, n);
  std::vector<std::size_t> open;
  for (std::size_t at = 0; at < n; ++at) {
    if (chars[at] == U'(') {
      open.push_back(at);
    } else if (chars[at] == U')' && !open.empty()) {
      closes[open.back()] = at;
      open.pop_back();
    }
  }
  // Where each candidate's letter occurs next after its bracket opens: a scan
  // for a few candidates, one sweep from the right for many, so that a line of
  // many nested brackets is still read in linear time.
  std::vector<std::size_t> next_letter(candidates.size(), n);
  if (candidates.size() <= 16) {
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const std::size_t at = candidates[k];
      for (std::size_t i = at + 1; i < closes[at] && i < n; ++i)
        if (chars[i] == chars[at - 1]) {
          next_letter[k] = i;
          break;
        }
    }
  } else {
    std::unordered_map<char32_t, std::size_t> seen;
    std::size_t k = candidates.size();
    for (std::size_t at = n; at-- > 0;) {
      while (k > 0 && candidates[k - 1] == at) {
        const auto found = seen.find(chars[at - 1]);
        if (found != seen.end()) next_letter[k - 1] = found->second;
        --k;
      }
      seen[chars[at]] = at;
    }
  }
  Chars out;
  out.reserve(n + candidates.size());
  std::size_t k = 0;
  for (std::size_t at = 0; at < n; ++at) {
    if (k < candidates.size() && candidates[k] == at) {
      if (closes[at] < n && next_letter[k] < closes[at]) out.push_back(U'·');
      ++k;
    }
    out.push_back(chars[at]);
  }
  return out;
}

std::size_t count_of(std::u32string_view chars, char32_t c) {
  std::size_t count = 0;
  for (const char32_t d : chars) count += d == c ? 1 : 0;
  return count;
}

// Whether every relation sign of the text is "≠", and there is one.
bool only_not_equal(const Chars& chars) {
  bool found = false;
  for (const char32_t c : chars) {
    if (c == U'≠') found = true;
    else if (c == U'=' || c == U'<' || c == U'>' || c == U'≤' || c == U'≥') return false;
  }
  return found;
}

// Step 5: one "±" written as two alternatives. In school notation x ≠ ±3
// says x is neither value, so under "≠" the two conditions are joined by "∧":
// read as alternatives the line would hold for every x. That holds of the
// condition the sign stands in, also as one of a conjunction ("x > 0 ∧
// x ≠ ±3"), whose other conditions stay as they are; an equation there is
// its two values as one equation of a product ("x = ±3 ∧ x ≠ 3").
Chars plus_minus(const Chars& chars) {
  std::size_t count = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (chars[i] == U'±') ++count, at = i;
  if (count != 1) return chars;
  const std::size_t before = chars.rfind(U'∧', at);
  const std::size_t after = chars.find(U'∧', at);
  const std::size_t from = before == Chars::npos ? 0 : before + 1;
  const std::size_t to = after == Chars::npos ? chars.size() : after;
  const Chars condition = chars.substr(from, to - from);
  const bool conjunction = before != Chars::npos || after != Chars::npos;
  const std::size_t equals = condition.find(U'=');
  const bool equation = equals != Chars::npos && count_of(condition, U'=') == 1 &&
                        condition.find_first_of(U"<>≤≥≠") == Chars::npos;
  if (conjunction && (only_not_equal(condition) || equation) && chars.find(U'∨') == Chars::npos) {
    Chars plus = condition;
    Chars minus = condition;
    plus[at - from] = U'+';
    minus[at - from] = U'−';
    Chars read;
    if (equation) {
      // The equation's two values as one equation of a product, as
      // alternatives of equations are read.
      const std::u32string_view left = stripped(std::u32string_view(condition).substr(0, equals));
      const std::u32string_view right_plus = stripped(std::u32string_view(plus).substr(equals + 1));
      const std::u32string_view right_minus = stripped(std::u32string_view(minus).substr(equals + 1));
      read = U"((" + Chars(left) + U") − (" + Chars(right_plus) + U"))·((" + Chars(left) + U") − (" +
             Chars(right_minus) + U")) = 0";
    } else {
      read = Chars(stripped(plus)) + U" ∧ " + Chars(stripped(minus));
    }
    Chars out = chars.substr(0, from);
    if (from > 0) out += U' ';
    out += read;
    if (to < chars.size()) out += U' ';
    out += chars.substr(to);
    return out;
  }
  Chars plus = chars;
  Chars minus = chars;
  plus[at] = U'+';
  minus[at] = U'−';
  return plus + (only_not_equal(chars) ? U" ∧ " : U" ∨ ") + minus;
}

bool holds_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts)
    if (text.find(part) != std::string_view::npos) return true;
  return false;
}

// Step 6: a periodic solution that names its integer parameter stays whole.
bool names_a_family(const std::string& text) {
  if (!holds_any(text, {"{", ",", "∈", "∨"})) return false;
  const auto read = scalar::interpret(text, "reading");
  return read.has_value() && !algebra::lines::family_letters(read->item).empty();
}

// Step 7: the pieces between the "∨" that have spaces on both sides.
std::vector<std::u32string_view> alternatives(std::u32string_view chars) {
  std::vector<std::u32string_view> pieces;
  std::size_t from = 0;
  for (std::size_t at = 0; at < chars.size(); ++at) {
    if (chars[at] != U'∨' || at == 0 || at + 1 >= chars.size()) continue;
    if (!space(chars[at - 1]) || !space(chars[at + 1])) continue;
    pieces.push_back(stripped(chars.substr(from, at - from)));
    from = at + 1;
  }
  pieces.push_back(stripped(chars.substr(from)));
  return pieces;
}

// Step 8: alternatives of equations as one equation of a product.
std::optional<Chars> product_of_equations(const std::vector<std::u32string_view>& pieces) {
  if (pieces.size() < 2) return std::nullopt;
  // Only alternatives that are each one equation: a piece that also holds
  // another condition ("x = +3 ∧ x ≠ 3") is no factor of a product.
  for (const std::u32string_view piece : pieces)
    if (count_of(piece, U'=') != 1 || count_of(piece, U'∧') != 0 || count_of(piece, U'≠') != 0) return std::nullopt;
  Chars out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t equals = pieces[i].find(U'=');
    if (i > 0) out += U'·';
    out += U"((";
    out += stripped(pieces[i].substr(0, equals));
    out += U") − (";
    out += stripped(pieces[i].substr(equals + 1));
    out += U"))";
  }
  out += U" = 0";
  return out;
}

// Step 9: «a < m ≤ b» as «a < m ∧ m ≤ b».
std::optional<Chars> chained_inequalities(std::u32string_view chars) {
  struct Sign {
    std::size_t at;
    std::size_t size;
  };
  std::vector<Sign> signs;
  for (std::size_t at = 0; at < chars.size(); ++at) {
    const char32_t c = chars[at];
    if (c == U'<' || c == U'>') {
      const std::size_t size = at + 1 < chars.size() && chars[at + 1] == U'=' ? 2 : 1;
      signs.push_back({at, size});
      at += size - 1;
    } else if (c == U'≤' || c == U'≥') {
      signs.push_back({at, 1});
    } else if (c == U'=' || c == U'∧' || c == U'∨' || c == U'≠') {
      return std::nullopt;
    }
  }
  if (signs.size() != 2) return std::nullopt;
  const std::u32string_view a = stripped(chars.substr(0, signs[0].at));
  const std::u32string_view m =
      stripped(chars.substr(signs[0].at + signs[0].size, signs[1].at - signs[0].at - signs[0].size));
  const std::u32string_view b = stripped(chars.substr(signs[1].at + signs[1].size));
  if (a.empty() || m.empty() || b.empty()) return std::nullopt;
  Chars out(a);
  out += U' ';
  out += chars.substr(signs[0].at, signs[0].size);
  out += U' ';
  out += m;
  out += U" ∧ ";
  out += m;
  out += U' ';
  out += chars.substr(signs[1].at, signs[1].size);
  out += U' ';
  out += b;
  return out;
}

}  // namespace

const Pattern& VERTEX() {
  static const Pattern pattern("([xy])(?:" LUMARO_SPACES "_" LUMARO_SPACES "(?:\\{" LUMARO_SPACES "[Vv]" LUMARO_SPACES
                               "\\}|[Vv])|V)");
  return pattern;
}

const Pattern& DIGIT() {
  static const Pattern pattern("\\A" LUMARO_DIGIT_CLASS "\\z");
  return pattern;
}

const Pattern& LETTER() {
  static const Pattern pattern("\\A\\p{L}\\z");
  return pattern;
}

const Pattern& RELATION() {
  static const Pattern pattern("[=<>≤≥≠]");
  return pattern;
}

const Pattern& INEQUALITY() {
  static const Pattern pattern("[<>≤≥]");
  return pattern;
}

const Pattern& UNITS() {
  static const Pattern pattern("(?i)[" LUMARO_DIGIT_CLASS ")]" LUMARO_SPACES
                               "(?:cm|mm|km|dm|kg|mg|ml|cl|dl|kz)(?:[^\\p{L}]|\\z)");
  return pattern;
}

bool is_digit(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  std::string one;
  append_character(one, c);
  return DIGIT().whole(one);
}

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  std::string one;
  append_character(one, c);
  return LETTER().whole(one);
}

std::string vertex_letters(std::string_view text) {
  if (!VERTEX().found(text)) return std::string(text);
  return VERTEX().replace(text, [](const Match& match) { return match.groups[1] == "x" ? "U" : "W"; });
}

std::u32string decimal_points_in(std::string_view text, const notation::Notation& row) {
  Chars chars = decoded(text);
  const std::size_t n = chars.size();
  if (row.decimal == ".") {
    const Chars thousands = decoded(row.thousands);
    if (thousands.size() != 1) return chars;
    const auto digit_at = [&](std::size_t i) { return i < n && is_digit(chars[i]); };
    Chars out;
    out.reserve(n);
    for (std::size_t at = 0; at < n; ++at) {
      const bool grouping = chars[at] == thousands[0] && at > 0 && digit_at(at - 1) && digit_at(at + 1) &&
                            digit_at(at + 2) && digit_at(at + 3) && !digit_at(at + 4);
      if (!grouping) out.push_back(chars[at]);
    }
    return out;
  }
  if (chars.find(U',') == Chars::npos) return chars;
  const std::vector<bool> argument = argument_commas(chars);
  for (std::size_t at = 1; at + 1 < n; ++at)
    if (chars[at] == U',' && !argument[at] && is_digit(chars[at - 1]) && is_digit(chars[at + 1])) chars[at] = U'.';
  return chars;
}

std::string reading_in(std::string_view written, const notation::Notation& row) {
  const std::string text = vertex_letters(written);
  if (const std::optional<Point> point = point_of_in(text, row)) {
    return "x = " + encoded(decimal_points_in(point->x, row)) + " ∧ y = " + encoded(decimal_points_in(point->y, row));
  }
  const Chars chars = plus_minus(products_before_brackets(decimal_points_in(text, row)));
  const std::string plain = encoded(chars);
  if (names_a_family(plain)) return plain;
  if (const std::optional<Chars> product = product_of_equations(alternatives(chars))) return encoded(*product);
  if (const std::optional<Chars> chain = chained_inequalities(chars)) return encoded(*chain);
  return plain;
}

}  // namespace lumaro::marking::reading
