// The basic book's fraction rules ("one-term-divided", "term-cancelled") and
// negative-number rules ("minus-a-negative", "difference-reversed",
// "minus-times-minus" of two numbers).
#include <utility>

#include "core/slips/books.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::books {

namespace {

using scalar::Expr;

// Gives nothing as soon as one addend is no number or the running total leaves the bound, so a
// result means the whole list is constant.
std::optional<Rational> constant_sum(const std::vector<Expr>& list) {
  Rational total;
  for (const Expr& e : list) {
    std::optional<Rational> v = number(e);
    if (!v) return std::nullopt;
    std::optional<Rational> next = checked(total.add(*v));
    if (!next) return std::nullopt;
    total = std::move(*next);
  }
  return total;
}

// Copies the list without entry k and keeps the order. The original stays intact because the
// callers reuse it for the next candidate.
std::vector<Expr> leaving_out(const std::vector<Expr>& list, std::size_t k) {
  std::vector<Expr> out;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (i != k) out.push_back(list[i]);
  return out;
}

// An expression that still contains a symbol has no number and compares false.
bool has_value(const Expr& e, const Rational& v) {
  std::optional<Rational> got = number(e);
  return got && *got == v;
}

// Divides every addend first, then builds one wrong line for each addend that alone was divided.
// (6x + 4)/2 is 3x + 2, and the slips are 3x + 4 and 6x + 2.
void one_term_divided(const Expr& place, const Expr::Add& n, const Expr& d, std::string_view letter,
                      std::vector<Local>& out) {
  std::optional<Monomial> by = monomial(d, letter);
  if (!by || by->coefficient == Rational::zero()) return;
  // Dividing by 1 changes nothing, and -1 is left out along with it. A letter with coefficient 1
  // passes, because its degree is above zero.
  if (by->degree == 0 && by->coefficient.abs().is_one()) return;
  std::vector<Expr> divided;
  for (const Expr& t : n.terms) {
    if (by->degree > 0) {
      std::optional<Monomial> m = monomial(t, letter);
      // An addend of lower degree than the denominator cannot be divided without a negative power,
      // and that drops the rule for the whole fraction: (x² + 3)/x yields nothing, (x² + 3x)/x
      // yields x + 3.
      if (!m || m->degree < by->degree) return;
      std::optional<Rational> c = checked(m->coefficient.div(by->coefficient));
      if (!c) return;
      divided.push_back(term(*c, m->degree - by->degree, letter));
    } else {
      // With a numeric denominator the addends need not be monomials, so they are scaled by the
      // inverse.
      std::optional<Rational> inverse = checked(Rational::one().div(by->coefficient));
      if (!inverse) return;
      divided.push_back(scale(*inverse, t, letter));
    }
  }
  const Expr right = sum(divided);
  for (std::size_t j = 0; j < n.terms.size(); ++j) {
    std::vector<Expr> wrong = n.terms;
    wrong[j] = divided[j];
    Named values{{"d", spell(d, 0)}, {"done", spell(n.terms[j], 0)}};
    out.push_back(local(Slip::one_term_divided, sum(std::move(wrong)), right, false, std::move(values), place));
  }
}

// Strikes an addend that occurs above and below the line: (x + 3)/(x + 5) turns into 3/5. Both
// parts must be sums; the caller has checked the numerator.
void term_cancelled(const Expr& place, const Expr::Add& n, const Expr& denominator, std::vector<Local>& out) {
  const auto* d = as<Expr::Add>(denominator);
  if (d == nullptr || d->terms.size() < 2) return;
  std::optional<Rational> sn = constant_sum(n.terms);
  std::optional<Rational> sd = constant_sum(d->terms);
  // A constant denominator that adds up to zero leaves no right value to compare with.
  if (sn && sd && *sd == Rational::zero()) return;
  const Expr right = sn && sd ? Expr(Expr::Divide{num(*sn), num(*sd)}) : place;
  for (std::size_t i = 0; i < n.terms.size(); ++i) {
    // Addends are compared in the form canon gives them and not as written. The first match in the
    // denominator is the one struck.
    const Expr ni = canon(n.terms[i]);
    std::size_t k = 0;
    while (k < d->terms.size() && canon(d->terms[k]) != ni) ++k;
    if (k == d->terms.size()) continue;
    Expr rest_d = sum(leaving_out(d->terms, k));
    // Striking must not leave a zero denominator, and striking a zero term would change no value.
    if (has_value(rest_d, Rational::zero()) || has_value(n.terms[i], Rational::zero())) continue;
    Named values{{"term", spell(n.terms[i], 0)}};
    out.push_back(local(Slip::term_cancelled, Expr::Divide{sum(leaving_out(n.terms, i)), std::move(rest_d)}, right,
                        false, std::move(values), place));
  }
}

// Joins a term to its left neighbour, so that a message can show 5 - (-3) and not just the second
// part. The first term stands alone.
Expr with_previous(const std::vector<Expr>& terms, std::size_t i, const Expr& e) {
  if (i == 0) return e;
  return Expr::Add{{terms[i - 1], e}};
}

// Treats each addend by itself, so a sum with two such terms gives two findings, with the other
// addends unchanged in both lines.
void minus_a_negative(const Expr::Add& s, std::vector<Local>& out) {
  for (std::size_t i = 0; i < s.terms.size(); ++i) {
    const auto* minus = as<Expr::Negate>(s.terms[i]);
    if (minus == nullptr) continue;
    // A minus before a negative comes in two shapes: a negation inside a negation, around any
    // expression, or a negation around a number node whose value is below zero. In both, a is what
    // remains after the two signs cancel.
    std::optional<Expr> a;
    if (const auto* inner = as<Expr::Negate>(*minus->value)) {
      a = *inner->value;
    } else if (const auto* r = as<Expr::Rational>(*minus->value); r && r->value.is_negative()) {
      a = num(r->value.neg());
    }
    if (!a) continue;
    const Expr bad = Expr::Negate{*a};
    std::vector<Expr> wrong = s.terms;
    wrong[i] = bad;
    // For 5 - (-3) the wrong line is 5 - 3 and the right one 5 + 3. When a is itself a sum, the
    // call to sum below merges its addends into the line.
    std::vector<Expr> right = s.terms;
    right[i] = *a;
    Named values{{"written", spell(with_previous(s.terms, i, s.terms[i]), 0)},
                 {"as", spell(with_previous(s.terms, i, bad), 0)},
                 {"b", spell(*a, 0)}};
    Local hit = local(Slip::minus_a_negative, sum(std::move(wrong)), sum(std::move(right)), false, std::move(values),
                      with_previous(s.terms, i, s.terms[i]));
    // Besides the full lines, the finding carries the one addend that differs, wrong version
    // first.
    hit.parts = Parts{{bad}, {*a}};
    out.push_back(std::move(hit));
  }
}

// Looks at the first two addends: a smaller number minus a larger one. In 3 - 8 + x the slip
// computes 8 - 3 and goes on with 5 + x, where -5 + x is right.
void difference_reversed(const Expr::Add& s, std::vector<Local>& out) {
  if (s.terms.size() < 2) return;
  const auto* first = as<Expr::Rational>(s.terms[0]);
  const auto* minus = as<Expr::Negate>(s.terms[1]);
  if (first == nullptr || first->value.is_negative() || minus == nullptr) return;
  const auto* second = as<Expr::Rational>(*minus->value);
  if (second == nullptr) return;
  const Rational& a = first->value;
  const Rational& b = second->value;
  // Since a is not negative here, this also rules out a negative b, so a minus before a negative
  // is not mistaken for a reversal.
  if (!less(a, b)) return;
  std::optional<Rational> d1 = checked(b.sub(a));
  std::optional<Rational> d2 = checked(a.sub(b));
  if (!d1 || !d2) return;
  const Expr pair = Expr::Add{{s.terms[0], s.terms[1]}};
  const Expr reversed = Expr::Add{{num(b), negate(num(a))}};
  // Puts the computed difference in front of the untouched addends, the same way for the wrong and
  // the right value. With two addends in all, the line is the number alone.
  auto then_rest = [&](const Rational& r) {
    std::vector<Expr> list{num(r)};
    list.insert(list.end(), s.terms.begin() + 2, s.terms.end());
    return sum(std::move(list));
  };
  Named values{{"difference", spell(pair, 0)}, {"reversed", spell(reversed, 0)}, {"value", spell(num(*d2), 0)}};
  Local hit = local(Slip::difference_reversed, then_rest(*d1), then_rest(*d2), false, std::move(values), pair);
  hit.parts = Parts{{num(*d1)}, {num(*d2)}};
  out.push_back(std::move(hit));
}

}  // namespace

