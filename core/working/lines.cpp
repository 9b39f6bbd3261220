/*
 * Turns equation texts into lists of addends and back into plain text or TeX, and finds and
 * replaces number literals in the raw text. Reading goes through the interpreter, then splits each
 * side into signed terms; writing first rebuilds each side as one sum. TeX comes from `tex` and
 * `written` calling each other: the first pairs a node with its earlier counterpart and adds
 * brackets, the second writes the node and descends. The literal functions work on the bytes of
 * the source text and do not parse it as an equation. No state is kept between calls.
 */
#include "core/working/lines.hpp"

#include <optional>
#include <set>
#include <utility>

#include "core/interpret/interpret.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/support/utf8.hpp"
#include "core/working/shapes.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

namespace {

// Opens a group that `marked` closes with one brace. `starts_with_digit` strips this same string,
// so both must go on using the one constant.
constexpr std::string_view kMark = "\\htmlClass{lv-mudou}{";

// Binding strength, compared with `context` in `tex`: a node weaker than its place asks for is
// bracketed. A negative number ranks with sums because it starts with a minus, so as a factor,
// where 3 is asked for, -2 (strength 1) gets brackets while 2 (4) and 3/4 (3) do not.
int precedence(const Expr& e) {
  if (std::holds_alternative<Expr::Add>(e) || std::holds_alternative<Expr::Negate>(e)) return 1;
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    if (r->value.is_negative()) return 1;
    return r->value.is_integer() ? 4 : 3;
  }
  if (std::holds_alternative<Expr::Multiply>(e)) return 2;
  if (std::holds_alternative<Expr::Divide>(e)) return 3;
  return 4;
}

// `before` takes part only for the same kind, and for sums and products only
// with as many parts.
const Expr* matching(const Expr& e, const Expr* before) {
  // With no counterpart nothing below this node is marked. The equal index is also what lets
  // `written` call std::get on `before` without a test, and the size checks below let it use one
  // `i` for both lists.
  if (before == nullptr || before->index() != e.index()) return nullptr;
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    if (std::get<Expr::Add>(*before).terms.size() != a->terms.size()) return nullptr;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    if (std::get<Expr::Multiply>(*before).factors.size() != m->factors.size()) return nullptr;
  }
  return before;
}

std::string marked(std::string body, bool mark) {
  if (!mark) return body;
  return std::string(kMark) + body + "}";
}

// Looks past change marks at the front, since a marked number still shows as digits and would run
// together with a number written before it.
bool starts_with_digit(std::string_view s) {
  while (s.starts_with(kMark)) s.remove_prefix(kMark.size());
  return !s.empty() && s.front() >= '0' && s.front() <= '9';
}

