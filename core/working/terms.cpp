/*
 * Rewrites the terms of an equation's members as trees whose exact shape matters. The sign
 * functions rest on leads_with_minus and unsigned_of, and opening a negated bracket flips each
 * term through them. expand_side applies expanded to a whole member, after which collected can
 * merge its terms by degree, while product_formed goes through polynomials and comes back by way
 * of poly_expr. No state is shared, and each polynomial operation starts a fresh default budget.
 */
#include "core/working/terms.hpp"

#include <algorithm>

#include "core/budget/budget.hpp"
#include "core/working/shapes.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

// For (−3x)/4 the walk goes from the quotient to its numerator, then to the factor −3, and answers
// true. A sum ends the walk, so −x + 3 as a single node does not lead with a minus.
bool leads_with_minus(const Expr& term) {
  const Expr* e = &term;
  for (;;) {
    if (const auto* m = std::get_if<Expr::Multiply>(e); m != nullptr && !m->factors.empty()) {
      e = &m->factors.front();
      continue;
    }
    if (const auto* d = std::get_if<Expr::Divide>(e)) {
      e = d->numerator.operator->();
      continue;
    }
    break;
  }
  if (const auto* r = std::get_if<Expr::Rational>(e)) return r->value.is_negative();
  return std::holds_alternative<Expr::Negate>(*e);
}

// Call this behind leads_with_minus when the sign must only be removed, because a plain number is
// negated either way. In a product only the first factor changes, and in a quotient only the
// numerator.
Expr unsigned_of(const Expr& term) {
  if (const auto* r = std::get_if<Expr::Rational>(&term)) return sh::num(r->value.neg());
  if (const auto* n = std::get_if<Expr::Negate>(&term)) return *n->value;
  if (const auto* m = std::get_if<Expr::Multiply>(&term);
      m != nullptr && !m->factors.empty() && leads_with_minus(m->factors.front())) {
    Expr u = unsigned_of(m->factors.front());
    std::vector<Expr> rest(m->factors.begin() + 1, m->factors.end());
    auto value = sh::number(u);
    // (−1)·x leaves the factor 1, which is dropped so that the term reads x and not 1·x; a product
    // of −1 alone keeps its 1.
    if (value && value->is_one() && !rest.empty()) return sh::product(std::move(rest));
    rest.insert(rest.begin(), std::move(u));
    return sh::product(std::move(rest));
  }
  if (const auto* d = std::get_if<Expr::Divide>(&term); d != nullptr && leads_with_minus(*d->numerator)) {
    return Expr::Divide{unsigned_of(*d->numerator), *d->denominator};
  }
  return term;
}

Expr flip(const Expr& term) {
  // The test comes first so that 5 is wrapped in a negation while −5 becomes 5.
  if (leads_with_minus(term)) return unsigned_of(term);
  return Expr::Negate{term};
}

Expr signed_of(const Expr& term) {
  if (leads_with_minus(term) && !std::holds_alternative<Expr::Negate>(term)) {
    Expr u = unsigned_of(term);
    // If the term without its minus is itself a negation, the two signs cancel, so its inside is
    // returned instead of a double negation.
    if (auto* n = std::get_if<Expr::Negate>(&u)) {
      Expr inner = std::move(*n->value);
      return inner;
    }
    return Expr::Negate{std::move(u)};
  }
  return term;
}

Expr opposite(const Expr& term) {
  if (leads_with_minus(term)) return unsigned_of(term);
  return Expr::Negate{term};
}

// Quotients are not searched, so expand_side keeps (x + 1)/2 whole. A power is searched: (x + 1)²
// counts as a bracket, and since expanded cannot open it, expand_side answers none.
bool has_bracket(const Expr& term) {
  if (std::holds_alternative<Expr::Add>(term)) return true;
  if (const auto* n = std::get_if<Expr::Negate>(&term)) {
    return std::holds_alternative<Expr::Add>(*n->value) || has_bracket(*n->value);
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&term)) {
    return std::ranges::any_of(m->factors, [](const Expr& f) { return has_bracket(f); });
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&term)) return has_bracket(*p->base);
  return false;
}

