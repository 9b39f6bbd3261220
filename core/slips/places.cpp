/*
 * Finds wrong rewrites by matching the shape of one node at a time and building a wrong and a
 * right expression side by side. The function here runs the rules on a node, and places repeats
 * that down the tree through descend, which wraps a child's hits back into their parent. Rules on
 * neighbouring terms share Pair and pair_hit, and the file's own rules finish in hit. Where
 * checked arithmetic fails, a rule drops its hit or falls back to an unevaluated form.
 */
#include "core/slips/places.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/division.hpp"
#include "core/slips/rule_books.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/slips/trig.hpp"

namespace lumaro::slips {

namespace {

// Without given parts, the whole wrong and right expressions count as one part each. They are
// copied into parts before being moved into the result, so that order must stay.
Local hit(Slip slip, Expr wrong, Expr right, std::optional<Parts> parts, Named values, const Expr& place) {
  values.emplace_back("place", spell(place, 0));
  if (!parts) parts = Parts{{wrong}, {right}};
  return Local{std::move(wrong), std::move(right), std::move(parts), std::move(values), slip};
}

// --- exponents-multiplied ---------------------------------------------------

void exponents_multiplied(const Expr::Multiply& p, std::vector<Local>& out) {
  // Looks at neighbouring powers of the same base: x^3·x^4 gives x^12 as wrong and x^7 as right.
  // Other factors stay in both results, while the named place shows just the two powers.
  const std::vector<Expr>& f = p.factors;
  for (std::size_t j = 0; j + 1 < f.size(); ++j) {
    const auto* a = as<Expr::IntegerPower>(f[j]);
    const auto* b = as<Expr::IntegerPower>(f[j + 1]);
    if (a == nullptr || b == nullptr || a->exponent <= 0 || b->exponent <= 0) continue;
    // Bases are compared in canonical form, so two spellings of one base can match; the result
    // then uses the first factor's spelling.
    if (canon(*a->base) != canon(*b->base)) continue;
    const std::int64_t k = a->exponent;
    const std::int64_t l = b->exponent;
    // For positive exponents this holds for 2 and 2 alone, where multiplying and adding both give
    // 4 and there is no slip to show.
    if (k * l == k + l) continue;
    std::optional<std::int32_t> times = narrow(k * l);
    std::optional<std::int32_t> plus = narrow(k + l);
    if (!times || !plus) continue;
    auto with_exponent = [&](std::int32_t exponent) {
      std::vector<Expr> list(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(j));
      list.push_back(Expr::IntegerPower{*a->base, exponent});
      list.insert(list.end(), f.begin() + static_cast<std::ptrdiff_t>(j + 2), f.end());
      return product(std::move(list));
    };
    Named values{{"m", std::to_string(k)}, {"n", std::to_string(l)}};
    out.push_back(hit(Slip::exponents_multiplied, with_exponent(*times), with_exponent(*plus), std::nullopt,
                      std::move(values), product({f[j], f[j + 1]})));
  }
}

// --- the pair rules of a sum ------------------------------------------------

struct Pair {
  // Holds references into the sum being examined, so a Pair must not outlive that expression.
  // Index j + 1 has to be a valid term.
  const std::vector<Expr>& terms;
  std::size_t j;
  const Expr& first;   // t_j
  const Expr& second;  // t_j+1
  // Rules match shapes on s and take the sign from negated, so one rule covers both t + u and t -
  // u.
  const Expr& s;       // t_j+1 without its minus
  bool negated;

