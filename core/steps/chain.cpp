/*
 * Supplies the pieces that step chains are put together from, and the two readings of an
 * expression they rest on: as text and as a polynomial. Parts and whole lines are spelled through
 * slips::spell, while say and its helper said call each other down the tree to write letter-free
 * values with decimals, adding brackets by binding level. For comparison, poly tries the quick
 * reader direct and then the general form; same compares two such results, and mono goes back from
 * a polynomial to an expression. A step that cannot be done passes an empty optional up to its
 * caller.
 */
#include "core/steps/chain.hpp"

#include <gmpxx.h>

#include <algorithm>

#include "core/budget/budget.hpp"
#include "core/algebra/form.hpp"
#include "core/json/record.hpp"
#include "core/slips/build.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::steps {

// ---- JSON ------------------------------------------------------------------

const json::Record& Part::json_record() {
  // The members made and took have no entry here, so a part rebuilt from JSON comes back without
  // its expressions; whatever needs them must work on the part as first built.
  static const json::Field fields[] = {
      json::field<&Part::from>("from"),
      json::field<&Part::to>("to"),
      json::field<&Part::kept>("kept", json::Presence::OmitWhenAbsent),
      json::field<&Part::wrote>("wrote", json::Presence::OmitWhenAbsent),
  };
  static const json::Record record{"Part", fields, json::Unknown::Skip, false};
  return record;
}

void Values::json_text(std::string& out) const {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, text] : entries) {
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, key);
    out.push_back(':');
    json::write_string(out, text);
  }
  out.push_back('}');
}

json::Value Values::json_value() const {
  json::Value v = json::Value::object();
  for (const auto& [key, text] : entries) v[key] = text;
  return v;
}

// Clears the target before reading, so keys from an earlier use do not survive. A member that is
// not a string stops the read midway with the entries read so far in place, so after a failed
// status the target is not to be used.
json::Status Values::json_read(const json::Value& value, Values& into) {
  if (!value.is_object()) return json::wrong_type("an object", value);
  into.entries.clear();
  for (const auto& [key, text] : value.items()) {
    if (!text.is_string()) return json::wrong_type("a string", text);
    into.entries[key] = text.get<std::string>();
  }
  return {};
}

void Tried::json_text(std::string& out) const {
  out.push_back('[');
  json::write_string(out, first);
  out.push_back(',');
  json::write_string(out, second);
  out.append(works ? ",true]" : ",false]");
}

json::Value Tried::json_value() const { return json::Value::array({first, second, works}); }

// Checks the whole shape before assigning, so a failed read leaves the target as it was. The
// length is tested before the elements are indexed.
json::Status Tried::json_read(const json::Value& value, Tried& into) {
  if (!value.is_array() || value.size() != 3 || !value[0].is_string() || !value[1].is_string() ||
      !value[2].is_boolean())
    return json::wrong_type("a pair tried", value);
  into = Tried{value[0].get<std::string>(), value[1].get<std::string>(), value[2].get<bool>()};
  return {};
}