// `before` must be null or have passed `matching`; std::get would throw on another kind. Brackets
// round the node itself are left to `tex`, and this function only chooses the strength asked of
// each child.
std::string written(const Expr& e, const Expr* before) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    bool changed = before != nullptr && std::get<Expr::Rational>(*before).value != r->value;
    return marked(rational_tex(r->value), changed);
  }
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) return scalar::name(s->id);
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    const Expr* inner = before != nullptr ? std::get<Expr::Negate>(*before).value.operator->() : nullptr;
    // Strength 2 brackets a negated sum, so the minus covers all of it: -(x + 1), not -x + 1.
    return "-" + tex(*n->value, inner, 2);
  }
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    const auto* b = before != nullptr ? &std::get<Expr::Add>(*before) : nullptr;
    std::string out;
    for (std::size_t i = 0; i < a->terms.size(); ++i) {
      const Expr& t = a->terms[i];
      const Expr* bt = b != nullptr ? &b->terms[i] : nullptr;
      if (i == 0) {
        // The first term asks for only 1, so a leading minus stays bare, as in -x + 3.
        out += tex(t, bt, 1);
        continue;
      }
      // A later negated term turns its minus into the joining sign, giving x - 3x instead of x +
      // (-3x).
      if (const auto* n = std::get_if<Expr::Negate>(&t)) {
        const Expr* bn = nullptr;
        if (bt != nullptr) {
          if (const auto* bneg = std::get_if<Expr::Negate>(bt)) bn = bneg->value.operator->();
        }
        out += " - " + tex(*n->value, bn, 2);
        continue;
      }
      // Magnitudes are compared because the minus is written as the joining sign, outside the
      // mark. From 5 to -5 the 5 stays unmarked; from 5 to -3 the 3 is marked.
      if (const auto* r = std::get_if<Expr::Rational>(&t); r != nullptr && r->value.is_negative()) {
        bool changed = false;
        if (bt != nullptr) {
          if (const auto* br = std::get_if<Expr::Rational>(bt)) changed = br->value.abs() != r->value.abs();
        }
        out += " - " + marked(rational_tex(r->value.abs()), changed);
        continue;
      }
      out += " + " + tex(t, bt, 2);
    }
    return out;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    const auto* b = before != nullptr ? &std::get<Expr::Multiply>(*before) : nullptr;
    std::string out;
    for (std::size_t i = 0; i < m->factors.size(); ++i) {
      const Expr& f = m->factors[i];
      // Strength 3 brackets sums, negatives and nested products but leaves fractions bare.
      std::string part = tex(f, b != nullptr ? &b->factors[i] : nullptr, 3);
      if (i > 0) {
        // A number before a fraction also gets the sign: 2\frac{3}{2} would
        // read as the mixed number two and three halves.
        bool number_before = std::holds_alternative<Expr::Rational>(m->factors[i - 1]);
        // Factors otherwise stand side by side, as in 2x. A number in second place needs the sign,
        // or 2 times 3 would read as 23.
        bool times = std::holds_alternative<Expr::Rational>(f) || (number_before && starts_with_digit(part)) ||
                     (number_before && std::holds_alternative<Expr::Divide>(f));
        if (times) out += " \\times ";
      }
      out += part;
    }
    return out;
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    const auto* b = before != nullptr ? &std::get<Expr::Divide>(*before) : nullptr;
    return "\\frac{" + tex(*d->numerator, b != nullptr ? b->numerator.operator->() : nullptr, 0) + "}{" +
           tex(*d->denominator, b != nullptr ? b->denominator.operator->() : nullptr, 0) + "}";
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    const auto* b = before != nullptr ? &std::get<Expr::IntegerPower>(*before) : nullptr;
    return tex(*p->base, b != nullptr ? b->base.operator->() : nullptr, 5) + "^{" + std::to_string(p->exponent) + "}";
  }
  // Kinds not handled above use the expression's own renderer and carry no change marks.
  return e.render(0);
}

// The code point at `i` and its length in bytes; a byte that begins no
// well-formed sequence is one U+FFFD of one byte, which is no white space.
std::pair<char32_t, std::size_t> code_point(std::string_view s, std::size_t i) {
  const core::CodePoint read = core::utf8_per_byte(s, i);
  return {read.code, read.size};
}

}  // namespace

// An equation with no symbol at all, such as 2=3, is accepted: the loop over the names then has
// nothing to refuse.
std::optional<Line> read(std::string_view source) {
  auto reading = scalar::interpret(source, "s");
  if (!reading) return std::nullopt;
  const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&reading->item);
  if (relation == nullptr || relation->operator_ != "eq") return std::nullopt;
  std::set<std::string> ids;
  relation->left.symbols(ids);
  relation->right.symbols(ids);
  for (const std::string& id : ids) {
    if (id != kX) return std::nullopt;
  }
  Line line;
  for (const Expr& t : sh::terms(sh::flat(relation->left))) line.left.push_back(signed_of(t));
  for (const Expr& t : sh::terms(sh::flat(relation->right))) line.right.push_back(signed_of(t));
  return line;
}

// An empty list of texts gives an empty list and no refusal, so a caller that needs a first line
// must check for one. On a failure the lines already read are dropped.
Answer<std::vector<Line>> read_all(const std::vector<std::string>& texts) {
  std::vector<Line> out;
  for (const std::string& t : texts) {
    auto line = read(t);
    if (!line) return std::unexpected(Refused::Unread);
    out.push_back(std::move(*line));
  }
  return out;
}

// Keeps one entry per text in the same order, so a position in the result is also a position in
// `texts`.
std::vector<std::optional<Line>> read_each(const std::vector<std::string>& texts) {
  std::vector<std::optional<Line>> out;
  for (const std::string& t : texts) out.push_back(read(t));
  return out;
}

std::string side_text(const Member& member) { return slips::spell(sh::sum(member), 0); }

// `collect_like` compares these strings, so two lines that spell alike count as equal there even
// if their expressions are built differently.
std::string text(const Line& line) { return side_text(line.left) + "=" + side_text(line.right); }

std::string side_tex(const Member& member, const Member* earlier) {
  Expr now = sh::sum(member);
  if (earlier == nullptr) return tex(now, nullptr, 0);
  // Held in a local because `tex` gets its address and follows it down through the whole
  // recursion.
  Expr then = sh::sum(*earlier);
  return tex(now, &then, 0);
}

