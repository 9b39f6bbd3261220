/*
 * Reads expression trees as numbers, monomials and quadratics, and builds new trees in a plain
 * written form. Lists of addends or factors are joined by spliced, while terms goes the other way
 * and lets callers treat any expression as a list of addends. The monomial reading underlies both
 * quadratic and scale, and number decides whether a subtree is constant. Coefficient arithmetic
 * goes through checked, so a result out of bounds comes back as an empty optional that callers
 * must test, or leaves the product uncombined. The functions share no state and can be called in
 * any order.
 */
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"

#include <limits>
#include <utility>

#include "core/scalar/polynomial.hpp"

namespace lumaro::slips {

namespace {

template <class T>
bool is(const Expr& e) {
  return std::holds_alternative<T>(e);
}

// The builtin reports overflow instead of performing it, since overflowing a signed integer is
// undefined. Degrees are the values protected this way.
std::optional<std::int32_t> checked_add(std::int32_t a, std::int32_t b) {
  std::int32_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<std::int32_t> checked_mul(std::int32_t a, std::int32_t b) {
  std::int32_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// Flattens one level: a sum inside a sum, or a product inside a product, gives up its entries in
// place. x and 3 + y become x + 3 + y, while a sum inside a product stays one factor. Deeper
// nesting is not searched.
Expr spliced(std::vector<Expr> list, bool into_sum) {
  std::vector<Expr> out;
  out.reserve(list.size());
  for (Expr& e : list) {
    if (into_sum) {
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
  // An empty list becomes the neutral element, 0 for a sum and 1 for a product. A single entry is
  // returned bare, so callers cannot rely on getting an Add or Multiply node.
  if (out.empty()) return Expr::Rational{into_sum ? Rational::zero() : Rational::one()};
  if (out.size() == 1) return std::move(out.front());
  if (into_sum) return Expr::Add{std::move(out)};
  return Expr::Multiply{std::move(out)};
}

// c raised to a whole power by repeated bounded multiplication. A value other
// than 0, 1 and -1 leaves the bound within a few hundred steps, so those three
// are answered directly.
std::optional<Rational> raised(const Rational& c, std::int32_t k) {
  // Exponent 0 is tested first, so the zeroth power of 0 counts as 1 here.
  if (k == 0) return Rational::one();
  if (c == Rational::zero() || c.is_one()) return c;
  if (c.abs().is_one()) return k % 2 == 0 ? c.abs() : c;
  Rational out = Rational::one();
  for (std::int32_t i = 0; i < k; ++i) {
    std::optional<Rational> next = checked(out.mul(c));
    if (!next) return std::nullopt;
    out = std::move(*next);
  }
  return out;
}

// Writes the size in front and the sign as one negation around the whole product: -6 and y + 1
// give -(6·(y + 1)). The sign of the result comes from the flag, not from magnitude_of.
Expr signed_product(const Rational& magnitude_of, std::vector<Expr> rest, bool negative_result) {
  std::vector<Expr> list;
  list.reserve(rest.size() + 1);
  list.push_back(num(magnitude_of.abs()));
  for (Expr& e : rest) list.push_back(std::move(e));
  Expr body = product(std::move(list));
  if (negative_result) return Expr::Negate{std::move(body)};
  return body;
}

}  // namespace

Expr sum(std::vector<Expr> list) { return spliced(std::move(list), true); }

Expr product(std::vector<Expr> list) { return spliced(std::move(list), false); }

// An expression that is no sum counts as its own single addend, so the list is not empty unless an
// Add node is.
std::vector<Expr> terms(const Expr& e) {
  if (const auto* a = as<Expr::Add>(e)) return a->terms;
  return {e};
}

Rational rat(std::int64_t n) { return Rational::make(std::to_string(n), "1").value(); }

// Keeps number nodes to whole, non-negative values: -3/4 becomes a negation around the fraction
// 3/4. The recursion ends after one step because the negated value is positive.
Expr num(const Rational& r) {
  if (r.is_negative()) return Expr::Negate{num(r.neg())};
  if (r.is_integer()) return Expr::Rational{r};
  Expr numerator = Expr::Rational{Rational::make(r.numerator(), "1").value()};
  Expr denominator = Expr::Rational{Rational::make(r.denominator(), "1").value()};
  return Expr::Divide{std::move(numerator), std::move(denominator)};
}

// Writes c·x^k without a superfluous 1: c = 1 gives x, c = 1/2 gives x/2, and c = -3/4 with k = 2
// gives -(3x²/4). A zero coefficient is not dropped but written as 0·x, so callers that want it
// gone must skip it first.
Expr term(const Rational& c, std::int32_t k, std::string_view letter) {
  // A constant term, or a missing letter, leaves the coefficient alone.
  if (k == 0 || letter.empty()) return num(c);
  Expr x = Expr::Symbol{std::string(letter)};
  if (k != 1) x = Expr::IntegerPower{std::move(x), k};
  const Rational a = c.abs();
  Expr body;
  if (a.is_integer()) {
    if (a.is_one()) {
      body = std::move(x);
    } else {
      std::vector<Expr> factors;
      factors.push_back(num(a));
      factors.push_back(std::move(x));
      body = product(std::move(factors));
    }
  } else {
    Expr top = std::move(x);
    // A numerator of 1 is left out, so the letter itself stands on top of the fraction.
    if (a.numerator() != "1") {
      std::vector<Expr> factors;
      factors.push_back(Expr::Rational{Rational::make(a.numerator(), "1").value()});
      factors.push_back(std::move(top));
      top = Expr::Multiply{std::move(factors)};
    }
    Expr bottom = Expr::Rational{Rational::make(a.denominator(), "1").value()};
    body = Expr::Divide{std::move(top), std::move(bottom)};
  }
  if (c.is_negative()) return negate(std::move(body));
  return body;
}

// Reduces e to one coefficient and one degree from the leaves up: -((2x·3x)/4) gives 6 and 2, then
// 3/2, then -3/2 with degree 2. Another letter or a sum, even a constant one such as 2 + 3, gives
// nothing.
std::optional<Monomial> monomial(const Expr& e, std::string_view letter) {
  if (const auto* r = as<Expr::Rational>(e)) return Monomial{r->value, 0};
  if (const auto* s = as<Expr::Symbol>(e)) {
    if (s->id == letter) return Monomial{Rational::one(), 1};
    return std::nullopt;
  }
  if (const auto* n = as<Expr::Negate>(e)) {
    std::optional<Monomial> m = monomial(*n->value, letter);
    if (!m) return std::nullopt;
    m->coefficient = m->coefficient.neg();
    return m;
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    Monomial out{Rational::one(), 0};
    for (const Expr& f : p->factors) {
      std::optional<Monomial> m = monomial(f, letter);
      if (!m) return std::nullopt;
      std::optional<Rational> c = checked(out.coefficient.mul(m->coefficient));
      // Degrees add up across factors while coefficients multiply; overflow in either gives up the
      // whole reading.
      std::optional<std::int32_t> k = checked_add(out.degree, m->degree);
      if (!c || !k) return std::nullopt;
      out = Monomial{std::move(*c), *k};
    }
    return out;
  }
  if (const auto* d = as<Expr::Divide>(e)) {
    std::optional<Monomial> m = monomial(*d->numerator, letter);
    if (!m) return std::nullopt;
    // The denominator must be constant, so x²/x is not reduced to x here.
    std::optional<Rational> v = number(*d->denominator);
    if (!v) return std::nullopt;
    std::optional<Rational> c = checked(m->coefficient.div(*v));
    if (!c) return std::nullopt;
    return Monomial{std::move(*c), m->degree};
  }
  if (const auto* p = as<Expr::IntegerPower>(e)) {
    // Negative exponents are refused, which keeps degrees from going below zero; quadratic depends
    // on that when it uses the degree as an index.
    if (p->exponent < 0) return std::nullopt;
    std::optional<Monomial> m = monomial(*p->base, letter);
    if (!m) return std::nullopt;
    std::optional<Rational> c = raised(m->coefficient, p->exponent);
    std::optional<std::int32_t> k = checked_mul(m->degree, p->exponent);
    if (!c || !k) return std::nullopt;
    return Monomial{std::move(*c), *k};
  }
  return std::nullopt;
}

// Adds up the coefficients by degree, with the constant in slot 0. x² + 3x - x gives 0, 2 and 1.
// One addend that is no monomial or has a degree above 2 rejects the expression, so brackets must
// be multiplied out beforehand.
std::optional<Quadratic> quadratic(const Expr& e, std::string_view letter) {
  Quadratic out{};
  for (const Expr& t : terms(e)) {
    std::optional<Monomial> m = monomial(t, letter);
    if (!m || m->degree > 2) return std::nullopt;
    auto& slot = out[static_cast<std::size_t>(m->degree)];
    std::optional<Rational> added = checked(slot.add(m->coefficient));
    if (!added) return std::nullopt;
    slot = std::move(*added);
  }
  return out;
}

ScalarItem relation(Expr left, Expr right) {
  return ScalarItem::Relation{"eq", std::move(left), std::move(right)};
}

// Multiplies one addend by r and tidies the result, trying the simplest reading first. Monomials
// are merged at once, so 6 times x/2 is 3x; expressions with brackets fall through to the
// structural cases. A sum passed in is kept as one factor; distributing is left to scale_member.
Expr scale(const Rational& r, const Expr& e, std::string_view letter) {
  if (std::optional<Monomial> m = monomial(e, letter)) {
    if (std::optional<Rational> c = checked(r.mul(m->coefficient))) return term(*c, m->degree, letter);
  }
  if (const auto* n = as<Expr::Negate>(e)) {
    Expr s = scale(r, *n->value, letter);
    // Scaling by a negative number can itself produce a minus, and the two then cancel: -2 times
    // -(x + 1) is 2(x + 1), without a double negation.
    if (auto* inner = std::get_if<Expr::Negate>(&s)) return Expr(std::move(*inner->value));
    return Expr::Negate{std::move(s)};
  }
  if (const auto* p = as<Expr::Multiply>(e); p && p->factors.size() >= 2) {
    // A leading number absorbs r, so 2 times 3(x + 1) becomes 6(x + 1). If that number leaves the
    // bound, r is put in front uncombined.
    if (std::optional<Rational> k = number(p->factors.front())) {
      std::vector<Expr> rest(p->factors.begin() + 1, p->factors.end());
      std::optional<Rational> q = checked(r.mul(*k));
      if (!q) return product({num(r), e});
      // A coefficient of 1 or -1 is not written. The bare bracket returned for 1 may be a sum,
      // which scale_member then merges into the surrounding addends.
      if (q->is_one()) return product(std::move(rest));
      if (q->is_negative() && q->abs().is_one()) return Expr::Negate{product(std::move(rest))};
      return signed_product(*q, std::move(rest), q->is_negative());
    }
  }
  if (const auto* d = as<Expr::Divide>(e)) {
    if (std::optional<Rational> k = number(*d->denominator)) {
      std::optional<Rational> q = checked(r.div(*k));
      // Cancels the denominator when it divides r: 4 times (x + 1)/2 is 2(x + 1). Otherwise the
      // numerator takes r and the denominator stays, so 3 times it is 3(x + 1)/2.
      if (q && q->is_integer()) return scale(*q, *d->numerator, letter);
      return Expr::Divide{scale(r, *d->numerator, letter), *d->denominator};
    }
  }
  if (r.is_one()) return e;
  if (r.is_negative() && r.abs().is_one()) return negate(e);
  return signed_product(r, {e}, r.is_negative());
}

// Distributes r over the addends, and sum flattens whatever opens up: 2 times x/2 + 3 is x + 6.
Expr scale_member(const Rational& r, const Expr& member, std::string_view letter) {
  std::vector<Expr> out;
  for (const Expr& t : terms(member)) out.push_back(scale(r, t, letter));
  return sum(std::move(out));
}

// Lets a constant on either side become the coefficient of the other. Two constants are multiplied
// out, unless the result leaves the bound and the product stays written.
Expr times(const Expr& a, const Expr& b, std::string_view letter) {
  std::optional<Rational> na = number(a);
  std::optional<Rational> nb = number(b);
  if (!na && !nb) return product({a, b});
  if (!na) return scale(*nb, a, letter);
  if (!nb) return scale(*na, b, letter);
  if (std::optional<Rational> p = checked(na->mul(*nb))) return num(*p);
  return product({a, b});
}

// Removes an outer negation instead of stacking a second one. It looks at the node type alone, so
// a number node holding a negative value gets wrapped.
Expr negate(Expr e) {
  if (auto* n = std::get_if<Expr::Negate>(&e)) return Expr(std::move(*n->value));
  return Expr::Negate{std::move(e)};
}

// Judges the sign as written at the top and not the value: the product (-2)·3 is not negative
// here. Both shapes are tested because a number node may hold a negative value although num does
// not build one.
bool negative(const Expr& e) {
  if (is<Expr::Negate>(e)) return true;
  const auto* r = as<Expr::Rational>(e);
  return r != nullptr && r->value.is_negative();
}

// Any symbol disqualifies the expression before it is evaluated, so x - x is no number although
// its value is 0.
std::optional<Rational> number(const Expr& e) {
  if (!symbols(e).empty()) return std::nullopt;
  return checked(scalar::constant_value(e));
}

bool zero(const Expr& e) {
  std::optional<Rational> v = number(e);
  return v && *v == Rational::zero();
}

bool is_integer(const Rational& r) { return r.is_integer(); }

// An empty list gives 1. Zero and fractions have no common multiple and give nothing.
std::optional<Rational> lcm(const std::vector<Rational>& values) {
  mpz_class m = 1;
  for (const Rational& v : values) {
    if (!v.is_integer() || v == Rational::zero()) return std::nullopt;
    mpz_class a = abs(v.gmp_numerator());
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), m.get_mpz_t(), a.get_mpz_t());
    // Dividing before multiplying is exact and keeps the intermediate value small: for 4 and 6 the
    // common divisor is 2, and 4/2·6 = 12. These integers are unbounded, so the bound is checked
    // once at the end.
    m = m / g * a;
  }
  return checked(Rational::bounded(mpq_class(m)));
}

// Collects the sizes of the numeric denominators, duplicates included. Nested fractions are listed
// one by one: (x/2 + 1)/3 gives 3 and then 2. A number node is not taken for a fraction, even when
// its value is not whole.
void denominators(const Expr& e, std::vector<Rational>& out) {
  if (const auto* n = as<Expr::Negate>(e)) return denominators(*n->value, out);
  if (const auto* a = as<Expr::Add>(e)) {
    for (const Expr& t : a->terms) denominators(t, out);
    return;
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    for (const Expr& f : p->factors) denominators(f, out);
    return;
  }
  if (const auto* d = as<Expr::Divide>(e)) {
    // A denominator with a letter is skipped, but the numerator above it is still searched.
    if (std::optional<Rational> v = number(*d->denominator)) out.push_back(v->abs());
    return denominators(*d->numerator, out);
  }
  if (const auto* p = as<Expr::IntegerPower>(e)) return denominators(*p->base, out);
}

std::set<std::string> symbols(const Expr& e) {
  std::set<std::string> out;
  e.symbols(out);
  return out;
}

// Compares whole ids, so the full key is needed and not the short name that letter returns.
bool has(const Expr& e, std::string_view letter) {
  if (letter.empty()) return false;
  std::set<std::string> found = symbols(e);
  return found.find(std::string(letter)) != found.end();
}

// A function call counts as a sum whatever its argument is. Minus signs, products, fractions and
// powers are searched through.
bool has_sum(const Expr& e) {
  if (is<Expr::Add>(e) || is<Expr::Call>(e)) return true;
  if (const auto* n = as<Expr::Negate>(e)) return has_sum(*n->value);
  if (const auto* p = as<Expr::Multiply>(e)) {
    for (const Expr& f : p->factors)
      if (has_sum(f)) return true;
    return false;
  }
  if (const auto* d = as<Expr::Divide>(e)) return has_sum(*d->numerator) || has_sum(*d->denominator);
  if (const auto* p = as<Expr::IntegerPower>(e)) return has_sum(*p->base);
  return false;
}

// Keeps what follows the last colon: "a:b:x" gives "x", and an id without a colon is returned
// whole. The result is a view into id, so the caller must keep those characters alive.
std::string_view letter(std::string_view id) {
  std::size_t colon = id.rfind(':');
  if (colon == std::string_view::npos) return id;
  return id.substr(colon + 1);
}

// Tells whether e, apart from leading minus signs, is a product with a sum among its factors or a
// power of a sum: -3(x + 1) and (x + 1)² qualify, 3x and x + 1 do not.
bool one_product(const Expr& e) {
  const Expr* inner = &e;
  while (const auto* n = as<Expr::Negate>(*inner)) inner = &*n->value;
  if (const auto* p = as<Expr::Multiply>(*inner)) {
    for (const Expr& f : p->factors)
      if (is<Expr::Add>(f)) return true;
    return false;
  }
  if (const auto* p = as<Expr::IntegerPower>(*inner)) return is<Expr::Add>(*p->base);
  return false;
}

// Counts the sums that stand inside a negation, product, numerator or power. The outermost
// expression is not counted itself, so x + 1 gives 0 and 2(x + 1) gives 1.
std::size_t bracketed(const Expr& e) {
  auto standing = [](const Expr& child) -> std::size_t { return (is<Expr::Add>(child) ? 1 : 0) + bracketed(child); };
  if (const auto* n = as<Expr::Negate>(e)) return standing(*n->value);
  if (const auto* a = as<Expr::Add>(e)) {
    std::size_t count = 0;
    for (const Expr& t : a->terms) count += bracketed(t);
    return count;
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    std::size_t count = 0;
    for (const Expr& f : p->factors) count += standing(f);
    return count;
  }
  // A sum as the whole numerator counts, one as the whole denominator does not: (x + 1)/(x + 2)
  // gives 1. Brackets deeper in the denominator are still counted.
  if (const auto* d = as<Expr::Divide>(e)) return standing(*d->numerator) + bracketed(*d->denominator);
  if (const auto* p = as<Expr::IntegerPower>(e)) return standing(*p->base);
  if (const auto* c = as<Expr::Call>(e)) return bracketed(*c->argument);
  return 0;
}

}  // namespace lumaro::slips
