/*
 * Writes expressions, relations and whole items as plain text, and can then recast such text in a
 * given notation. Each node is spelled together with a strength, and spell puts brackets around a
 * text that is weaker than the place it goes into, so the two functions call each other down the
 * tree. The recasting step works on finished text and recognises calls, counts and points by their
 * exact punctuation, so a change to how those are spelled must be matched in in_notation.
 */
#include "core/slip_kinds/spell.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scalar/values.hpp"

namespace lumaro::slips {

namespace {

using scalar::Expr;

// The scale runs from 1 for a sum, through 2 for products, quotients, negations and negative or
// fractional numbers, and 3 for powers, up to this value for texts that are never bracketed.
constexpr std::uint8_t kStrongest = 4;

struct Spelled {
  std::string text;
  std::uint8_t strength;
};

std::string letter_of(std::string_view id) { return scalar::name(id); }

// A negative number is as strong as a product, so the level alone would not bracket it where a
// product is allowed. Callers test for it where its minus would follow another sign.
bool is_negative_rational(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_negative();
}

Spelled rational_text(const Rational& value) {
  // The positive part is spelled at level 3, which brackets a fraction but not an integer: -3/4
  // becomes "-(3/4)" and -3 becomes "-3". Negation makes the value positive, so this recurses
  // once.
  if (value.is_negative()) return {"-" + spell(Expr::Rational{value.neg()}, 3), 2};
  if (value.is_integer()) return {value.numerator(), kStrongest};
  return {value.numerator() + "/" + value.denominator(), 2};
}

// Joins factors with a dot unless the pair reads clearly without one. The choice depends on the
// current factor and the one before it, so `previous` must follow every factor written.
Spelled product_text(const Expr::Multiply& m) {
  std::string out;
  const Expr* previous = nullptr;
  for (const Expr& f : m.factors) {
    if (previous == nullptr) {
      out = spell(f, 2);
      previous = &f;
      continue;
    }
    // These factors have strength 2 and would pass unbracketed at level 2, giving "x·-2". They get
    // their brackets by hand, as in "x·(-2)". The first factor does not come here, so a leading
    // minus stays bare.
    if (std::holds_alternative<Expr::Negate>(f) || std::holds_alternative<Expr::Divide>(f) ||
        is_negative_rational(f)) {
      out += "·(" + spell(f, 0) + ")";
      previous = &f;
      continue;
    }
    std::string s = spell(f, 2);
    const Expr& p = *previous;
    // The second argument serves only to name a node type; its value is ignored.
    auto is = [](const Expr& e, auto tag) { return std::holds_alternative<decltype(tag)>(e); };
    // A text that opens with a bracket needs no dot, whether the bracket surrounds the whole
    // factor or just the base of a power: "2(x+1)" and "2(x+1)^2".
    bool bare = s.starts_with("(");
    // A letter joins a number directly, as in "2x", but two letters keep the dot, as in "x·y".
    // Side by side they would form one run of letters, which in_notation reads as a single word.
    if (is(f, Expr::Symbol{}) && !is(p, Expr::Symbol{})) bare = true;
    // A power of a letter follows a number without a dot, as in "2x^2", but keeps the dot after a
    // letter or another integer power, as in "x·y^2" and "x^2·y^3".
    if (const auto* ip = std::get_if<Expr::IntegerPower>(&f);
        ip && is(*ip->base, Expr::Symbol{}) && !is(p, Expr::Symbol{}) && !is(p, Expr::IntegerPower{}))
      bare = true;
    if (is(f, Expr::Root{}) && is(p, Expr::Rational{})) bare = true;
    if (const auto* c = std::get_if<Expr::Constant>(&f);
        c && c->name == "pi" && (is(p, Expr::Rational{}) || is(p, Expr::Symbol{})))
      bare = true;
    if (!bare) out += "·";
    out += s;
    previous = &f;
  }
  return {out, 2};
}

Spelled derivative_text(const Expr::Derivative& d) {
  // Order 0 is written as a differential. Higher orders use a quotient when `by` names a variable,
  // and primes otherwise.
  if (d.order == 0) return {"d(" + spell(*d.of, 0) + ")", kStrongest};
  std::string mark = d.order == 1 ? "" : "^" + std::to_string(d.order);
  std::string primes(d.order, '\'');
  const auto* of_symbol = std::get_if<Expr::Symbol>(&*d.of);
  if (!d.by.empty()) {
    // With order 2, y differentiated by x gives "d^2y/dx^2"; order 1 leaves the mark empty and
    // gives "dy/dx".
    if (of_symbol != nullptr) return {"d" + mark + letter_of(of_symbol->id) + "/d" + letter_of(d.by) + mark, kStrongest};
    return {"d" + mark + "/d" + letter_of(d.by) + mark + "(" + spell(*d.of, 0) + ")", kStrongest};
  }
  if (of_symbol != nullptr) {
    // The primes come before the point of evaluation, so a second derivative of f at 2 reads
    // "f''(2)".
    std::string text = letter_of(of_symbol->id) + primes;
    if (d.at) text += "(" + spell(**d.at, 0) + ")";
    return {text, kStrongest};
  }
  return {"(" + spell(*d.of, 0) + ")" + primes, kStrongest};
}

Spelled spelled(const Expr& expr) {
  return std::visit(
      [&](const auto& node) -> Spelled {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          return rational_text(node.value);
        } else if constexpr (std::is_same_v<T, Expr::Symbol>) {
          return {letter_of(node.id), kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          const Expr& v = *node.value;
          // Brackets are added by hand because level 2 would let both cases through and put two
          // minus signs side by side: the negation of -x is "-(-x)".
          if (std::holds_alternative<Expr::Negate>(v) || is_negative_rational(v)) return {"-(" + spell(v, 0) + ")", 2};
          return {"-" + spell(v, 2), 2};
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          std::string out;
          bool first = true;
          for (const Expr& t : node.terms) {
            std::string s = spell(t, 1);
            // A term that already starts with a minus supplies its own sign, so x and -3 give
            // "x-3" and not "x+-3".
            if (!first && !s.starts_with("-")) out += "+";
            out += s;
            first = false;
          }
          return {out, 1};
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          return product_text(node);
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          // The denominator needs more strength than the numerator, because a product after the
          // slash must stay together: a·b over c is "a·b/c", but a over b·c is "a/(b·c)".
          return {spell(*node.numerator, 2) + "/" + spell(*node.denominator, 3), 2};
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          std::string e = std::to_string(node.exponent);
          if (node.exponent < 0) e = "(" + e + ")";
          // Requiring the top strength of the base keeps a sign or an inner power inside the
          // brackets, as in "(-2)^2" and "(x^2)^3".
          return {spell(*node.base, 4) + "^" + e, 3};
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          return {spell(*node.base, 4) + "^(" + spell(*node.exponent, 0) + ")", 3};
        } else if constexpr (std::is_same_v<T, Expr::Call>) {
          return {letter_of(node.function) + "(" + spell(*node.argument, 0) + ")", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          const Expr& r = *node.radicand;
          if (const auto* s = std::get_if<Expr::Symbol>(&r)) return {"√" + letter_of(s->id), kStrongest};
          // Only a nonnegative integer goes straight after the root sign, as in "√5"; a fraction
          // is bracketed, as in "√(2/3)".
          if (const auto* q = std::get_if<Expr::Rational>(&r); q && q->value.is_integer() && !q->value.is_negative())
            return {"√" + q->value.numerator(), kStrongest};
          return {"√(" + spell(r, 0) + ")", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          std::string out = node.greatest ? "mdc(" : "mmc(";
          for (std::size_t i = 0; i < node.of.size(); ++i) {
            if (i > 0) out += ",";
            out += spell(node.of[i], 0);
          }
          return {out + ")", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Absolute>) {
          return {"|" + spell(*node.value, 0) + "|", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          // An angle that converts to degrees is written as a number with the degree sign, and a
          // negative one is bracketed before it, as in "(-30)°". Other angles need the top
          // strength, so 2x becomes "(2x)".
          if (std::optional<Rational> degrees = scalar::trig_degrees(*node.angle))
            return {node.function + " " + spell(Expr::Rational{*degrees}, 4) + "°", kStrongest};
          return {node.function + " " + spell(*node.angle, 4), kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Constant>) {
          return {node.name == "pi" ? "π" : "e", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Real>) {
          return {node.function + "(" + spell(*node.argument, 0) + ")", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          return derivative_text(node);
        } else if constexpr (std::is_same_v<T, Expr::NthRoot>) {
          return {"√[" + std::to_string(node.index) + "](" + spell(*node.radicand, 0) + ")", kStrongest};
        } else if constexpr (std::is_same_v<T, Expr::Factorial>) {
          return {spell(*node.value, 4) + "!", kStrongest};
        } else {
          // A node type added to the expression without a branch of its own ends up here and stops
          // the build until it is given a spelling.
          static_assert(std::is_same_v<T, Expr::Count>);
          std::string name = node.which == "arr" ? "A" : node.which == "comb" ? "C" : "A'";
          return {name + "(" + spell(*node.n, 0) + ", " + spell(*node.k, 0) + ")", kStrongest};
        }
      },
      static_cast<const Expr::Base&>(expr));
}

std::string_view sign_of(std::string_view op) {
  if (op == "eq") return "=";
  if (op == "ne") return "≠";
  if (op == "lt") return "<";
  if (op == "le") return "≤";
  if (op == "gt") return ">";
  // Any operator text not matched above gets this sign, so a new operator needs its own test
  // before this line.
  return "≥";
}

}  // namespace

// The sum x+1 comes back bare at level 1 and as "(x+1)" at level 2. Level 0 never adds outer
// brackets, which suits whole lines and the insides of brackets already written.
std::string spell(const Expr& expr, std::uint8_t level) {
  Spelled s = spelled(expr);
  if (s.strength < level) return "(" + s.text + ")";
  return std::move(s.text);
}

std::string written(const Expr& expr) { return spell(expr, 0); }

std::string written_relation(std::string_view op, const Expr& left, const Expr& right) {
  return spell(left, 0) + std::string(sign_of(op)) + spell(right, 0);
}

std::string written_item(const scalar::ScalarItem& item) {
  return std::visit(
      [](const auto& node) -> std::string {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, scalar::ScalarItem::Expression>) {
          return spell(node.value, 0);
        } else if constexpr (std::is_same_v<T, scalar::ScalarItem::Relation>) {
          return written_relation(node.operator_, node.left, node.right);
        } else if constexpr (std::is_same_v<T, scalar::ScalarItem::FunctionDefinition>) {
          return letter_of(node.function) + "(" + letter_of(node.argument) + ")=" + spell(node.body, 0);
        } else {
          // Any joiner other than "and" is written as "or". The joint goes only between relations,
          // so x<1 and x>3 under "or" give "x<1∨x>3", and an empty list gives an empty text.
          std::string joint = node.joiner == "and" ? "∧" : "∨";
          std::string out;
          for (std::size_t i = 0; i < node.relations.size(); ++i) {
            if (i > 0) out += joint;
            const scalar::Related& r = node.relations[i];
            out += written_relation(r.operator_, r.left, r.right);
          }
          return out;
        }
      },
      static_cast<const scalar::ScalarItem::Base&>(item));
}

// Both signs must occur somewhere in the line: "x=±3" does not count, while "x=(-b±√Δ)/(2a)" does.
// Plain symbols and LaTeX commands are both searched for.
bool written_with_formula(std::string_view line) {
  auto has = [&](std::string_view part) { return line.find(part) != std::string_view::npos; };
  bool plus_minus = has("±") || has("∓") || has("\\pm") || has("\\mp");
  bool division = has("/") || has(":") || has("÷") || has("\\frac") || has("\\div");
  return plus_minus && division;
}

Named with_place(Named values, const Expr& place) {
  values.emplace_back("place", spell(place, 0));
  return values;
}

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the bracket that opens at `open` holds ", " outside any bracket of
// its own: the two arguments of a count, which a call never has.
bool holds_two_arguments(std::string_view text, std::size_t open) {
  // Depth is 1 directly inside the opening bracket, so "C(5, 2)" qualifies while the separator in
  // "C(f(1, 2))" lies at depth 2 and is passed over. A bracket that never closes without such a
  // separator gives false.
  int depth = 0;
  for (std::size_t at = open; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')' && --depth == 0) return false;
    if (depth == 1 && text.substr(at).starts_with(", ")) return true;
  }
  return false;
}

}  // namespace

// Copies the text from left to right, replacing function names, separators and the percent wording
// by those of the row. Characters outside ASCII pass through byte by byte, since no byte of theirs
// equals a character tested here.
std::string in_notation(std::string_view spelled, const notation::Notation& row) {
  using notation::FunctionKind;
  constexpr std::string_view kOf = "% de ";
  std::string out;
  out.reserve(spelled.size() + 8);
  // For each open bracket, whether its arguments are separated by "," (an
  // mmc or mdc), by ", " (a count) or not at all.
  enum class Arguments : unsigned char { None, Comma, CommaSpace };
  std::vector<Arguments> open;
  // A row that separates coordinates by ";" keeps a point as the rules wrote it.
  const bool semicolon_row = row.pointSeparator.find(';') != std::string::npos;
  for (std::size_t at = 0; at < spelled.size();) {
    const char c = spelled[at];
    if (ascii_letter(c) && (at == 0 || !ascii_letter(spelled[at - 1]))) {
      std::size_t end = at;
      while (end < spelled.size() && ascii_letter(spelled[end])) ++end;
      const std::string_view word = spelled.substr(at, end - at);
      const bool primed = end < spelled.size() && spelled[end] == '\'';
      // A prime may stand between name and bracket, as in "A'(5, 2)", so the call test looks past
      // it.
      const std::size_t after = primed ? end + 1 : end;
      const bool call = after < spelled.size() && spelled[after] == '(';
      const std::optional<FunctionKind> kind = notation::Notation::function_named(word);
      // The bracket is written and recorded here, and scanning resumes after it, so the general
      // branch below does not push it a second time.
      if (call && !primed && (word == "mmc" || word == "mdc")) {
        out += row.functions.name(word == "mmc" ? FunctionKind::Lcm : FunctionKind::Gcd);
        out += '(';
        open.push_back(Arguments::Comma);
        at = after + 1;
        continue;
      }
      // The separator test tells a count from a function that happens to be called A or C: "C(5,
      // 2)" takes the row's name, while "C(x)" stays as it is.
      if (call && (word == "A" || word == "C") && holds_two_arguments(spelled, after)) {
        out += word == "C" ? row.counting.combinations : row.counting.arrangements;
        if (primed) out += '\'';
        out += '(';
        open.push_back(Arguments::CommaSpace);
        at = after + 1;
        continue;
      }
      // A name alone at the end is a function named by itself ("you used cos
      // where sen was needed"); an mmc or mdc alone is a word of the slip
      // rules, not a call.
      const bool named = !primed && kind && *kind != FunctionKind::Lcm && *kind != FunctionKind::Gcd &&
                         (end == spelled.size() || spelled[end] == '(' || spelled[end] == ' ');
      out += named ? std::string_view(row.functions.name(*kind)) : word;
      at = end;
      continue;
    }
    if (spelled.substr(at).starts_with(kOf)) {
      out += "% " + row.words.of + " ";
      at += kOf.size();
      continue;
    }
    // The innermost open bracket decides what a comma or semicolon means, so these tests must come
    // before the bracket below changes the stack.
    const Arguments inside = open.empty() ? Arguments::None : open.back();
    if (c == ',' && inside == Arguments::Comma) {
      out += row.pointSeparator;
      ++at;
    } else if (c == ',' && inside == Arguments::CommaSpace && spelled.substr(at).starts_with(", ")) {
      // The space belongs to the separator being replaced, so both characters are consumed.
      out += row.pointSeparator;
      at += 2;
    } else if (c == ';' && inside == Arguments::None && !open.empty() && !semicolon_row) {
      // The coordinates of a point, which the rules write as "(2;-3)".
      out += row.pointSeparator;
      // Spaces after the semicolon are dropped too, leaving the row's separator to supply the
      // spacing.
      ++at;
      while (at < spelled.size() && spelled[at] == ' ') ++at;
    } else {
      // An ordinary bracket inside an mmc or mdc hides the outer rule until it closes, so its own
      // commas are copied unchanged. The emptiness test lets an unmatched closing bracket be
      // copied without popping an empty stack.
      if (c == '(') open.push_back(Arguments::None);
      if (c == ')' && !open.empty()) open.pop_back();
      out += c;
      ++at;
    }
  }
  return out;
}

}  // namespace lumaro::slips
