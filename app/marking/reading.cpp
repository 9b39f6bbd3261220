/*
 * Rewrites a learner's line in stages into the spelling the mathematics engine reads. It works
 * first on UTF-8 text, where patterns replace vertex coordinates and recognise a whole-line point,
 * then on UTF-32 characters, where decimal marks are settled, product dots added and a single ±
 * split. Last, a periodic family, equations joined by ∨ and a double inequality are tried in turn,
 * and the first that applies gives the result. The order matters: the point test must see commas
 * before they become decimal points, and the ± split makes the ∨ that the product step looks for.
 */
#include "app/marking/reading.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "app/marking/spelling.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::marking::reading {
namespace {

using scalar::text::decode;
using scalar::text::encode;
using spelling::strip;

constexpr char32_t kMiddleDot = U'\u00B7';
constexpr char32_t kPlusMinus = U'\u00B1';
constexpr char32_t kMinus = U'\u2212';
constexpr char32_t kOr = U'\u2228';
constexpr char32_t kAnd = U'\u2227';
constexpr char32_t kElement = U'\u2208';
constexpr char32_t kLessEqual = U'\u2264';
constexpr char32_t kGreaterEqual = U'\u2265';
constexpr char32_t kNotEqual = U'\u2260';

// After an underscore V or v is taken, with or without braces; without one only a capital V
// counts, so xv is left as it is.
const Pattern& VERTEX() {
  static const Pattern pattern(R"(([xy])(?:\s*_\s*(?:\{\s*[Vv]\s*\}|[Vv])|V))");
  return pattern;
}
const Pattern& DIGIT() {
  static const Pattern pattern(R"(\A\d\z)");
  return pattern;
}
const Pattern& LETTER() {
  static const Pattern pattern(R"(\A\p{L}\z)");
  return pattern;
}
// Anchored at both ends, so A(1; 2), V = (1; 2) and (1; 2) pass while (1; 2) + 3 does not. Group 1
// is the optional capital and group 2 the content, not yet cut into halves.
const Pattern& PAIR() {
  static const Pattern pattern(R"(^\s*(?:([A-Z])\s*(?:=\s*)?)?\(\s*(.+?)\s*\)\s*$)");
  return pattern;
}
const Pattern& NUMBER_WITH_POINT() {
  static const Pattern pattern(R"(^[\x{2212}-]?\d+(?:\.\d+)?(?:/\d+)?$)");
  return pattern;
}
const Pattern& NUMBER_WITH_COMMA() {
  static const Pattern pattern(R"(^[\x{2212}-]?\d+(?:,\d+)?(?:/\d+)?$)");
  return pattern;
}
const Pattern& WHOLE() {
  static const Pattern pattern(R"(^[\x{2212}-]?\d+$)");
  return pattern;
}

bool one_character_matches(const Pattern& pattern, char32_t c) {
  std::string text;
  scalar::text::append(text, c);
  return pattern.found(text);
}

// The text without the plain Unicode White_Space at either end.
std::string trimmed(std::string_view text) { return encode(scalar::text::trim(decode(text))); }

// The steps of reading_in that work on characters, from the decimal marks on.

// A "·" before each "(" that follows a lone letter which the bracket holds
// again: x(x+1) is a product, sen(x), f(x) and \pi(x) are not.
std::u32string products_before_brackets(const std::u32string& c) {
  std::u32string out;
  out.reserve(c.size() + 4);
  for (std::size_t i = 0; i < c.size(); ++i) {
    // The letter must stand alone: in sen(n) the n follows another letter and gets no dot, while
    // in 2x(x+1) the x follows a digit, giving 2x·(x+1).
    if (c[i] == U'(' && i > 0 && i + 1 < c.size() && is_letter(c[i - 1]) &&
        (i < 2 || (!is_letter(c[i - 2]) && c[i - 2] != U'\\'))) {
      // Counting depth finds this bracket's own partner, so in x((x+1)+2) the inner ")" is passed
      // over. Without a partner, close reaches the end and no dot is added.
      std::size_t depth = 1;
      std::size_t close = i + 1;
      for (; close < c.size(); ++close) {
        if (c[close] == U'(') ++depth;
        if (c[close] == U')' && --depth == 0) break;
      }
      if (close < c.size() && std::u32string_view(c).substr(i + 1, close - i - 1).find(c[i - 1]) != std::u32string::npos)
        out.push_back(kMiddleDot);
    }
    out.push_back(c[i]);
  }
  return out;
}

// One "±" becomes two alternatives joined by " ∨ "; none or several stay.
std::u32string plus_minus(const std::u32string& c) {
  const std::size_t at = c.find(kPlusMinus);
  if (at == std::u32string::npos || c.find(kPlusMinus, at + 1) != std::u32string::npos) return c;
  // The whole line is doubled, so that both sides are full equations: x = 2 ± 3 becomes x = 2 + 3
  // ∨ x = 2 − 3. The spaces around ∨ are needed, since alternatives cuts only there.
  std::u32string plus = c, minus = c;
  plus[at] = U'+';
  minus[at] = kMinus;
  return plus + U" \u2228 " + minus;
}

// A periodic solution that names its whole-number parameter is read whole.
bool names_a_family(const std::u32string& c) {
  // The engine is asked only when one of these signs is present; a line it cannot interpret counts
  // as no family.
  if (c.find_first_of(U"{,\u2208\u2228") == std::u32string::npos) return false;
  const auto read = scalar::interpret(encode(c), "reading");
  return read && !algebra::lines::family_letters(read->item).empty();
}

// The pieces of the text between the "∨" signs that have a space on both sides.
std::vector<std::u32string_view> alternatives(std::u32string_view c) {
  // The pieces are views into c, which must outlive them. The loop leaves out the first and last
  // characters, so both neighbours of c[i] exist; a line without a cut comes back as one piece.
  std::vector<std::u32string_view> pieces;
  std::size_t from = 0;
  for (std::size_t i = 1; i + 1 < c.size(); ++i) {
    if (c[i] != kOr || !spelling::is_space(c[i - 1]) || !spelling::is_space(c[i + 1])) continue;
    pieces.push_back(strip(c.substr(from, i - from)));
    from = i + 1;
  }
  pieces.push_back(strip(c.substr(from)));
  return pieces;
}

// Equations joined by "or" as one product equal to zero.
std::optional<std::u32string> product_of_equations(const std::vector<std::u32string_view>& pieces) {
  if (pieces.size() < 2) return std::nullopt;
  for (std::u32string_view piece : pieces)
    if (std::count(piece.begin(), piece.end(), U'=') != 1) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.push_back(kMiddleDot);
    // x = 1 ∨ x = 2 becomes ((x) − (1))·((x) − (2)) = 0, which holds when at least one equation
    // does. The inner brackets keep a right side such as 2 + 3 whole under the minus sign.
    const std::size_t equals = pieces[i].find(U'=');
    out += U"((";
    out += strip(pieces[i].substr(0, equals));
    out += U") \u2212 (";
    out += strip(pieces[i].substr(equals + 1));
    out += U"))";
  }
  out += U" = 0";
  return out;
}

