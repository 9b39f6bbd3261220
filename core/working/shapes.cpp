#include "core/working/shapes.hpp"

#include <set>
#include <string>

#include "core/algebra/budget.hpp"
#include "core/algebra/form.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/slips/build.hpp"
#include "core/slips/spell.hpp"

namespace lumaro::working::shapes {

namespace {

Expr splice(std::vector<Expr> list, bool adding) {
  std::vector<Expr> out;
  out.reserve(list.size());
  for (Expr& e : list) {
    if (adding) {
      if (auto* a = std::get_if<Expr::Add>(&e)) {
        for (Expr& t : a->terms) out.push_back(std::move(t));
        continue;
      }
    } else if (auto* m = std::get_if<Expr::Multiply>(&e)) {
      for (Expr& f : m->factors) out.push_back(std::move(f));
      continue;
    }
    out.push_back(std::move(e));
  }
  if (out.empty()) return Expr::Rational{adding ? Rational::zero() : Rational::one()};
  if (out.size() == 1) return std::move(out.front());
  if (adding) return Expr::Add{std::move(out)};
  return Expr::Multiply{std::move(out)};
}

Expr symbol(std::string_view letter) { return Expr::Symbol{std::string(letter)}; }

}  // namespace

Expr sum(std::vector<Expr> list) { return splice(std::move(list), true); }
Expr product(std::vector<Expr> list) { return splice(std::move(list), false); }

std::vector<Expr> terms(const Expr& e) {
  if (const auto* a = std::get_if<Expr::Add>(&e)) return a->terms;
  return {e};
}

bool has(const Expr& e, std::string_view letter) {
  if (letter.empty()) return false;
  std::set<std::string> ids;
  e.symbols(ids);
  return ids.contains(std::string(letter));
}

std::optional<Rational> number(const Expr& e) {
  std::set<std::string> ids;
  e.symbols(ids);
  if (!ids.empty()) return std::nullopt;
  auto value = scalar::constant_value(e);
  if (!value) return std::nullopt;
  return *value;
}

Expr num(const Rational& r) { return slips::num(r); }

Expr term(const Rational& c, std::int32_t k, std::string_view letter) {
  if (k == 0 || letter.empty()) return num(c);
  Expr x = k == 1 ? symbol(letter) : Expr(Expr::IntegerPower{symbol(letter), k});
  Rational a = c.abs();
  Expr body;
  if (a.is_integer()) {
    body = a.is_one() ? std::move(x) : product({num(a), std::move(x)});
  } else {
    Expr numerator_part = a.numerator() == "1"
                              ? std::move(x)
                              : Expr(Expr::Multiply{std::vector<Expr>{
                                    Expr(Expr::Rational{Rational::make(a.numerator(), "1").value()}), std::move(x)}});
    body = Expr::Divide{std::move(numerator_part), Expr(Expr::Rational{Rational::make(a.denominator(), "1").value()})};
  }
  if (c.is_negative()) return negate(std::move(body));
  return body;
}

std::optional<std::pair<Rational, std::int32_t>> monomial(const Expr& e, std::string_view letter) {
  using Mono = std::pair<Rational, std::int32_t>;
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return Mono{r->value, 0};
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
    if (s->id == letter) return Mono{Rational::one(), 1};
    return std::nullopt;
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto inner = monomial(*n->value, letter);
    if (!inner) return std::nullopt;
    return Mono{inner->first.neg(), inner->second};
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    Mono out{Rational::one(), 0};
    for (const Expr& f : m->factors) {
      auto part = monomial(f, letter);
      if (!part) return std::nullopt;
      auto c = out.first.mul(part->first);
      if (!c) return std::nullopt;
      std::int32_t degree = 0;
      if (__builtin_add_overflow(out.second, part->second, &degree)) return std::nullopt;
      out = Mono{*c, degree};
    }
    return out;
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    auto top = monomial(*d->numerator, letter);
    if (!top) return std::nullopt;
    auto v = number(*d->denominator);
    if (!v) return std::nullopt;
    auto c = top->first.div(*v);
    if (!c) return std::nullopt;
    return Mono{*c, top->second};
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    if (p->exponent < 0) return std::nullopt;
    auto base = monomial(*p->base, letter);
    if (!base) return std::nullopt;
    Rational c = Rational::one();
    for (std::int32_t i = 0; i < p->exponent; ++i) {
      auto next = c.mul(base->first);
      if (!next) return std::nullopt;
      c = *next;
    }
    std::int32_t degree = 0;
    if (__builtin_mul_overflow(base->second, p->exponent, &degree)) return std::nullopt;
    return Mono{c, degree};
  }
  return std::nullopt;
}

Expr negate(Expr e) {
  if (auto* n = std::get_if<Expr::Negate>(&e)) {
    Expr inner = std::move(*n->value);
    return inner;
  }
  return Expr::Negate{std::move(e)};
}