// −(x − 3) flips each addend and gives −x and 3. In 3(x − 4) the other factors multiply to the
// number 3, which scales each addend to 3x and −12. A second bracket or an x among the other
// factors leaves no number, so the answer is none.
std::optional<Member> expanded(const Expr& term) {
  if (const auto* n = std::get_if<Expr::Negate>(&term)) {
    if (const auto* a = std::get_if<Expr::Add>(n->value.operator->())) {
      Member out;
      for (const Expr& t : a->terms) out.push_back(flip(t));
      return out;
    }
    auto inner = expanded(*n->value);
    if (!inner) return std::nullopt;
    Member out;
    for (const Expr& t : *inner) out.push_back(flip(t));
    return out;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&term)) {
    auto bracket = std::ranges::find_if(m->factors, [](const Expr& f) { return std::holds_alternative<Expr::Add>(f); });
    if (bracket == m->factors.end()) return std::nullopt;
    std::vector<Expr> others;
    for (auto it = m->factors.begin(); it != m->factors.end(); ++it) {
      if (it != bracket) others.push_back(*it);
    }
    auto k = sh::number(sh::product(std::move(others)));
    if (!k) return std::nullopt;
    Member out;
    for (const Expr& t : std::get<Expr::Add>(*bracket).terms) out.push_back(sh::scale(*k, t, kX));
    return out;
  }
  return std::nullopt;
}

std::optional<std::pair<Member, bool>> expand_side(const Member& member) {
  Member out;
  bool changed = false;
  for (const Expr& term : member) {
    auto e = expanded(term);
    bool b = has_bracket(term);
    if (!e && b) return std::nullopt;
    if (e && b) {
      // Only one level is opened. A bracket left inside the result refuses the whole member, so no
      // half-opened member is returned.
      if (std::ranges::any_of(*e, [](const Expr& t) { return has_bracket(t); })) return std::nullopt;
      for (Expr& t : *e) out.push_back(std::move(t));
      changed = true;
      continue;
    }
    out.push_back(term);
  }
  return std::pair{std::move(out), changed};
}

// 2(x + 1)(x − 3) becomes 2·(x² − 2x − 3): the brackets are multiplied, but the outer factor stays
// in front undistributed. An outer minus is set aside first and put back last.
std::optional<Expr> product_formed(const Expr& term) {
  bool minus = false;
  const Expr* e = &term;
  if (const auto* n = std::get_if<Expr::Negate>(e)) {
    minus = true;
    e = n->value.operator->();
  }
  const auto* m = std::get_if<Expr::Multiply>(e);
  if (m == nullptr) return std::nullopt;
  std::vector<const Expr*> brackets;
  std::vector<Expr> others;
  for (const Expr& f : m->factors) {
    if (std::holds_alternative<Expr::Add>(f)) {
      brackets.push_back(&f);
    } else {
      if (sh::has(f, kX)) return std::nullopt;
      others.push_back(f);
    }
  }
  if (brackets.size() != 2) return std::nullopt;
  auto p = sh::poly(*brackets[0]);
  auto q = sh::poly(*brackets[1]);
  if (!p || !q) return std::nullopt;
  auto budget = algebra::Budget::default_();
  auto product = Poly::mul(*p, *q, budget);
  if (!product) return std::nullopt;
  Expr out = poly_expr(*product);
  if (!others.empty()) {
    others.push_back(std::move(out));
    out = sh::product(std::move(others));
  }
  if (minus) return sh::negate(std::move(out));
  return out;
}

std::optional<Member> collected(const Member& member) {
  std::vector<std::pair<std::int32_t, Rational>> entries;
  for (const Expr& t : member) {
    auto mono = sh::monomial(t, kX);
    if (!mono) return std::nullopt;
    // Each degree has one entry, which sums its coefficients: 3x + 5 − x + 2 ends as 2x and 7.
    // Degrees that cancel are skipped below, and if all cancel or_zero supplies a 0.
    auto found = std::ranges::find_if(entries, [&](const auto& e) { return e.first == mono->degree; });
    if (found == entries.end()) {
      entries.emplace_back(mono->degree, mono->coefficient);
      continue;
    }
    auto total = found->second.add(mono->coefficient);
    if (!total) return std::nullopt;
    found->second = *total;
  }
  std::ranges::stable_sort(entries, [](const auto& a, const auto& b) { return a.first > b.first; });
  Member out;
  for (const auto& [degree, coefficient] : entries) {
    if (coefficient == Rational::zero()) continue;
    out.push_back(sh::term(coefficient, degree, kX));
  }
  return or_zero(std::move(out));
}