// a < m ≤ b as a < m ∧ m ≤ b.
std::optional<std::u32string> chained_inequality(std::u32string_view c) {
  struct Sign {
    std::size_t at;
    std::size_t size;
  };
  std::vector<Sign> signs;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char32_t ch = c[i];
    if (ch == U'<' || ch == U'>') {
      const bool with_equals = i + 1 < c.size() && c[i + 1] == U'=';
      signs.push_back({i, with_equals ? 2U : 1U});
      // Steps over the "=" of "<=" or ">=", which the last branch would otherwise meet as an
      // equals sign and give up on.
      if (with_equals) ++i;
    } else if (ch == kLessEqual || ch == kGreaterEqual) {
      signs.push_back({i, 1});
    } else if (ch == U'=' || ch == kAnd || ch == kOr || ch == kNotEqual) {
      return std::nullopt;
    }
  }
  // Only a double inequality is rewritten: 1 < m <= 3 has signs at 2 and 6, the middle is cut from
  // between them, and the result is 1 < m ∧ m <= 3. An empty side leaves the line alone.
  if (signs.size() != 2) return std::nullopt;
  const std::u32string_view a = strip(c.substr(0, signs[0].at));
  const std::u32string_view m = strip(c.substr(signs[0].at + signs[0].size, signs[1].at - signs[0].at - signs[0].size));
  const std::u32string_view b = strip(c.substr(signs[1].at + signs[1].size));
  if (a.empty() || m.empty() || b.empty()) return std::nullopt;
  const std::u32string_view s1 = c.substr(signs[0].at, signs[0].size);
  const std::u32string_view s2 = c.substr(signs[1].at, signs[1].size);
  std::u32string out;
  out.append(a).append(U" ").append(s1).append(U" ").append(m).append(U" \u2227 ");
  out.append(m).append(U" ").append(s2).append(U" ").append(b);
  return out;
}

