// The later-course book's node rules: a common factor with one addend left
// undivided, a negative factor with the second sign kept, the cube or a higher
// power of a sum written as the powers of its ends, and a division with its
// remainder dropped.
#include <limits>
#include <numeric>
#include <utility>

#include "core/algebra/form.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slips/course.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::course {

namespace {

using algebra::Budget;
using algebra::polynomial::Form;
using algebra::polynomial::Poly;
using scalar::Expr;

// A monomial together with the size of its whole-number coefficient, the form in which the two
// factoring rules take common divisors.
struct Sized {
  Monomial monomial;
  std::uint64_t size;
};

// A fractional coefficient, or one whose size does not fit 64 bits, gives none.
std::optional<Sized> sized(const Expr& e, std::string_view letter) {
  std::optional<Monomial> m = monomial(e, letter);
  if (!m) return std::nullopt;
  std::optional<std::uint64_t> s = whole_size(m->coefficient);
  if (!s) return std::nullopt;
  return Sized{std::move(*m), *s};
}

// Every addend must have a nonzero whole coefficient. For 6x + 9 the common factor is 3, the right
// form is 3(2x + 3), and the hits are 3(6x + 3) and 3(2x + 9).
void common_factor_left(const Expr& node, const Expr::Add& s, std::string_view letter, std::vector<Local>& out) {
  // Starting at 0 is neutral, since gcd(0, n) is n.
  std::uint64_t g = 0;
  for (const Expr& t : s.terms) {
    std::optional<Sized> m = sized(t, letter);
    if (!m || m->size == 0) return;
    g = std::gcd(g, m->size);
  }
  // A common factor of 1 leaves nothing to take out; past this point g is at least 2, so its
  // reciprocal below exists.
  if (g < 2) return;
  const Rational f = Rational::make("1", std::to_string(g)).value();
  std::vector<Expr> divided;
  for (const Expr& t : s.terms) divided.push_back(scale(f, t, letter));
  const Expr factor = num(Rational::make(std::to_string(g), "1").value());
  const Expr right = product({factor, sum(divided)});
  // One hit for each addend: a fresh copy of the divided list with only that addend put back
  // undivided.
  for (std::size_t i = 0; i < s.terms.size(); ++i) {
    std::vector<Expr> wrong = divided;
    wrong[i] = s.terms[i];
    push(Slip::common_factor_left, product({factor, sum(std::move(wrong))}), right,
         {{"factor", std::to_string(g)}, {"term", spell(s.terms[i], 0)}}, node, out);
  }
}

// Looks at each pair of neighbouring addends. For −2x + 6 the factor is −2: the right form is −2(x
// − 3), the wrong one −2(x + 3), where the second addend was divided by 2 instead of −2.
void negative_factor_signs(const Expr& node, const Expr::Add& s, std::string_view letter, std::vector<Local>& out) {
  const std::vector<Expr>& t = s.terms;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    std::optional<Sized> first = sized(t[i], letter);
    std::optional<Sized> second = sized(t[i + 1], letter);
    // An unreadable pair is passed over, not the whole sum, so later pairs still get their turn.
    if (!first || !second) continue;
    const std::uint64_t g = std::gcd(first->size, second->size);
    // Only the first addend has to be negative; the second may have either sign but not be zero.
    if (!first->monomial.coefficient.is_negative() || second->size == 0 || g < 2) continue;
    const std::string digits = std::to_string(g);
    const Rational by_minus = Rational::make("-1", digits).value();
    const Rational by_g = Rational::make("1", digits).value();
    const Expr a = scale(by_minus, t[i], letter);
    const Expr b = scale(by_minus, t[i + 1], letter);
    const Expr c = scale(by_g, t[i + 1], letter);
    auto factored = [&](const Expr& p, const Expr& q) {
      Expr inner = product({num(Rational::make(digits, "1").value()), sum({p, q})});
      // If the product already comes back as a negation, the outer minus cancels it, so its value
      // is returned instead of a double negation.
      if (auto* n = std::get_if<Expr::Negate>(&inner)) return Expr(*n->value);
      return Expr(Expr::Negate{std::move(inner)});
    };
    const Expr right_pair = factored(a, b);
    const Expr wrong_pair = factored(a, c);
    // Puts the factored pair in place of addends i and i + 1 and keeps the others in order: x² −
    // 2x + 6 becomes x² − 2(x − 3).
    auto whole = [&](const Expr& pair) {
      std::vector<Expr> list(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
      list.push_back(pair);
      list.insert(list.end(), t.begin() + static_cast<std::ptrdiff_t>(i + 2), t.end());
      return sum(std::move(list));
    };
    Named values{{"factor", "-" + digits}, {"term", spell(t[i + 1], 0)}, {"inside", spell(sum({a, b}), 0)}};
    // Built here rather than through push, because the hit's expressions are the whole sums while
    // its parts are only the factored pairs.
    out.push_back(Local{whole(wrong_pair), whole(right_pair), Parts{{wrong_pair}, {right_pair}},
                        with_place(std::move(values), node), Slip::negative_factor_signs});
  }
}

// The two addends of a power's base read as monomials of different degrees.
struct Ends {
  Monomial a;
  Monomial b;
};
// Reads terms[0] and terms[1] unchecked, so callers must first make sure the base has exactly two
// addends. Equal degrees give none, since such addends combine into one term.
std::optional<Ends> monomial_ends(const Expr::Add& base, std::string_view letter) {
  std::optional<Monomial> a = monomial(base.terms[0], letter);
  std::optional<Monomial> b = monomial(base.terms[1], letter);
  if (!a || !b || a->degree == b->degree) return std::nullopt;
  return Ends{std::move(*a), std::move(*b)};
}

// Raises v to the power k by repeated multiplication; it is used here for squares as well as
// cubes, and k = 0 gives 1.
std::optional<Rational> cube(const Rational& v, int k) {
  Rational out = Rational::one();
  for (int i = 0; i < k; ++i) {
    std::optional<Rational> next = checked(out.mul(v));
    if (!next) return std::nullopt;
    out = std::move(*next);
  }
  return out;
}

// Expands by a³ + 3a²b + 3ab² + b³ with the degrees carried along. (2x + 1)³ has coefficients 8,
// 12, 6 and 1, so the right form is 8x³ + 12x² + 6x + 1 and the wrong one keeps only the ends, 8x³
// + 1.
void cube_by_its_ends(const Expr& node, const Expr::Add& base, std::string_view letter, std::vector<Local>& out) {
  std::optional<Ends> ends = monomial_ends(base, letter);
  if (!ends) return;
  const Rational& a = ends->a.coefficient;
  const Rational& b = ends->b.coefficient;
  const std::int64_t p = ends->a.degree;
  const std::int64_t q = ends->b.degree;
  std::optional<Rational> big_a = cube(a, 3);
  std::optional<Rational> big_b = cube(a, 2);
  std::optional<Rational> big_c = cube(b, 2);
  std::optional<Rational> big_d = cube(b, 3);
  if (!big_a || !big_b || !big_c || !big_d) return;
  std::optional<Rational> three_b = checked(rat(3).mul(*big_b));
  std::optional<Rational> three_a = checked(rat(3).mul(a));
  if (!three_b || !three_a) return;
  std::optional<Rational> e = checked(three_b->mul(b));
  std::optional<Rational> f = checked(three_a->mul(*big_c));
  // The degrees are combined in 64 bits and narrowed only afterwards, so one too large for a term
  // ends the rule instead of wrapping.
  std::optional<std::int32_t> d3p = narrow(3 * p);
  std::optional<std::int32_t> d2pq = narrow(2 * p + q);
  std::optional<std::int32_t> dp2q = narrow(p + 2 * q);
  std::optional<std::int32_t> d3q = narrow(3 * q);
  if (!e || !f || !d3p || !d2pq || !dp2q || !d3q) return;
  Expr right = sum_of({term(*big_a, *d3p, letter), term(*e, *d2pq, letter), term(*f, *dp2q, letter),
                       term(*big_d, *d3q, letter)});
  Expr wrong = sum_of({term(*big_a, *d3p, letter), term(*big_d, *d3q, letter)});
  // Spelled before the call below moves wrong away; inside the argument list the order of
  // evaluation would not be guaranteed.
  std::string ends_text = spell(wrong, 0);
  push(Slip::cube_by_its_ends, std::move(wrong), std::move(right), {{"cube", spell(node, 0)}, {"ends", ends_text}},
       node, out);
}

// The polynomial of e when it is one: no conditions, denominator 1, no surd.
std::optional<Poly> plain(const Expr& e, Budget& budget) {
  core::Result<Form> form = Form::from_expr(e, budget);
  if (!form || !form->conditions.empty() || form->denominator != Poly::one() || Poly::has_root(form->numerator))
    return std::nullopt;
  return std::move(form->numerator);
}

// Works on whole polynomials, so the ends may be more than monomials in one letter. It collects
// the wrong expansions first, then drops those that happen to be right.
void power_by_its_ends(const Expr& node, const Expr::IntegerPower& p, std::string_view letter,
                       const std::shared_ptr<const core::MonotonicClock>& clock, std::vector<Local>& out) {
  const auto* base = as<Expr::Add>(*p.base);
  if (base == nullptr || base->terms.size() != 2) return;
  const std::int32_t n = p.exponent;
  // cube_by_its_ends already covers this case; going on would report the same slip twice.
  if (n == 3 && monomial_ends(*base, letter)) return;
  const Expr& u = base->terms[0];
  const Expr& v = base->terms[1];
  // One budget is shared by the four readings and a second one by the arithmetic, so a costly
  // reading does not use up what the arithmetic needs.
  Budget reading = Budget::default_(clock);
  std::optional<Poly> p0 = plain(Expr::IntegerPower{u, n}, reading);
  std::optional<Poly> p1 = plain(Expr::IntegerPower{v, n}, reading);
  std::optional<Poly> whole = plain(node, reading);
  std::optional<Poly> q = plain(v, reading);
  if (!p0 || !p1 || !whole || !q) return;
  if (Poly::scalar(*p0) && Poly::scalar(*p1)) return;
  Budget working = Budget::default_(clock);
  core::Result<Poly> ends = Poly::add(*p0, *p1, working);
  if (!ends) return;
  std::vector<Poly> candidates{std::move(*ends)};
  // True only when v has terms and every one is negative, so that v can be read as −r in a
  // difference u − r.
  bool all_negative = !q->terms.empty();
  for (const auto& [monomial, coefficient] : q->terms)
    if (!coefficient.is_negative()) all_negative = false;
  // A difference can be miswritten with either sign: (x − 2)⁴ gives x⁴ − 16 besides x⁴ + 16. A
  // refusal in this block ends the rule, dropping the candidate already found as well.
  if (all_negative) {
    core::Result<Poly> r = Poly::power(Poly::neg(*q), static_cast<std::uint32_t>(n), working);
    if (!r) return;
    core::Result<Poly> difference = Poly::sub(*p0, *r, working);
    if (!difference) return;
    core::Result<Poly> total = Poly::add(*p0, *r, working);
    if (!total) return;
    for (Poly* c : {&*difference, &*total}) {
      // One of the two always repeats uⁿ + vⁿ: the total when n is even, the difference when n is
      // odd. The comparison keeps it from being reported twice.
      bool seen = false;
      for (const Poly& d : candidates) seen = seen || d == *c;
      if (!seen) candidates.push_back(std::move(*c));
    }
  }
  const Expr right = written_poly(*whole, letter);
  const Slip slip = n == 3 ? Slip::cube_by_its_ends : Slip::power_by_its_ends;
  for (const Poly& c : candidates) {
    // A candidate equal to the true expansion is no slip.
    if (c == *whole) continue;
    Expr wrong = written_poly(c, letter);
    Named values;
    if (n == 3) {
      values = {{"cube", spell(node, 0)}, {"ends", spell(wrong, 0)}};
    } else {
      values = {{"power", spell(node, 0)}, {"ends", spell(wrong, 0)}, {"n", std::to_string(n)}};
    }
    push(slip, std::move(wrong), right, std::move(values), node, out);
  }
}

// Long division by hand: k and q are the quotient's coefficients and r the remainder. (x² + 3x +
// 5)/(x + 1) gives k = 1, q = 3 − 1 = 2 and r = 5 − 2 = 3, so the right form is x + 2 + 3/(x + 1)
// and the wrong one x + 2.
void remainder_dropped(const Expr& node, const Expr::Divide& d, std::string_view letter, std::vector<Local>& out) {
  std::optional<Quadratic> top = quadratic(*d.numerator, letter);
  std::optional<Quadratic> bottom = quadratic(*d.denominator, letter);
  if (!top || !bottom) return;
  const Quadratic& a = *top;
  const Quadratic& b = *bottom;
  if (b[2] != Rational::zero() || b[1] == Rational::zero() || a[2] == Rational::zero()) return;
  std::optional<Rational> k = checked(a[2].div(b[1]));
  if (!k) return;
  std::optional<Rational> b0k = checked(b[0].mul(*k));
  if (!b0k) return;
  std::optional<Rational> rest = checked(a[1].sub(*b0k));
  if (!rest) return;
  std::optional<Rational> q = checked(rest->div(b[1]));
  if (!q) return;
  std::optional<Rational> b0q = checked(b[0].mul(*q));
  if (!b0q) return;
  std::optional<Rational> r = checked(a[0].sub(*b0q));
  // A division that comes out even has no remainder to drop.
  if (!r || *r == Rational::zero()) return;
  Expr quotient = sum_of({term(*k, 1, letter), term(*q, 0, letter)});
  // The fraction takes the remainder's size and the sign goes in front of it, so r = −3 is written
  // as minus 3 over the divisor.
  Expr fraction = Expr::Divide{num(r->abs()), *d.denominator};
  if (r->is_negative()) fraction = negate(std::move(fraction));
  Expr right = sum({quotient, std::move(fraction)});
  // The quotient is copied into right and spelled here before push receives it by move.
  Named values{{"quotient", spell(quotient, 0)}, {"remainder", spell(num(*r), 0)}, {"divisor", spell(*d.denominator, 0)}};
  push(Slip::remainder_dropped, std::move(quotient), std::move(right), std::move(values), node, out);
}

}  // namespace

void here(const Expr& node, std::string_view letter, std::vector<Local>& out,
          const std::shared_ptr<const core::MonotonicClock>& clock) {
  if (const auto* s = as<Expr::Add>(node)) {
    common_factor_left(node, *s, letter, out);
    negative_factor_signs(node, *s, letter, out);
  } else if (const auto* p = as<Expr::IntegerPower>(node)) {
    if (p->exponent < 3 || p->exponent > 12) return;
    // A cube is offered to both rules. power_by_its_ends steps back when the ends are monomials of
    // different degrees, so at most one of them reports it.
    if (p->exponent == 3) {
      if (const auto* base = as<Expr::Add>(*p->base); base && base->terms.size() == 2)
        cube_by_its_ends(node, *base, letter, out);
    }
    power_by_its_ends(node, *p, letter, clock, out);
  } else if (const auto* d = as<Expr::Divide>(node)) {
    remainder_dropped(node, *d, letter, out);
  }
}

}  // namespace lumaro::slips::course