// Both fraction rules need a numerator of at least two addends, and term_cancelled relies on this
// check: after striking one, something is left above the line. Both may report on the same
// fraction.
void fraction(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  const auto* d = as<Expr::Divide>(place);
  if (d == nullptr) return;
  const auto* n = as<Expr::Add>(*d->numerator);
  if (n == nullptr || n->terms.size() < 2) return;
  one_term_divided(place, *n, *d->denominator, letter, out);
  term_cancelled(place, *n, *d->denominator, out);
}

// The two rules are independent, and their findings are appended in this order.
void negatives(const Expr& place, std::vector<Local>& out) {
  const auto* s = as<Expr::Add>(place);
  if (s == nullptr) return;
  minus_a_negative(*s, out);
  difference_reversed(*s, out);
}

void negative_numbers(const Expr& place, std::vector<Local>& out) {
  // Point into the expression behind place, so the product and quotient cases can share the steps
  // below. Nothing is copied, and place must stay alive meanwhile.
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  bool divide = false;
  // A product of three or more factors is not a fraction either, so it leaves through the last
  // branch.
  if (const auto* p = as<Expr::Multiply>(place); p && p->factors.size() == 2) {
    left = &p->factors[0];
    right = &p->factors[1];
  } else if (const auto* d = as<Expr::Divide>(place)) {
    left = &*d->numerator;
    right = &*d->denominator;
    divide = true;
  } else {
    return;
  }
  std::optional<Rational> a = negative_number(*left);
  std::optional<Rational> b = negative_number(*right);
  // Both operands must be negative; with one minus sign the negative result would be correct.
  if (!a || !b) return;
  std::optional<Rational> r = checked(divide ? a->div(*b) : a->mul(*b));
  if (!r) return;
  Named values{{"a", spell(num(*a), 0)},
               {"b", spell(num(*b), 0)},
               {"product", spell(num(*r), 0)},
               {"op", divide ? "divide" : "times"},
               {"place", "(" + spell(num(*a), 0) + ")" + (divide ? "/" : "·") + "(" + spell(num(*b), 0) + ")"}};
  // The slip keeps the minus: (-2)·(-3) gives -6 for 6, and (-6)/(-2) gives -3 for 3. The whole
  // result is also the part that differs, so parts repeats both values.
  out.push_back(Local{num(r->neg()), num(*r), Parts{{num(r->neg())}, {num(*r)}}, std::move(values),
                      Slip::minus_times_minus});
}

}  // namespace lumaro::slips::books
