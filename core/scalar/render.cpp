/*
 * Writes expressions, relations and whole items as LaTeX, appending to one string that is handed
 * down the recursion. Expr::render compares the strength of a node with the level asked for by its
 * place, adds brackets if the node is weaker, and passes it to Writer, which renders the children
 * at levels of their own. Minus signs are handled apart from the levels, because a negative number
 * or a product led by one changes how its neighbours are joined. Angles of trigonometric functions
 * take a separate path that adds degree marks and Greek commands. A final helper scans input text
 * for differentials and shares nothing with the writing.
 */
#include "core/scalar/render.hpp"

#include <charconv>

#include "core/notation/notation.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/text.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::scalar {
namespace {

void put_int(std::string& out, long long n) {
  char buf[24];
  // The longest 64-bit value takes 20 characters with its sign, so the conversion fits in the
  // buffer and ec needs no test.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

bool negative_number(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_negative();
}

bool minus_one(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_negative() && r->value.neg().is_one();
}

// Whether the text of a node starts with a minus of its own: a negative
// number, or a product led by one (-3 \cdot x, -x).
bool signed_node(const Expr& e) {
  if (negative_number(e)) return true;
  const auto* m = std::get_if<Expr::Multiply>(&e);
  return m != nullptr && !m->factors.empty() && negative_number(m->factors.front());
}

// The strength of a node: how tightly its text binds. A negative number binds
// as a negation does.
int strength(const Expr& e) {
  // The cases are positions in the variant behind Expr. Reordering its alternatives or inserting
  // one shifts these numbers and silently changes where brackets appear.
  switch (e.index()) {
    case 3: return 1;         // Add
    case 2: case 4: return 2;  // Negate, Multiply
    case 6: case 15: return 3; // IntegerPower, Power
    default: return negative_number(e) ? 2 : 5;
  }
}

// The content is rendered at level 0, which no strength falls below, so it never gets a second
// pair of brackets.
void wrapped(std::string& out, const Expr& e) {
  out += "\\left(";
  e.render(out, 0);
  out += "\\right)";
}

// A symbol's name, with α and β as their commands (angles only).
void angle_letter(std::string& out, const std::string& id) {
  const std::string n = name(id);
  if (n == "α") out += "\\alpha";
  else if (n == "β") out += "\\beta";
  else out += n;
}

// Writes an angle with a mark on each number: a sum of 45 and a negated 30 becomes 45^\circ -
// 30^\circ. Nodes of other kinds fall through to the ordinary rendering and get no mark.
void degrees(std::string& out, const Expr& angle) {
  if (const auto* r = std::get_if<Expr::Rational>(&angle)) {
    out += r->value.latex();
    out += "^\\circ";
  } else if (const auto* s = std::get_if<Expr::Symbol>(&angle)) {
    angle_letter(out, s->id);
  } else if (const auto* n = std::get_if<Expr::Negate>(&angle)) {
    out += '-';
    degrees(out, *n->value);
  } else if (const auto* a = std::get_if<Expr::Add>(&angle)) {
    for (std::size_t i = 0; i < a->terms.size(); ++i) {
      const Expr& t = a->terms[i];
      const auto* neg = std::get_if<Expr::Negate>(&t);
      // A leading negation goes through the recursion and gets a tight minus. A later one supplies
      // the spaced minus that joins it to the term before.
      if (i == 0) {
        degrees(out, t);
      } else if (neg != nullptr) {
        out += " - ";
        degrees(out, *neg->value);
      } else {
        out += " + ";
        degrees(out, t);
      }
    }
  } else {
    angle.render(out, 0);
  }
}

void trig_argument(std::string& out, const Expr& angle) {
  // Sums are caught first, so they stay written out term by term in brackets and do not reach
  // trig_degrees.
  if (std::holds_alternative<Expr::Add>(angle)) {
    out += "\\left(";
    degrees(out, angle);
    out += "\\right)";
  } else if (auto d = trig_degrees(angle)) {
    out += d->latex();
    out += "^\\circ";
  } else if (const auto* s = std::get_if<Expr::Symbol>(&angle)) {
    angle_letter(out, s->id);
  } else {
    wrapped(out, angle);
  }
}

void derivative(std::string& out, const Expr::Derivative& d) {
  // Order 0 stands for a differential, written d(...), and returns before the variable is looked
  // at.
  if (d.order == 0) {
    out += "d";
    wrapped(out, *d.of);
    return;
  }
  const auto* of_symbol = std::get_if<Expr::Symbol>(&*d.of);
  // Without a variable the order is shown by primes, one for each: order 2 of f gives f''.
  if (d.by.empty()) {
    const std::string primes(d.order, '\'');
    if (of_symbol != nullptr) {
      out += name(of_symbol->id);
      out += primes;
      if (d.at) wrapped(out, **d.at);
    } else {
      wrapped(out, *d.of);
      out += primes;
    }
    return;
  }
  std::string order;
  // The exponent is left out for order 1 and otherwise appears twice, after the upper d and after
  // the variable: \frac{d^{2}y}{dx^{2}}.
  if (d.order != 1) {
    order = "^{";
    put_int(order, d.order);
    order += "}";
  }
  out += "\\frac{d";
  out += order;
  if (of_symbol != nullptr) out += name(of_symbol->id);
  out += "}{d";
  out += name(d.by);
  out += order;
  out += "}";
  // Only a plain symbol goes inside the numerator. A compound operand follows the fraction in
  // brackets.
  if (of_symbol == nullptr) wrapped(out, *d.of);
}

void count(std::string& out, const Expr::Count& c) {
  const auto& letters = notation::Notation::source().counting;
  // The empty group carries the upper index, which would otherwise attach to whatever was written
  // just before.
  out += "{}^{";
  c.n->render(out, 0);
  out += "}";
  if (c.which == "comb") {
    out += letters.combinations;
  } else {
    out += letters.arrangements;
    // Any kind other than comb and arr shares the arrangements letter and is told apart by the
    // prime.
    if (c.which != "arr") out += "'";
  }
  out += "_{";
  c.k->render(out, 0);
  out += "}";
}

// Has one overload for each kind of node and appends to the caller's string. It does not bracket
// the node it is given as a whole; that decision belongs to Expr::render, so children must go
// through render or wrapped.
struct Writer {
  std::string& out;

  void operator()(const Expr::Rational& r) const { out += r.value.latex(); }
  void operator()(const Expr::Symbol& s) const { out += name(s.id); }
  void operator()(const Expr::Negate& n) const {
    out += '-';
    // Level 3 brackets sums, products, negations and negative numbers: -(x + 1), -(-3).
    n.value->render(out, 3);
  }
  void operator()(const Expr::Add& a) const {
    for (std::size_t i = 0; i < a.terms.size(); ++i) {
      const Expr& t = a.terms[i];
      if (const auto* neg = std::get_if<Expr::Negate>(&t)) {
        out += i == 0 ? "-" : " - ";
        neg->value->render(out, 2);
      } else if (i != 0 && signed_node(t)) {
        // A negative term is subtracted: x - 1, not x + -1.
        out += " - ";
        magnitude(t);
      } else {
        if (i != 0) out += " + ";
        // Level 1 brackets nothing, so a sum nested in a sum runs on without brackets.
        t.render(out, 1);
      }
    }
  }
  // The factors from `from` on. `lead` tells whether a factor was written
  // just before them (they then all follow a separator); `after_minus`
  // whether a minus was, so that a first factor with a sign of its own is
  // wrapped.
  void factors(const std::vector<Expr>& fs, std::size_t from, bool lead, bool after_minus) const {
    for (std::size_t i = from; i < fs.size(); ++i) {
      const Expr& f = fs[i];
      const bool first = i == from && !lead;
      if (!first) {
        // A number directly before a square root needs no separator: 2\sqrt{3}. Looking at fs[i -
        // 1] is valid because a factor that is not first always has one before it in the list,
        // even when writing starts at index 1.
        const bool touching =
            std::holds_alternative<Expr::Root>(f) && std::holds_alternative<Expr::Rational>(fs[i - 1]);
        if (!touching) out += " \\cdot ";
      }
      // The first factor is wrapped only if a minus was just written and it has its own sign.
      // Later factors are wrapped whenever they are negative numbers: x \cdot (-3).
      if (first ? after_minus && signed_node(f) : negative_number(f)) {
        wrapped(out, f);
      } else {
        f.render(out, 2);
      }
    }
  }
  // A node with a sign of its own (signed_node) written without that sign,
  // for the place after a written minus; a coefficient 1 left is not written.
  void magnitude(const Expr& e) const {
    if (const auto* r = std::get_if<Expr::Rational>(&e)) {
      out += r->value.neg().latex();
      return;
    }
    const auto& m = std::get<Expr::Multiply>(e);
    const Expr& lead = m.factors.front();
    // A product whose only factor is -1 takes the other branch and writes 1, since leaving it out
    // would put nothing after the minus.
    if (minus_one(lead) && m.factors.size() > 1) {
      factors(m.factors, 1, false, true);
    } else {
      out += std::get<Expr::Rational>(lead).value.neg().latex();
      factors(m.factors, 1, true, false);
    }
  }
  void operator()(const Expr::Multiply& m) const {
    // A product led by -1 is written as its negation: -x, not -1 \cdot x.
    if (m.factors.size() > 1 && minus_one(m.factors.front())) {
      out += '-';
      factors(m.factors, 1, false, true);
      return;
    }
    factors(m.factors, 0, false, false);
  }
  void operator()(const Expr::Divide& d) const {
    out += "\\frac{";
    d.numerator->render(out, 0);
    out += "}{";
    d.denominator->render(out, 0);
    out += "}";
  }
  // A power of a trigonometric call is written with the exponent on the
  // function's name (sen^{2} 30°): raising the whole call would put a second
  // superscript on a degree mark.
  bool trig_power(const Expr& b, const auto& exponent) const {
    const auto* t = std::get_if<Expr::Trig>(&b);
    if (t == nullptr) return false;
    out += "\\operatorname{";
    out += t->function;
    out += "}^{";
    exponent();
    out += "} ";
    trig_argument(out, *t->angle);
    return true;
  }
  void base(const Expr& b) const {
    if (negative_number(b)) {
      wrapped(out, b);
    } else {
      // Level 4 is above the strength of powers, so a power of a power keeps its brackets:
      // (x^{2})^{3}.
      b.render(out, 4);
    }
  }
  void operator()(const Expr::IntegerPower& p) const {
    if (trig_power(*p.base, [&] { put_int(out, p.exponent); })) return;
    base(*p.base);
    out += "^{";
    put_int(out, p.exponent);
    out += "}";
  }
  void operator()(const Expr::Power& p) const {
    if (trig_power(*p.base, [&] { p.exponent->render(out, 0); })) return;
    base(*p.base);
    out += "^{";
    p.exponent->render(out, 0);
    out += "}";
  }
  void operator()(const Expr::Call& c) const {
    out += name(c.function);
    wrapped(out, *c.argument);
  }
  void operator()(const Expr::Root& r) const {
    out += "\\sqrt{";
    r.radicand->render(out, 0);
    out += "}";
  }
  void operator()(const Expr::NthRoot& r) const {
    out += "\\sqrt[";
    put_int(out, r.index);
    out += "]{";
    r.radicand->render(out, 0);
    out += "}";
  }
  void operator()(const Expr::Common& c) const {
    out += c.greatest ? "\\operatorname{mdc}\\left(" : "\\operatorname{mmc}\\left(";
    for (std::size_t i = 0; i < c.of.size(); ++i) {
      if (i != 0) out += ", ";
      c.of[i].render(out, 0);
    }
    out += "\\right)";
  }
  void operator()(const Expr::Absolute& a) const {
    out += "\\left|";
    a.value->render(out, 0);
    out += "\\right|";
  }
  void operator()(const Expr::Trig& t) const {
    out += "\\operatorname{";
    out += t.function;
    out += "} ";
    trig_argument(out, *t.angle);
  }
  void operator()(const Expr::Constant& c) const { out += c.name == "pi" ? "\\pi" : "e"; }
  void operator()(const Expr::Real& r) const {
    out += "\\operatorname{";
    out += r.function;
    out += "}";
    wrapped(out, *r.argument);
  }
  void operator()(const Expr::Derivative& d) const { derivative(out, d); }
  void operator()(const Expr::Factorial& f) const {
    // Level 4 brackets sums, products and powers, so the mark applies to the whole operand: (n +
    // 1)!.
    f.value->render(out, 4);
    out += "!";
  }
  void operator()(const Expr::Count& c) const { count(out, c); }
};

}  // namespace

// Brackets appear only when the node is weaker than its place: x + 1 has strength 1, so it is
// bracketed as a factor at level 2 but not inside a fraction at level 0.
void Expr::render(std::string& out, std::uint8_t level) const {
  if (strength(*this) < level) {
    out += "\\left(";
    std::visit(Writer{out}, static_cast<const Base&>(*this));
    out += "\\right)";
  } else {
    std::visit(Writer{out}, static_cast<const Base&>(*this));
  }
}

std::string Expr::render(std::uint8_t level) const {
  std::string out;
  render(out, level);
  return out;
}

std::string degrees_latex(const Expr& angle) {
  std::string out;
  degrees(out, angle);
  return out;
}

namespace {

void relation(std::string& out, std::string_view op, const Expr& left, const Expr& right) {
  left.render(out, 0);
  if (op == "eq") out += " = ";
  else if (op == "ne") out += " \\ne ";
  else if (op == "lt") out += " < ";
  else if (op == "le") out += " \\le ";
  else if (op == "gt") out += " > ";
  else out += " \\ge ";
  right.render(out, 0);
}

}  // namespace

std::string relation_latex(std::string_view op, const Expr& left, const Expr& right) {
  std::string out;
  relation(out, op, left, right);
  return out;
}

std::string ScalarItem::latex() const {
  std::string out;
  std::visit(
      [&out](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, Expression>) {
          item.value.render(out, 0);
        } else if constexpr (std::is_same_v<T, Relation>) {
          relation(out, item.operator_, item.left, item.right);
        } else if constexpr (std::is_same_v<T, FunctionDefinition>) {
          out += name(item.function);
          out += "(";
          out += name(item.argument);
          out += ") = ";
          item.body.render(out, 0);
        } else {
          for (std::size_t i = 0; i < item.relations.size(); ++i) {
            if (i != 0) out += item.joiner == "and" ? " \\land " : " \\lor ";
            const Related& r = item.relations[i];
            relation(out, r.operator_, r.left, r.right);
          }
        }
      },
      static_cast<const Base&>(*this));
  return out;
}

// Looks for a d directly followed by an opening bracket. A letter or backslash before the d rules
// it out, as part of a longer name or a command: 2d(x) counts, ad(x) does not.
bool writes_differentials(std::string_view bytes) {
  const std::u32string t = text::decode(bytes);
  if (t.size() < 2) return false;
  // At the very start there is no character before the d to examine, so this position is tested
  // apart and the loop can begin at 2.
  if (t[0] == U'd' && t[1] == U'(') return true;
  for (std::size_t i = 2; i < t.size(); ++i) {
    if (t[i - 1] == U'd' && t[i] == U'(' && !text::is_ascii_letter(t[i - 2]) && t[i - 2] != U'\\') return true;
  }
  return false;
}

}  // namespace lumaro::scalar