// With a decimal point: the thousands mark dropped where it stands after a
// digit and before a group of exactly three digits.
std::u32string without_thousands(const std::u32string& c, char32_t mark) {
  std::u32string out;
  out.reserve(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    // 1,234,567 loses both marks, while 1,2345 and 12,34 keep theirs. The tests read the untouched
    // input, so dropping one mark does not affect the next.
    const bool grouped = c[i] == mark && i > 0 && is_digit(c[i - 1]) && i + 3 < c.size() && is_digit(c[i + 1]) &&
                         is_digit(c[i + 2]) && is_digit(c[i + 3]) && (i + 4 == c.size() || !is_digit(c[i + 4]));
    if (!grouped) out.push_back(c[i]);
  }
  return out;
}

// The Portuguese names of the greatest common divisor and the least common
// multiple, whose commas separate arguments whatever the notation.
constexpr std::u32string_view kArgumentWords[] = {U"mmc", U"mdc", U"m.m.c.", U"m.d.c."};

// With a decimal comma: each comma between two digits made a point, unless it
// separates the arguments of mmc or mdc.
std::u32string commas_made_points(std::u32string c) {
  // depth counts the open brackets, and opened holds the depths of those that belong to an
  // argument word. In mmc((1,5),2) the first comma is at depth 2 and becomes a point; the second
  // is at depth 1, the argument level, and stays.
  std::size_t depth = 0;
  std::vector<std::size_t> opened;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::u32string_view rest = std::u32string_view(c).substr(i);
    bool argument_bracket = false;
    for (std::u32string_view word : kArgumentWords) {
      if (!rest.starts_with(word)) continue;
      std::size_t j = word.size();
      while (j < rest.size() && scalar::text::is_white_space(rest[j])) ++j;
      if (j < rest.size() && rest[j] == U'(') {
        ++depth;
        opened.push_back(depth);
        // Moves to the "(" itself, already counted above; the loop's own step then passes it, so
        // it is not counted twice.
        i += j;
        argument_bracket = true;
        break;
      }
    }
    if (argument_bracket) continue;
    if (c[i] == U'(') {
      ++depth;
    } else if (c[i] == U')') {
      // The bracket's depth is compared before it is lowered, or the wrong entry would be tested.
      // A stray ")" leaves depth at 0 instead of wrapping round.
      if (!opened.empty() && opened.back() == depth) opened.pop_back();
      if (depth > 0) --depth;
    } else if (c[i] == U',') {
      const bool separates_arguments = !opened.empty() && opened.back() == depth;
      if (!separates_arguments && i > 0 && i + 1 < c.size() && is_digit(c[i - 1]) && is_digit(c[i + 1])) c[i] = U'.';
    }
  }
  return c;
}

}  // namespace

bool is_digit(char32_t c) {
  // ASCII is answered directly; only other characters cost a string and a pattern match.
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return one_character_matches(DIGIT(), c);
}

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return one_character_matches(LETTER(), c);
}