const json::Record& Link::json_record() {
  static const json::Field fields[] = {
      json::field<&Link::does>("does"),
      json::field<&Link::values>("values"),
      json::field<&Link::parts>("parts"),
      json::field<&Link::tried>("tried", json::Presence::OmitWhenDefault),
      json::field<&Link::line>("line", json::Presence::NullWhenAbsent),
  };
  static const json::Record record{"Link", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& Chain::json_record() {
  static const json::Field fields[] = {
      json::field<&Chain::way>("way"),
      json::field<&Chain::rule>("rule"),
      json::field<&Chain::links>("links"),
      json::field<&Chain::failed>("failed", json::Presence::OmitWhenAbsent),
  };
  static const json::Record record{"Chain", fields, json::Unknown::Skip, false};
  return record;
}

std::string Chain::json_text() const { return json::to_text(*this); }
json::Value Chain::json_value() const { return json::to_value(*this); }

// ---- Records and lines -----------------------------------------------------

std::string Frame::line(std::string_view member_text) const {
  if (!relation || !other) return std::string(member_text);
  const std::string o = slips::spell(*other, 0);
  const std::string_view s = sign(*relation);
  std::string out;
  // The changed member keeps its side, since trading sides would turn an inequality round: with
  // relation "lt", other member 5 and the text "2x", member 0 gives 2x<5 and member 1 gives 5<2x.
  if (member == 0) {
    out.append(member_text).append(s).append(o);
  } else {
    out.append(o).append(s).append(member_text);
  }
  return out;
}

Link link(std::string does, const std::vector<std::pair<std::string, std::string>>& values, std::vector<Part> parts,
          std::optional<std::string> line) {
  Link l;
  l.does = std::move(does);
  for (const auto& [key, text] : values) l.values.entries[key] = text;
  l.parts = std::move(parts);
  l.line = std::move(line);
  return l;
}

Part part(std::string from, const Expr& to) {
  Part p;
  p.from = std::move(from);
  p.to = slips::spell(to, 0);
  p.made = to;
  return p;
}

std::vector<Part> telling(std::vector<Part> parts) {
  // Compares texts, not expressions: a piece that was rebuilt but reads the same to the learner,
  // such as "3x" to "3x", is dropped.
  std::erase_if(parts, [](const Part& p) { return p.from == p.to; });
  return parts;
}

std::string_view sign(std::string_view op) {
  if (op == "eq") return "=";
  if (op == "ne") return "≠";
  if (op == "lt") return "<";
  if (op == "le") return "≤";
  if (op == "gt") return ">";
  return "≥";
}

// ---- Texts -----------------------------------------------------------------

namespace {

bool negative_number(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_negative();
}

std::string bracket(std::string text) { return "(" + text + ")"; }

// The text and own level of e, as `say` writes it.
std::optional<std::pair<std::string, std::uint8_t>> said(const Expr& e, const notation::Notation& notation) {
  // The second value of the pair ranks how tightly the text binds: 1 a sum, 2 a negation, product,
  // quotient or negative number, 3 a power, 4 a root or a number from zero up. A negative number
  // ranks 2 so that a power, which asks for its base at 4, writes (-3)^2 and not -3^2.
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    std::optional<std::string> text = decimal(r->value, notation);
    if (!text) return std::nullopt;
    return std::pair{std::move(*text), std::uint8_t(r->value.is_negative() ? 2 : 4)};
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    const Expr& v = *n->value;
    // A second minus right behind the first would read --3, so the inner value is bracketed by
    // hand: the negation of -3 gives -(-3). Asking for level 2 would not do it, as a negative
    // value is itself at level 2.
    if (std::holds_alternative<Expr::Negate>(v) || negative_number(v)) {
      std::optional<std::string> inner = say(v, 0, notation);
      if (!inner) return std::nullopt;
      return std::pair{"-" + bracket(*inner), std::uint8_t(2)};
    }
    std::optional<std::string> inner = say(v, 2, notation);
    if (!inner) return std::nullopt;
    return std::pair{"-" + *inner, std::uint8_t(2)};
  }
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    std::vector<std::string> texts;
    for (const Expr& t : a->terms) {
      std::optional<std::string> s = say(t, 1, notation);
      if (!s) return std::nullopt;
      texts.push_back(std::move(*s));
    }
    return std::pair{join(texts), std::uint8_t(1)};
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    if (m->factors.empty()) return std::pair{std::string(), std::uint8_t(2)};
    if (m->factors.size() == 1) {
      std::optional<std::string> s = say(m->factors[0], 2, notation);
      if (!s) return std::nullopt;
      return std::pair{std::move(*s), std::uint8_t(2)};
    }
    std::string out;
    for (std::size_t i = 0; i < m->factors.size(); ++i) {
      const Expr& f = m->factors[i];
      if (i > 0) out.append("·");
      // Negatives would pass the level 2 asked of factors without brackets, so they get them here:
      // 2·(-3), not 2·-3. The first factor is treated alike, giving (-2)·3.
      if (std::holds_alternative<Expr::Negate>(f) || negative_number(f)) {
        std::optional<std::string> s = say(f, 0, notation);
        if (!s) return std::nullopt;
        out.append(bracket(*s));
      } else {
        std::optional<std::string> s = say(f, 2, notation);
        if (!s) return std::nullopt;
        out.append(*s);
      }
    }
    return std::pair{std::move(out), std::uint8_t(2)};
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    std::optional<std::string> n = say(*d->numerator, 2, notation);
    // The denominator is asked for one level higher than the numerator, because a bare product
    // after the stroke would be read as divided first: 12 over 2·3 must come out as 12/(2·3), not
    // 12/2·3, while a numerator 2·3 stays bare.
    std::optional<std::string> q = n ? say(*d->denominator, 3, notation) : std::nullopt;
    if (!q) return std::nullopt;
    return std::pair{*n + "/" + *q, std::uint8_t(2)};
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    if (p->exponent < 0) return std::nullopt;
    std::optional<std::string> b = say(*p->base, 4, notation);
    if (!b) return std::nullopt;
    return std::pair{*b + "^" + std::to_string(p->exponent), std::uint8_t(3)};
  }
  if (const auto* r = std::get_if<Expr::Root>(&e)) {
    std::optional<std::string> s = say(*r->radicand, 0, notation);
    if (!s) return std::nullopt;
    return std::pair{"√" + bracket(*s), std::uint8_t(4)};
  }
  return std::nullopt;
}

}  // namespace