  // The sum with the pair replaced by `pieces`.
  Expr with(std::vector<Expr> pieces) const {
    // Keeps the terms before j and after j + 1 in place: for a + b + c with j = 1, the pieces
    // follow a.
    std::vector<Expr> list(terms.begin(), terms.begin() + static_cast<std::ptrdiff_t>(j));
    for (Expr& e : pieces) list.push_back(std::move(e));
    list.insert(list.end(), terms.begin() + static_cast<std::ptrdiff_t>(j + 2), terms.end());
    return sum(std::move(list));
  }
  Expr place() const { return sum({first, second}); }
};

// The wrong and right expressions cover the whole sum, but parts and place cover the pair alone.
// The pair is copied into the sums first and moved into parts afterwards.
Local pair_hit(Slip slip, const Pair& pair, Expr wrong_pair, std::vector<Expr> right_pair, Named values) {
  Expr wrong = pair.with({wrong_pair});
  Expr right = pair.with(right_pair);
  Parts parts{{std::move(wrong_pair)}, std::move(right_pair)};
  return hit(slip, std::move(wrong), std::move(right), std::move(parts), std::move(values), pair.place());
}

// Adds the leading number to the next term's coefficient: 2 + 3x becomes 5x, and 7 - 3x becomes
// 4x. The first factor of the product must be a number.
void add_first(const Pair& pair, std::vector<Local>& out) {
  std::optional<Rational> u = number(pair.first);
  const auto* m = as<Expr::Multiply>(pair.s);
  if (!u || m == nullptr || m->factors.empty()) return;
  std::optional<Rational> k = number(m->factors.front());
  if (!k) return;
  Expr rest = product(std::vector<Expr>(m->factors.begin() + 1, m->factors.end()));
  std::optional<Rational> w = checked(pair.negated ? u->sub(*k) : u->add(*k));
  if (!w) return;
  Expr wrong_pair = product({num(*w), rest});
  std::vector<Expr> right_pair{pair.first, pair.second};
  // When the rest is a number too, the right side gets the product worked out: for 2 + 3·4 the
  // wrong result is built from 5 and 4, the right one is 2 + 12. If that product fails its check,
  // the pair stays as written.
  if (std::optional<Rational> r = number(rest)) {
    if (std::optional<Rational> kr = checked(k->mul(*r)))
      right_pair = {pair.first, num(pair.negated ? kr->neg() : *kr)};
  }
  Expr q = pair.negated ? negate(num(*k)) : num(*k);
  Named values{{"first", spell(sum({pair.first, std::move(q)}), 0)}, {"by", spell(rest, 0)}};
  out.push_back(pair_hit(Slip::add_first, pair, std::move(wrong_pair), std::move(right_pair), std::move(values)));
}

// Combines numerators and denominators separately: 1/2 + 1/3 gives 2/5 as wrong and 3/6 + 2/6 as
// right. Denominators must be numbers; numerators may hold letters.
void fractions_across(const Pair& pair, std::string_view letter, std::vector<Local>& out) {
  const auto* left = as<Expr::Divide>(pair.first);
  const auto* right = as<Expr::Divide>(pair.s);
  if (left == nullptr || right == nullptr) return;
  const Expr& a = *left->numerator;
  const Expr& b = *left->denominator;
  const Expr& c = *right->numerator;
  const Expr& d = *right->denominator;
  std::optional<Rational> vb = number(b);
  std::optional<Rational> vd = number(d);
  if (!vb || !vd) return;
  Expr top;
  std::optional<Rational> va = number(a);
  std::optional<Rational> vc = number(c);
  // Two numeric numerators are worked out into one number; otherwise the top stays a written sum
  // such as x + 1.
  if (va && vc) {
    std::optional<Rational> n = checked(pair.negated ? va->sub(*vc) : va->add(*vc));
    if (!n) return;
    top = num(*n);
  } else {
    top = sum({a, pair.negated ? negate(c) : c});
  }
  std::optional<Rational> bottom = checked(pair.negated ? vb->sub(*vd) : vb->add(*vd));
  // Subtracting fractions with equal denominators ends here, since 3/4 - 1/4 would have 4 - 4
  // below the line.
  if (!bottom || *bottom == Rational::zero()) return;
  Expr wrong_pair = Expr::Divide{top, num(*bottom)};
  std::vector<Expr> right_pair;
  // Reached for addition alone, because an equal pair being subtracted has already returned. For
  // 1/5 + 2/5 the wrong result is 3/10 and this gives 3/5, reusing the same top.
  if (*vb == *vd) {
    right_pair.push_back(Expr::Divide{std::move(top), num(*vb)});
  } else if (std::optional<Rational> l = lcm({*vb, *vd})) {
    // lcm answers only for non-zero whole numbers, so both quotients exist.
    std::optional<Rational> over_b = checked(l->div(*vb));
    std::optional<Rational> over_d = checked(l->div(*vd));
    if (over_b && over_d) {
      right_pair.push_back(Expr::Divide{scale(*over_b, a, letter), num(*l)});
      Expr second = Expr::Divide{scale(*over_d, c, letter), num(*l)};
      right_pair.push_back(pair.negated ? negate(std::move(second)) : std::move(second));
    } else {
      right_pair = {pair.first, pair.second};
    }
  } else {
    // With no common multiple to be had, as for a denominator that is not a whole number, the pair
    // as written serves as the right side.
    right_pair = {pair.first, pair.second};
  }
  const std::string op = pair.negated ? "-" : "+";
  Named values{{"numerators", spell(a, 0) + op + spell(c, 2)},
               {"denominators", spell(b, 0) + op + spell(d, 2)},
               {"op", op}};
  out.push_back(
      pair_hit(Slip::fractions_across, pair, std::move(wrong_pair), std::move(right_pair), std::move(values)));
}

// --- minus-square -----------------------------------------------------------

void minus_square(const Expr::Negate& n, const Expr& place, std::vector<Local>& out) {
  // Reads the minus as part of the base: -3^2 gives 9 as wrong and -9 as right. Only an exponent
  // of exactly 2 qualifies.
  const auto* power = as<Expr::IntegerPower>(*n.value);
  if (power == nullptr || power->exponent != 2) return;
  const Expr& base = *power->base;
  if (const auto* r = as<Expr::Rational>(base); r && !r->value.is_negative()) {
    std::optional<Rational> square = checked(r->value.mul(r->value));
    if (!square) return;
    Named values{{"a", spell(base, 0)}, {"square", spell(num(*square), 0)}};
    out.push_back(hit(Slip::minus_square, num(*square), num(square->neg()), std::nullopt, std::move(values), place));
    return;
  }
  // With a symbol there is nothing to work out: the wrong result is the power without its minus,
  // and the right one is the place itself.
  if (as<Expr::Symbol>(base) != nullptr) {
    Named values{{"a", spell(base, 0)}};
    out.push_back(hit(Slip::minus_square, *n.value, place, std::nullopt, std::move(values), place));
  }
}

// --- minus-first-term -------------------------------------------------------

void minus_first_term(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  // Gathers a positive-looking factor c and a sum s from three shapes: -(s), -(c·s) and (-c)·s.
  // For -2(x + 3) the wrong result is -2x + 6 and the right one -2x - 6.
  std::optional<Rational> c;
  const Expr::Add* s = nullptr;
  auto nonzero_rational = [](const Expr& e) -> std::optional<Rational> {
    const auto* r = as<Expr::Rational>(e);
    if (r == nullptr || r->value == Rational::zero()) return std::nullopt;
    return r->value;
  };
  if (const auto* n = as<Expr::Negate>(place)) {
    if (const auto* a = as<Expr::Add>(*n->value)) {
      c = Rational::one();
      s = a;
    } else if (const auto* m = as<Expr::Multiply>(*n->value); m && m->factors.size() == 2) {
      c = nonzero_rational(m->factors[0]);
      s = as<Expr::Add>(m->factors[1]);
    }
  } else if (const auto* m = as<Expr::Multiply>(place); m && m->factors.size() == 2) {
    // The minus must be a Negate node around the number; a negative number held in a single
    // rational node leaves c empty.
    if (const auto* minus = as<Expr::Negate>(m->factors[0])) c = nonzero_rational(*minus->value);
    s = as<Expr::Add>(m->factors[1]);
  }
  // One check covers the shapes that matched halfway, such as a factor found without a sum beside
  // it.
  if (!c || s == nullptr || s->terms.empty()) return;
  std::vector<Expr> scaled;
  for (const Expr& t : s->terms) scaled.push_back(scale(*c, t, letter));
  // The first term is negated in both lists, so the results differ from the second term on.
  Expr head = negate(scaled.front());
  std::vector<Expr> wrong_terms{head};
  std::vector<Expr> right_terms{head};
  for (std::size_t i = 1; i < scaled.size(); ++i) {
    wrong_terms.push_back(scaled[i]);
    right_terms.push_back(negate(scaled[i]));
  }
  Named values{{"first", spell(scaled.front(), 0)}};
  Expr wrong = sum(wrong_terms);
  Expr right = sum(right_terms);
  out.push_back(hit(Slip::minus_first_term, std::move(wrong), std::move(right),
                    Parts{std::move(wrong_terms), std::move(right_terms)}, std::move(values), place));
}

// --- squares of a sum and of a difference -----------------------------------

Expr squared(const Expr& x, std::string_view letter) {
  // Squares coefficient and doubles degree, so 3x gives 9x^2. The doubling is done in 64 bits
  // before narrowing; if either number does not fit, or x is no monomial, the square is left as a
  // power.
  if (std::optional<Monomial> m = monomial(x, letter)) {
    std::optional<Rational> c = checked(m->coefficient.mul(m->coefficient));
    std::optional<std::int32_t> k = narrow(std::int64_t{2} * m->degree);
    if (c && k) return term(*c, *k, letter);
  }
  return Expr::IntegerPower{x, 2};
}

// Builds the double product 2ab: x and 3 give 6x, from 2·1·3 and degree 1 + 0. Terms that do not
// reduce to one monomial stay as a product of 2, a and b.
Expr middle(const Expr& a, const Expr& b, std::string_view letter) {
  std::optional<Monomial> ma = monomial(a, letter);
  std::optional<Monomial> mb = monomial(b, letter);
  if (ma && mb) {
    std::optional<Rational> c = checked(ma->coefficient.mul(mb->coefficient));
    if (c) c = checked(c->mul(rat(2)));
    std::optional<std::int32_t> k = narrow(std::int64_t{ma->degree} + mb->degree);
    if (c && k) return term(*c, *k, letter);
  }
  return product({num(rat(2)), a, b});
}

// For (x + 3)^2 the right side is x^2 + 6x + 9 and the wrong one x^2 + 9. A second term with a
// minus yields a further hit: (x - 3)^2 also gives x^2 - 9.
void squares(const Expr::IntegerPower& p, const Expr& place, std::string_view letter, std::vector<Local>& out) {
  const auto* s = as<Expr::Add>(*p.base);
  if (p.exponent != 2 || s == nullptr || s->terms.size() != 2) return;
  const Expr& a = s->terms[0];
  const Expr& b = s->terms[1];
  std::vector<Expr> right_terms{squared(a, letter), middle(a, b, letter), squared(b, letter)};
  const Expr right = sum(right_terms);
  {
    std::vector<Expr> wrong_terms{squared(a, letter), squared(b, letter)};
    Named values{{"square", spell(place, 0)},
                 {"parts", spell(Expr::Add{{Expr::IntegerPower{a, 2}, Expr::IntegerPower{b, 2}}}, 0)}};
    Expr wrong = sum(wrong_terms);
    out.push_back(hit(Slip::square_of_sum, std::move(wrong), right, Parts{std::move(wrong_terms), right_terms},
                      std::move(values), place));
  }
  // Stays empty when the second term has no minus, which ends the rule after its first hit. The
  // Negate branch serves terms that cannot be read as a monomial.
  std::optional<Expr> magnitude;
  if (std::optional<Monomial> mb = monomial(b, letter)) {
    if (mb->coefficient.is_negative()) magnitude = term(mb->coefficient.neg(), mb->degree, letter);
  } else if (const auto* n = as<Expr::Negate>(b)) {
    magnitude = *n->value;
  }
  if (!magnitude) return;
  std::vector<Expr> wrong_terms{squared(a, letter), negate(squared(*magnitude, letter))};
  Named values{{"square", spell(place, 0)},
               {"parts", spell(Expr::Add{{Expr::IntegerPower{a, 2}, Expr::Negate{Expr(Expr::IntegerPower{*magnitude, 2})}}},
                               0)}};
  Expr wrong = sum(wrong_terms);
  // The last use of right_terms, so it can be moved here; the first hit had to copy it.
  out.push_back(hit(Slip::square_of_difference, std::move(wrong), right,
                    Parts{std::move(wrong_terms), std::move(right_terms)}, std::move(values), place));
}

// --- the walk ---------------------------------------------------------------

// Runs the walk on a child and appends its hits rebuilt by `into`.
template <class Rebuild>
void descend(const Expr& child, std::string_view letter, const notation::Notation& notation, std::vector<Local>& out,
             Rebuild&& into) {
  // A separate list keeps the rebuilding to this child's hits; those already in out belong to
  // other places and must not be wrapped. A deep hit is wrapped once per level on the way up, and
  // its parts are left as they were.
  std::vector<Local> inner;
  places(child, letter, notation, inner);
  // The rebuild callable runs twice for each hit, so it must work from a fresh copy of the
  // parent's list and leave the parent unchanged.
  for (Local& l : inner) {
    l.wrong = into(std::move(l.wrong));
    l.right = into(std::move(l.right));
    out.push_back(std::move(l));
  }
}

}  // namespace

std::vector<Local> here(const Expr& p, std::string_view letter, const notation::Notation& notation) {
  std::vector<Local> out;
  if (const auto* m = as<Expr::Multiply>(p); m && m->factors.size() >= 2) exponents_multiplied(*m, out);
  if (const auto* a = as<Expr::Add>(p); a && a->terms.size() >= 2) {
    // Overlapping pairs are all tried: a + b + c is examined as a, b and then b, c.
    for (std::size_t j = 0; j + 1 < a->terms.size(); ++j) {
      const Expr& second = a->terms[j + 1];
      const auto* minus = as<Expr::Negate>(second);
      const Pair pair{a->terms, j, a->terms[j], second, minus ? *minus->value : second, minus != nullptr};
      add_first(pair, out);
      fractions_across(pair, letter, out);
    }
  }
  if (const auto* n = as<Expr::Negate>(p)) minus_square(*n, p, out);
  // Called without a type test because it accepts both Negate and Multiply nodes and returns on
  // the others.
  minus_first_term(p, letter, out);
  if (const auto* power = as<Expr::IntegerPower>(p)) squares(*power, p, letter, out);
  rule_books(p, letter, notation, out);
  division::here(p, out);
  trig::here(p, out);
  return out;
}

void places(const Expr& e, std::string_view letter, const notation::Notation& notation, std::vector<Local>& out) {
  for (Local& l : here(e, letter, notation)) out.push_back(std::move(l));
  if (const auto* n = as<Expr::Negate>(e)) {
    descend(*n->value, letter, notation, out, [](Expr x) -> Expr { return Expr::Negate{std::move(x)}; });
  } else if (const auto* a = as<Expr::Add>(e)) {
    for (std::size_t i = 0; i < a->terms.size(); ++i) {
      // Goes through sum, unlike the factor case below, which puts the changed factor into a plain
      // Multiply node at the same index.
      descend(a->terms[i], letter, notation, out, [&](Expr x) {
        std::vector<Expr> list = a->terms;
        list[i] = std::move(x);
        return sum(std::move(list));
      });
    }
  } else if (const auto* m = as<Expr::Multiply>(e)) {
    for (std::size_t i = 0; i < m->factors.size(); ++i) {
      descend(m->factors[i], letter, notation, out, [&](Expr x) -> Expr {
        std::vector<Expr> list = m->factors;
        list[i] = std::move(x);
        return Expr::Multiply{std::move(list)};
      });
    }
  } else if (const auto* d = as<Expr::Divide>(e)) {
    descend(*d->numerator, letter, notation, out,
            [&](Expr x) -> Expr { return Expr::Divide{std::move(x), *d->denominator}; });
  } else if (const auto* p = as<Expr::IntegerPower>(e)) {
    descend(*p->base, letter, notation, out,
            [&](Expr x) -> Expr { return Expr::IntegerPower{std::move(x), p->exponent}; });
  }
}

}  // namespace lumaro::slips