std::string latex(const Line& line, const Line* earlier) {
  return side_tex(line.left, earlier != nullptr ? &earlier->left : nullptr) + " = " +
         side_tex(line.right, earlier != nullptr ? &earlier->right : nullptr);
}

// Pairing is redone at each level, so a change of shape stops the marking in that branch alone.
// Brackets go outside the mark: a changed factor -3 is marked with its minus but without its
// brackets.
std::string tex(const Expr& e, const Expr* before, std::uint8_t context) {
  std::string out = written(e, matching(e, before));
  if (precedence(e) < context) return "\\left(" + out + "\\right)";
  return out;
}

// The minus goes in front of the whole fraction, so the numerator is always written without a
// sign.
std::string rational_tex(const Rational& value) {
  Rational magnitude = value.abs();
  std::string out = value.is_negative() ? "-" : "";
  if (magnitude.is_integer()) return out + magnitude.numerator();
  return out + "\\frac{" + magnitude.numerator() + "}{" + magnitude.denominator() + "}";
}

std::optional<std::pair<Poly, Poly>> sides(const Line& line) {
  auto left = sh::poly(sh::sum(line.left));
  if (!left) return std::nullopt;
  auto right = sh::poly(sh::sum(line.right));
  if (!right) return std::nullopt;
  return std::pair{std::move(*left), std::move(*right)};
}

// Lists, in one pass, the numbers that stand neither in a \frac denominator nor straight after a
// slash. In \frac{3x}{4}+5/2=7 it lists 3, 5 and 7 and passes over 4 and 2. `with_digits` counts
// in this list, so index 1 there is the 5. `end` is the byte just past the number.
std::vector<NumberLiteral> literals(std::string_view s) {
  struct Fraction {
    int depth;
    int groups;
  };
  std::vector<NumberLiteral> out;
  std::vector<Fraction> fractions;
  int depth = 0;
  bool in_denominator = false;
  int denominator_depth = 0;
  bool slash = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.substr(i).starts_with("\\frac")) {
      fractions.push_back({depth, 0});
      i += 5;
      continue;
    }
    char c = s[i];
    if (c == '(' || c == '{') {
      int was = depth;
      ++depth;
      // A brace group counts for the innermost pending fraction only if it opens at the depth
      // where that \frac stood. The second such group is the denominator.
      if (c == '{' && !fractions.empty() && fractions.back().depth == was) {
        if (++fractions.back().groups == 2) {
          in_denominator = true;
          denominator_depth = depth;
        }
      }
      slash = false;
      ++i;
      continue;
    }
    if (c == ')' || c == '}') {
      // Brackets inside the denominator close at a greater depth and leave the state alone, so in
      // \frac{1}{2(x+3)} both 2 and 3 are skipped.
      if (in_denominator && denominator_depth == depth) {
        if (!fractions.empty()) fractions.pop_back();
        in_denominator = false;
      }
      --depth;
      slash = false;
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      std::size_t end = i;
      while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
      if (in_denominator || slash) {
        slash = false;
      } else {
        out.push_back({i, end, std::string(s.substr(i, end - i))});
      }
      i = end;
      continue;
    }
    auto [point, length] = code_point(s, i);
    // White space keeps the flag, so 5 / 2 is treated like 5/2; any other character except a slash
    // clears it.
    if (!core::is_white_space(point)) slash = point == U'/';
    i += length;
  }
  return out;
}

std::optional<std::string> with_number(std::string_view s, std::size_t index, std::uint64_t number) {
  return with_digits(s, index, std::to_string(number));
}

std::optional<std::string> with_digits(std::string_view s, std::size_t index, std::string_view digits) {
  auto found = literals(s);
  // Also the answer for every index when the text has no listed number.
  if (index >= found.size()) return std::nullopt;
  const NumberLiteral& literal = found[index];
  std::string replacement(digits);
  // Setting literal 0 of 3x+2 to 1 gives x+2, and 3(x+1) gives (x+1). Only the byte right after
  // the literal is looked at, so before an equals sign or a space the 1 is written out.
  if (digits == "1" && literal.end < s.size()) {
    char next = s[literal.end];
    if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '(') replacement.clear();
  }
  return std::string(s.substr(0, literal.start)) + replacement + std::string(s.substr(literal.end));
}

std::pair<std::string, std::string> quantity(const Expr& e) { return {slips::spell(e, 0), tex(e, nullptr, 0)}; }

}  // namespace lumaro::working::book