// Brackets the text when its own level is below the one asked for, so level 0 asks for none. said
// comes back here for each operand with the level that its place needs.
std::optional<std::string> say(const Expr& e, std::uint8_t level, const notation::Notation& notation) {
  auto s = said(e, notation);
  if (!s) return std::nullopt;
  if (s->second < level) return bracket(std::move(s->first));
  return std::move(s->first);
}

// Writes r as a whole number over 10^n, which needs a denominator with no prime factor but 2 and
// 5. For 3/40, 40 is 2^3·5, so a is 3, b is 1 and n is 3; the numerator is scaled by 2^0·5^2 to 75
// and the text is 0.075 with a point as the mark. For 1/3, m stays 3 and the answer is none.
std::optional<std::string> decimal(const Rational& r, const notation::Notation& notation) {
  if (r.is_integer()) return r.numerator();
  const mpz_class& den = r.gmp_denominator();
  if (mpz_sizeinbase(den.get_mpz_t(), 2) > 64) return std::nullopt;
  mpz_class m = den;
  unsigned a = 0;
  unsigned b = 0;
  while (mpz_divisible_ui_p(m.get_mpz_t(), 2) != 0) {
    m /= 2;
    ++a;
  }
  while (mpz_divisible_ui_p(m.get_mpz_t(), 5) != 0) {
    m /= 5;
    ++b;
  }
  const unsigned n = std::max(a, b);
  if (m != 1 || n >= 10) return std::nullopt;
  mpz_class num = abs(r.gmp_numerator());
  if (mpz_sizeinbase(num.get_mpz_t(), 2) > 128) return std::nullopt;
  mpz_class scale2;
  mpz_class scale5;
  mpz_ui_pow_ui(scale2.get_mpz_t(), 2, n - a);
  mpz_ui_pow_ui(scale5.get_mpz_t(), 5, n - b);
  const mpz_class whole = num * scale2 * scale5;
  if (mpz_sizeinbase(whole.get_mpz_t(), 2) > 128) return std::nullopt;
  std::string digits = whole.get_str();
  // Pads so that at least one digit stands before the mark: "75" with n = 3 becomes "0075" and
  // splits into 0 and 075.
  if (digits.size() < n + 1) digits.insert(0, n + 1 - digits.size(), '0');
  std::string out = r.is_negative() ? "-" : "";
  out.append(digits, 0, digits.size() - n).append(notation.decimal).append(digits, digits.size() - n, n);
  return out;
}

std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && !(!texts[i].empty() && texts[i].front() == '-')) out.push_back('+');
    out.append(texts[i]);
  }
  return out;
}

std::vector<std::string> spelled(const std::vector<Expr>& es) {
  std::vector<std::string> out;
  out.reserve(es.size());
  for (const Expr& e : es) out.push_back(slips::spell(e, 1));
  return out;
}