Expr scale(const Rational& r, const Expr& e, std::string_view letter) {
  if (auto mono = monomial(e, letter)) {
    if (auto c = r.mul(mono->first)) return term(*c, mono->second, letter);
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    Expr s = scale(r, *n->value, letter);
    if (auto* inner = std::get_if<Expr::Negate>(&s)) {
      Expr value = std::move(*inner->value);
      return value;
    }
    return Expr::Negate{std::move(s)};
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e); m != nullptr && m->factors.size() >= 2) {
    if (auto k = number(m->factors.front())) {
      auto p = r.mul(*k);
      if (!p) return product({num(r), e});
      std::vector<Expr> rest(m->factors.begin() + 1, m->factors.end());
      if (p->is_one()) return product(std::move(rest));
      if (*p == Rational::one().neg()) return Expr::Negate{product(std::move(rest))};
      rest.insert(rest.begin(), num(p->abs()));
      Expr body = product(std::move(rest));
      if (p->is_negative()) return Expr::Negate{std::move(body)};
      return body;
    }
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    if (auto k = number(*d->denominator)) {
      auto q = r.div(*k);
      if (q && q->is_integer()) return scale(*q, *d->numerator, letter);
      return Expr::Divide{scale(r, *d->numerator, letter), *d->denominator};
    }
  }
  if (r.is_one()) return e;
  if (r == Rational::one().neg()) return negate(e);
  Expr body = product({num(r.abs()), e});
  if (r.is_negative()) return Expr::Negate{std::move(body)};
  return body;
}

Expr flat(const Expr& e) {
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return Expr::Negate{flat(*n->value)};
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    std::vector<Expr> list;
    for (const Expr& t : a->terms) list.push_back(flat(t));
    return sum(std::move(list));
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    std::vector<Expr> list;
    for (const Expr& f : m->factors) list.push_back(flat(f));
    return product(std::move(list));
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) return Expr::Divide{flat(*d->numerator), flat(*d->denominator)};
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return Expr::IntegerPower{flat(*p->base), p->exponent};
  if (const auto* c = std::get_if<Expr::Call>(&e)) return Expr::Call{c->function, flat(*c->argument)};
  return e;
}

Expr canon(const Expr& e) {
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    Expr c = canon(*n->value);
    if (auto* inner = std::get_if<Expr::Negate>(&c)) {
      Expr value = std::move(*inner->value);
      return value;
    }
    return Expr::Negate{std::move(c)};
  }
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    std::vector<Expr> list;
    for (const Expr& t : a->terms) list.push_back(canon(t));
    return sum(std::move(list));
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    std::vector<Expr> list;
    bool negative = false;
    for (const Expr& f : m->factors) {
      Expr c = canon(f);
      if (auto* inner = std::get_if<Expr::Negate>(&c)) {
        negative = !negative;
        list.push_back(std::move(*inner->value));
      } else {
        list.push_back(std::move(c));
      }
    }
    Expr body = product(std::move(list));
    if (negative) return Expr::Negate{std::move(body)};
    return body;
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    Expr top = canon(*d->numerator);
    if (auto* inner = std::get_if<Expr::Negate>(&top)) {
      return Expr::Negate{Expr(Expr::Divide{std::move(*inner->value), canon(*d->denominator)})};
    }
    return Expr::Divide{std::move(top), canon(*d->denominator)};
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return Expr::IntegerPower{canon(*p->base), p->exponent};
  if (const auto* c = std::get_if<Expr::Call>(&e)) return Expr::Call{c->function, canon(*c->argument)};
  return e;
}

std::optional<Rational> lcm(const std::vector<Rational>& values) {
  mpz_class m = 1;
  for (const Rational& v : values) {
    if (!v.is_integer() || v == Rational::zero()) return std::nullopt;
    mpz_class magnitude = abs(v.value().get_num());
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), m.get_mpz_t(), magnitude.get_mpz_t());
    m = m / g * magnitude;
  }
  auto bounded = Rational::bounded(mpq_class(m));
  if (!bounded) return std::nullopt;
  return *bounded;
}

void denominators(const Expr& e, std::vector<Rational>& out) {
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return denominators(*n->value, out);
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    for (const Expr& t : a->terms) denominators(t, out);
    return;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    for (const Expr& f : m->factors) denominators(f, out);
    return;
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    if (auto v = number(*d->denominator)) out.push_back(v->abs());
    return denominators(*d->numerator, out);
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return denominators(*p->base, out);
}

std::optional<Poly> poly(const Expr& e) {
  auto budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(e, budget);
  if (!form) return std::nullopt;
  if (Poly::has_root(form->numerator) || Poly::has_root(form->denominator)) return std::nullopt;
  for (const Poly& condition : form->conditions) {
    if (Poly::has_root(condition)) return std::nullopt;
  }
  auto denominator = Poly::scalar(form->denominator);
  if (!denominator || *denominator == Rational::zero()) return std::nullopt;
  auto inverse = Rational::one().div(*denominator);
  if (!inverse) return std::nullopt;
  auto scaled = Poly::scale(form->numerator, *inverse, budget);
  if (!scaled) return std::nullopt;
  return std::move(*scaled);
}

std::vector<mpz_class> without_a_zero(const mpz_class& q) {
  std::vector<mpz_class> out;
  const std::string t = q.get_str();
  if (t.size() <= 1) return out;
  std::vector<std::string> offered;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '0') offered.push_back(t.substr(0, i) + t.substr(i + 1));
  }
  std::string none_left;
  for (char c : t) {
    if (c != '0') none_left.push_back(c);
  }
  offered.push_back(none_left);
  for (const std::string& text : offered) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    mpz_class value(text[0] == '+' ? text.substr(1) : text, 10);
    if (value == 0 || value == q) continue;
    bool seen = false;
    for (const mpz_class& v : out) seen = seen || v == value;
    if (!seen) out.push_back(value);
  }
  return out;
}

}  // namespace lumaro::working::shapes