const Pattern& RELATION() {
  static const Pattern pattern("[=<>\u2264\u2265\u2260]");
  return pattern;
}

const Pattern& INEQUALITY() {
  static const Pattern pattern("[<>\u2264\u2265]");
  return pattern;
}

// A bare "m" is not in the list, so 5m is no measure; 5 cm and (2+3) cm are, and 5 kgf is not.
const Pattern& UNITS() {
  static const Pattern pattern(R"((?i)[\d)]\s*(?:cm|mm|km|dm|kg|mg|ml|cl|dl|kz)(?:[^\p{L}]|\z))");
  return pattern;
}

std::string vertex_letters(std::string_view text) {
  return VERTEX().replace(text, [text](const Pattern::Match& m) -> std::string {
    return m.text(text, 1) == "x" ? "U" : "W";
  });
}

std::u32string decimal_points_in(std::string_view text, const notation::Notation& row) {
  std::u32string c = decode(text);
  if (row.decimal == ".") {
    const std::u32string mark = decode(row.thousands);
    // Without a single-character thousands mark there is nothing to drop, and the text is returned
    // as decoded.
    if (mark.size() != 1) return c;
    return without_thousands(c, mark.front());
  }
  return commas_made_points(std::move(c));
}

std::optional<Point> point_of_in(std::string_view text, const notation::Notation& row) {
  const std::optional<Pattern::Match> pair = PAIR().first(text);
  if (!pair) return std::nullopt;
  const std::string_view content = pair->text(text, 2);
  const auto halves = [&](std::size_t cut) {
    return std::pair{trimmed(content.substr(0, cut)), trimmed(content.substr(cut + 1))};
  };
  std::string x, y;
  if (row.decimal == ".") {
    // A semicolon wins over a comma as the separator. Both are one byte, so cutting around them
    // cannot split a UTF-8 character.
    std::size_t cut = content.find(';');
    if (cut == std::string_view::npos) cut = content.find(',');
    if (cut == std::string_view::npos) return std::nullopt;
    std::tie(x, y) = halves(cut);
    if (!NUMBER_WITH_POINT().found(x) || !NUMBER_WITH_POINT().found(y)) return std::nullopt;
  } else if (const std::size_t cut = content.find(';'); cut != std::string_view::npos) {
    std::tie(x, y) = halves(cut);
    if (!NUMBER_WITH_COMMA().found(x) || !NUMBER_WITH_COMMA().found(y)) return std::nullopt;
  } else {
    // With a decimal comma and no semicolon, only whole numbers make a point: (2,5) is x = 2, y =
    // 5, while (1,5,2) is cut into 1 and 5,2 and refused.
    const std::size_t comma = content.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::tie(x, y) = halves(comma);
    if (!WHOLE().found(x) || !WHOLE().found(y)) return std::nullopt;
  }
  Point point{std::move(x), std::move(y), std::nullopt};
  if (pair->has(1)) point.name = std::string(pair->text(text, 1));
  return point;
}

std::optional<Point> point_of(std::string_view text) { return point_of_in(text, notation::Notation::portuguese()); }

std::string reading_in(std::string_view written, const notation::Notation& row) {
  const std::string text = vertex_letters(written);
  // The name is dropped here: V = (2,5; 3) under a decimal comma gives x = 2.5 ∧ y = 3.
  if (const std::optional<Point> point = point_of_in(text, row))
    return "x = " + encode(decimal_points_in(point->x, row)) + " \u2227 y = " + encode(decimal_points_in(point->y, row));

  const std::u32string read = plus_minus(products_before_brackets(decimal_points_in(text, row)));
  // Must come before the product step, which would cut a family at its ∨ and draw a closing ", k ∈
  // Z" into the last factor's brackets.
  if (names_a_family(read)) return encode(read);
  if (auto product = product_of_equations(alternatives(read))) return encode(*product);
  if (auto chained = chained_inequality(read)) return encode(*chained);
  return encode(read);
}

}  // namespace lumaro::marking::reading