Expr poly_expr(const Poly& p) {
  std::vector<std::pair<unsigned, const std::pair<const algebra::polynomial::Monomial, Rational>*>> list;
  for (const auto& entry : p.terms) {
    unsigned degree = 0;
    // The exponents of all symbols are added and written as a power of x, so p must contain no
    // other unknown.
    for (const auto& [name, exponent] : entry.first) degree += exponent;
    list.emplace_back(degree, &entry);
  }
  std::ranges::stable_sort(list, [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Expr> addends;
  for (const auto& [degree, entry] : list) {
    addends.push_back(sh::term(entry->second, static_cast<std::int32_t>(degree), kX));
  }
  return sh::sum(std::move(addends));
}

Member or_zero(Member member) {
  if (member.empty()) member.push_back(sh::num(Rational::zero()));
  return member;
}

Member without_zero(Member member) {
  // A member of one term is returned as it is, so a lone 0 remains as the side of an equation.
  if (member.size() < 2) return member;
  Member out;
  for (Expr& t : member) {
    if (!sh::has(t, kX)) {
      auto value = sh::number(t);
      if (value && *value == Rational::zero()) continue;
    }
    out.push_back(std::move(t));
  }
  return out;
}

// With L = 6, x/3 becomes 2x, 5 becomes 30 and 2x becomes 12x. That L is a multiple of the
// denominator is not checked: x/4 would get the coefficient 3/2.
std::optional<Expr> cleared(const Expr& term, const Rational& l) {
  if (const auto* n = std::get_if<Expr::Negate>(&term)) {
    auto r = cleared(*n->value, l);
    if (!r) return std::nullopt;
    if (auto* inner = std::get_if<Expr::Negate>(&*r)) {
      Expr value = std::move(*inner->value);
      return value;
    }
    return Expr(Expr::Negate{std::move(*r)});
  }
  if (const auto* d = std::get_if<Expr::Divide>(&term)) {
    auto k = sh::number(*d->denominator);
    if (!k) return std::nullopt;
    auto q = l.div(*k);
    if (!q) return std::nullopt;
    // A sum over a denominator keeps its bracket: (x + 1)/2 with L = 6 becomes 3·(x + 1), and with
    // L = 2 just x + 1. Opening it is left to expand_side.
    if (std::holds_alternative<Expr::Add>(*d->numerator)) {
      if (q->is_one()) return *d->numerator;
      return sh::product({sh::num(*q), *d->numerator});
    }
    return sh::scale(*q, *d->numerator, kX);
  }
  if (sh::has(term, kX)) {
    auto mono = sh::monomial(term, kX);
    if (!mono) return std::nullopt;
    auto c = mono->coefficient.mul(l);
    if (!c) return std::nullopt;
    return sh::term(*c, mono->degree, kX);
  }
  auto value = sh::number(term);
  if (!value) return std::nullopt;
  auto c = value->mul(l);
  if (!c) return std::nullopt;
  return sh::num(*c);
}

// Nodes are rebuilt directly, without the folding builders, so 2x + 1 with 3 put in stays 2·3 + 1.
// Node kinds not listed here come back unchanged.
Expr put(const Expr& e, const Expr& value) {
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) return s->id == kX ? value : e;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return Expr::Negate{put(*n->value, value)};
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    std::vector<Expr> list;
    for (const Expr& t : a->terms) list.push_back(put(t, value));
    return Expr::Add{std::move(list)};
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    std::vector<Expr> list;
    for (const Expr& f : m->factors) list.push_back(put(f, value));
    return Expr::Multiply{std::move(list)};
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    return Expr::Divide{put(*d->numerator, value), put(*d->denominator, value)};
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return Expr::IntegerPower{put(*p->base, value), p->exponent};
  return e;
}

std::optional<Poly> sub(const Poly& p, const Poly& q) {
  auto budget = algebra::Budget::default_();
  auto out = Poly::add(p, Poly::neg(q), budget);
  if (!out) return std::nullopt;
  return std::move(*out);
}

std::optional<Poly> scaled(const Poly& p, const Rational& k) {
  // Zero is answered at once with the polynomial that has no terms.
  if (k == Rational::zero()) return Poly{};
  auto budget = algebra::Budget::default_();
  auto out = Poly::scale(p, k, budget);
  if (!out) return std::nullopt;
  return std::move(*out);
}

std::optional<Rational> single_number(const Member& member) {
  if (member.size() != 1 || sh::has(member.front(), kX)) return std::nullopt;
  return sh::number(member.front());
}

// of_x and numbers apply the same test with opposite outcomes, so each term lands in exactly one
// of them and keeps its written order.
Member of_x(const Member& member) {
  Member out;
  for (const Expr& t : member) {
    if (sh::has(t, kX)) out.push_back(t);
  }
  return out;
}

Member numbers(const Member& member) {
  Member out;
  for (const Expr& t : member) {
    if (!sh::has(t, kX)) out.push_back(t);
  }
  return out;
}

}  // namespace lumaro::working::book