std::string dot(const Expr& a, const Expr& b) {
  auto side = [](const Expr& e) {
    std::string s = slips::spell(e, 0);
    if (std::holds_alternative<Expr::Negate>(e) || std::holds_alternative<Expr::Add>(e) ||
        std::holds_alternative<Expr::Divide>(e) || negative_number(e))
      return bracket(std::move(s));
    return s;
  };
  return side(a) + "·" + side(b);
}

std::string squared(const Expr& e) { return slips::spell(e, 4) + "^2"; }

// ---- Values ----------------------------------------------------------------

std::optional<std::int64_t> int64(const Rational& r) {
  if (!r.is_integer()) return std::nullopt;
  const mpz_class& n = r.gmp_numerator();
  if (!n.fits_slong_p()) return std::nullopt;
  return static_cast<std::int64_t>(n.get_si());
}

// Looks through one minus and no more: the negation of the number -3 gives 3, while the negation
// of a negation gives none.
std::optional<Rational> atom(const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return r->value;
  if (const auto* n = std::get_if<Expr::Negate>(&e))
    if (const auto* r = std::get_if<Expr::Rational>(&*n->value)) return r->value.neg();
  return std::nullopt;
}

Expr literal(const Rational& r) {
  if (!r.is_negative()) return Expr::Rational{r};
  return Expr::Negate{Expr(Expr::Rational{r.abs()})};
}

Expr product_signed(std::int64_t k, const Expr& e) {
  // The magnitude is taken on the rational, so the smallest 64-bit k, whose absolute value does
  // not fit in 64 bits, works too.
  Expr p = slips::product({Expr::Rational{slips::rat(k).abs()}, e});
  if (k >= 0) return p;
  // The minus of k cancels one the product already carries: with k = -2, a product that came out
  // as -(6x) gives 6x, not a double negation.
  if (auto* n = std::get_if<Expr::Negate>(&p)) return Expr(std::move(*n->value));
  return Expr::Negate{std::move(p)};
}

namespace {

enum class Read : std::uint8_t { Done, Other };

// The shapes of school lines that are polynomials as written (numbers, letters,
// negations, sums, products, positive whole powers and quotients by a non-zero
// number) read straight into the polynomial, without the general form's
// fractions. Any other shape, and any failure, is left to the general reading,
// which gives the same polynomial wherever both give one.
Read direct(const Expr& e, algebra::Budget& budget, Poly& out) {
  // Each path that answers Done has assigned the whole of out, so one Poly can be reused from item
  // to item. After Other, out may hold a half-made reading, such as a numerator not yet scaled,
  // and must be ignored.
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    out = Poly::constant(r->value);
    return Read::Done;
  }
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
    out = Poly::symbol(s->id);
    return Read::Done;
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    if (direct(*n->value, budget, out) != Read::Done) return Read::Other;
    out = Poly::neg(out);
    return Read::Done;
  }
  auto fold = [&](const std::vector<Expr>& items, bool is_sum) {
    Poly total = is_sum ? Poly{} : Poly::one();
    Poly item;
    for (const Expr& x : items) {
      if (direct(x, budget, item) != Read::Done) return Read::Other;
      core::Result<Poly> next = is_sum ? Poly::add(total, item, budget) : Poly::mul(total, item, budget);
      if (!next) return Read::Other;
      total = std::move(*next);
    }
    out = std::move(total);
    return Read::Done;
  };
  if (const auto* a = std::get_if<Expr::Add>(&e)) return fold(a->terms, true);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) return fold(m->factors, false);
  if (const auto* q = std::get_if<Expr::Divide>(&e)) {
    Poly denominator;
    // The denominator is read first and must come out as a non-zero number: (4x+6)/2 is read as
    // 4x+6 and scaled by 1/2 to 2x+3, while 1/x is left to the general form.
    if (direct(*q->denominator, budget, denominator) != Read::Done) return Read::Other;
    const std::optional<Rational> d = Poly::scalar(denominator);
    if (!d || *d == Rational::zero()) return Read::Other;
    core::Result<Rational> inverse = Rational::one().div(*d);
    if (!inverse || direct(*q->numerator, budget, out) != Read::Done) return Read::Other;
    core::Result<Poly> scaled = Poly::scale(out, *inverse, budget);
    if (!scaled) return Read::Other;
    out = std::move(*scaled);
    return Read::Done;
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    // A zero exponent is turned away with the negative ones, so x^0 is not read as a plain 1 here,
    // and the cast to unsigned below gets a positive number.
    if (p->exponent <= 0 || direct(*p->base, budget, out) != Read::Done) return Read::Other;
    core::Result<Poly> power = Poly::power(out, static_cast<std::uint32_t>(p->exponent), budget);
    if (!power) return Read::Other;
    out = std::move(*power);
    return Read::Done;
  }
  return Read::Other;
}

}  // namespace

std::optional<Poly> poly(const Expr& e) {
  {
    auto budget = algebra::Budget::default_();
    Poly read;
    // A finished quick reading is final: if it holds a root the answer is none, and the general
    // form is not tried. The budget belongs to this block, so the second attempt starts with a
    // full one.
    if (direct(e, budget, read) == Read::Done) {
      if (Poly::has_root(read)) return std::nullopt;
      return read;
    }
  }
  auto budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(e, budget);
  if (!form) return std::nullopt;
  if (Poly::has_root(form->numerator) || Poly::has_root(form->denominator)) return std::nullopt;
  // A condition on a letter is a factor cancelled from a denominator: the
  // polynomial alone would hide the values the line forbids, so such a line
  // is not read as one.
  for (const Poly& condition : form->conditions)
    if (Poly::has_root(condition) || !Poly::scalar(condition)) return std::nullopt;
  // Dividing the constant denominator into the coefficients makes readings comparable: a numerator
  // 2x over 2 must give the same Poly as x, or same would call them different.
  std::optional<Rational> denominator = Poly::scalar(form->denominator);
  if (!denominator || *denominator == Rational::zero()) return std::nullopt;
  core::Result<Rational> inverse = Rational::one().div(*denominator);
  if (!inverse) return std::nullopt;
  core::Result<Poly> scaled = Poly::scale(form->numerator, *inverse, budget);
  if (!scaled) return std::nullopt;
  return std::move(*scaled);
}

// False can also mean that a side could not be read, so it is no proof that the two differ.
bool same(const Expr& a, const Expr& b) {
  std::optional<Poly> p = poly(a);
  if (!p) return false;
  std::optional<Poly> q = poly(b);
  return q && *p == *q;
}

std::optional<Expr> mono(const Poly& p, std::string_view letter) {
  if (p.terms.empty()) return slips::num(Rational::zero());
  if (p.terms.size() > 1) return std::nullopt;
  const auto& [monomial, c] = *p.terms.begin();
  if (monomial.empty()) return slips::num(c);
  if (monomial.size() == 1 && monomial[0].first == letter)
    return slips::term(c, static_cast<std::int32_t>(monomial[0].second), letter);
  // Reached by monomials other than a power of the letter. The coefficient must be whole here:
  // with the letter x, 6ab can be written but ab with 3/2 before it gives none, while x^2 with 3/2
  // has already been handled above. The sign goes outside, so -6ab is the negation of 6ab.
  if (!c.is_integer()) return std::nullopt;
  Poly magnitude;
  magnitude.terms.emplace(monomial, c.abs());
  Expr e = Poly::expr(magnitude);
  if (c.is_negative()) return Expr(Expr::Negate{std::move(e)});
  return e;
}

std::optional<Members> two_members(const ScalarItem& item) {
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) return Members{std::nullopt, {e->value}};
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) {
    const std::string& op = r->operator_;
    // A line with "ne" is turned away although sign can write it, so callers get equations and the
    // four order relations.
    if (op == "eq" || op == "lt" || op == "le" || op == "gt" || op == "ge") return Members{op, {r->left, r->right}};
  }
  return std::nullopt;
}

}  // namespace lumaro::steps
