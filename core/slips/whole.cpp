/*
 * Tests one side of a line against five shapes and, for each that fits, appends a wrong rewrite
 * together with the right one. The rules share nothing but the output list, so each does its own
 * shape checks, and their call order is the order of the hits. Exact arithmetic runs through
 * optional results, and a missing one normally ends the rule without a hit. Four of the rules also
 * pass on parts, the wrong terms first and the right terms second, which is the pattern and
 * replacement order that a later swap expects.
 */
#include "core/slips/whole.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/compute/coefficients.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips {

namespace {

// Limits the hits made, not the terms read, so terms without a minus do not use it up.
constexpr std::size_t kMinusLostHits = 6;

std::optional<Rational> half(const Rational& r) { return checked(r.div(rat(2))); }

// The root of a monomial term with a square coefficient and an even degree:
// 9x² gives 3x, 4 gives 2; −x², 2x² and x³ have none.
std::optional<Expr> root_of(const Expr& t, std::string_view letter) {
  std::optional<Monomial> m = monomial(t, letter);
  // The degree has to be even because it is halved below: x⁴ gives x², while x³ would have no
  // whole power.
  if (!m || m->coefficient.is_negative() || m->degree % 2 != 0) return std::nullopt;
  std::optional<Rational> s = m->coefficient.sqrt_exact();
  if (!s) return std::nullopt;
  return term(*s, m->degree / 2, letter);
}

Expr letter_node(std::string_view letter) { return Expr::Symbol{std::string(letter)}; }

// e + r, or e alone for r = 0.
Expr plus(Expr e, const Rational& r) {
  if (r == Rational::zero()) return e;
  return sum({std::move(e), num(r)});
}
Expr minus(Expr e, const Rational& r) { return plus(std::move(e), r.neg()); }
// Gives the same addends as plus, but kept apart in a list, since parts are matched term by term
// against a sum. A zero is left out so that no empty addend enters the pattern.
std::vector<Expr> terms_plus(Expr e, const Rational& r) {
  std::vector<Expr> out{std::move(e)};
  if (r != Rational::zero()) out.push_back(num(r));
  return out;
}

Local side_hit(Slip slip, Expr wrong, Expr right, std::optional<Parts> parts, Named values) {
  return Local{std::move(wrong), std::move(right), std::move(parts), std::move(values), slip};
}

// A² − B² written as (A − B)².
void difference_as_square(const Expr& side, std::string_view letter, std::vector<Local>& out) {
  const auto* a = std::get_if<Expr::Add>(&side);
  if (a == nullptr || a->terms.size() != 2) return;
  // The minus has to be a Negate node on the second term. A sum that starts with its negative term
  // does not match, nor does one whose second term is a plain negative number.
  const auto* second = std::get_if<Expr::Negate>(&a->terms[1]);
  if (second == nullptr) return;
  std::optional<Expr> first_root = root_of(a->terms[0], letter);
  std::optional<Expr> second_root = root_of(*second->value, letter);
  if (!first_root || !second_root) return;
  // Two plain numbers, as in 9 − 4, are arithmetic and not a factorisation.
  if (number(*first_root) && number(*second_root)) return;
  // For x² − 9 the roots are x and 3, so the wrong form is (x − 3)² and the right one (x − 3)(x +
  // 3). The difference is copied into the power first and moved only into the product.
  Expr d = sum({*first_root, negate(*second_root)});
  Expr wrong = Expr::IntegerPower{d, 2};
  Expr right = product({std::move(d), sum({std::move(*first_root), std::move(*second_root)})});
  Named values{{"difference", spell(side, 0)}, {"wrong", spell(wrong, 0)}, {"place", spell(side, 0)}};
  Parts parts{{wrong}, {right}};
  out.push_back(side_hit(Slip::difference_as_square, std::move(wrong), std::move(right), std::move(parts),
                    std::move(values)));
}

// x² + bx + c written as (x + b/2)² + c, the added (b/2)² not taken back.
void square_not_offset(const Expr& side, std::string_view letter, std::vector<Local>& out) {
  if (!std::holds_alternative<Expr::Add>(side)) return;
  std::optional<Quadratic> q = quadratic(side, letter);
  if (!q) return;
  // The coefficients are held from the lowest power up: constant, linear, square.
  const Rational& c = (*q)[0];
  const Rational& b = (*q)[1];
  const Rational& a = (*q)[2];
  std::optional<Rational> h = half(b);
  if (!h) return;
  std::optional<Rational> h2 = checked(h->mul(*h));
  if (!h2) return;
  // For x² + 6x + 5 the half is 3 and its square 9, so the constant left over is 5 − 9 = −4. The
  // right form is (x + 3)² − 4, the wrong one (x + 3)² + 5.
  std::optional<Rational> k = checked(c.sub(*h2));
  if (!k) return;
  // With b = 0 there is no square to complete, and a leading coefficient other than 1 is outside
  // this rule.
  if (!a.is_one() || b == Rational::zero()) return;
  Expr square = Expr::IntegerPower{sum({letter_node(letter), num(*h)}), 2};
  // The square is copied here because the right form still needs it. For c = 0 the wrong form is
  // the square alone: x² + 6x written as (x + 3)².
  std::vector<Expr> wrong_terms = terms_plus(square, c);
  std::vector<Expr> right_terms = terms_plus(std::move(square), *k);
  Expr wrong = sum(wrong_terms);
  Expr right = sum(right_terms);
  Named values{{"added", spell(num(*h2), 0)}, {"place", spell(side, 0)}};
  out.push_back(side_hit(Slip::square_not_offset, std::move(wrong), std::move(right),
                    Parts{std::move(wrong_terms), std::move(right_terms)}, std::move(values)));
}

// x² + bx + c factorised as (x + r1)(x + r2) with the roots' own signs.
void factor_signs(const Expr& side, std::string_view letter, std::vector<Local>& out) {
  core::Result<Coefficients> co = scalar::coefficients(side, letter, {});
  if (!co) return;
  std::optional<Rational> bb = checked(co->b.mul(co->b));
  if (!bb) return;
  std::optional<Rational> four_c = checked(rat(4).mul(co->constant));
  if (!four_c) return;
  std::optional<Rational> disc = checked(bb->sub(*four_c));
  if (!disc) return;
  // With b = 0 the roots are opposite, and turning both signs gives the same product, so nothing
  // would be wrong. A discriminant of zero or less, meaning a double root or no real root, is left
  // out too.
  if (!co->a.is_one() || co->b == Rational::zero() || *disc <= Rational::zero()) return;
  std::optional<Rational> d = disc->sqrt_exact();
  if (!d) return;
  // For x² − 5x + 6 the discriminant is 25 − 24 = 1, so low is 4, high is 6 and the roots are 2
  // and 3. The right form is (x − 2)(x − 3), the wrong one (x + 2)(x + 3).
  std::optional<Rational> low = checked(co->b.neg().sub(*d));
  std::optional<Rational> high = checked(co->b.neg().add(*d));
  if (!low || !high) return;
  std::optional<Rational> r1 = half(*low);
  std::optional<Rational> r2 = half(*high);
  if (!r1 || !r2) return;
  Expr x = letter_node(letter);
  Expr right = product({minus(x, *r1), minus(x, *r2)});
  Expr wrong = product({plus(x, *r1), plus(x, *r2)});
  Named values{{"r1", spell(num(*r1), 0)}, {"r2", spell(num(*r2), 0)}, {"factors", spell(right, 0)}};
  values = with_place(std::move(values), side);
  Parts parts{{wrong}, {right}};
  out.push_back(side_hit(Slip::factor_signs, std::move(wrong), std::move(right), std::move(parts), std::move(values)));
}

// x² + bx + c squared from its ends as (x ± √c)².
void square_by_its_ends(const Expr& side, std::string_view letter, std::vector<Local>& out) {
  if (letter.empty()) return;
  std::optional<Quadratic> q = quadratic(side, letter);
  if (!q) return;
  const Rational& c = (*q)[0];
  const Rational& b = (*q)[1];
  if (!(*q)[2].is_one() || b == Rational::zero() || c <= Rational::zero()) return;
  std::optional<Rational> root = c.sqrt_exact();
  if (!root) return;
  std::optional<Rational> bb = checked(b.mul(b));
  std::optional<Rational> four_c = checked(rat(4).mul(c));
  // When b² = 4c the trinomial really is that square, as x² + 6x + 9 is with 36 = 36, and there is
  // no slip to report.
  if (!bb || !four_c || *bb == *four_c) return;
  // The root takes the sign of b. For x² − 5x + 4 this gives −2, so the wrong form is (x − 2)²,
  // which expands to x² − 4x + 4 and shows the middle term −4x in place of −5x.
  const Rational s = b.is_negative() ? root->neg() : *root;
  std::optional<Rational> two_s = checked(rat(2).mul(s));
  if (!two_s) return;
  Expr x = letter_node(letter);
  Expr wrong = Expr::IntegerPower{sum({x, num(s)}), 2};
  Expr middle = term(*two_s, 1, letter);
  Expr expanded = sum({term(Rational::one(), 2, letter), middle, num(c)});

  // The side itself stands as the right form unless both roots come out rational. For x² − 5x + 4
  // they are 1 and 4, giving (x − 4)(x − 1); for x² + 3x + 1 the discriminant is 5 and the side
  // stays as it is.
  Expr right = side;
  if (std::optional<Rational> disc = checked(bb->sub(*four_c)); disc && *disc > Rational::zero()) {
    if (std::optional<Rational> d = disc->sqrt_exact()) {
      std::optional<Rational> low = checked(b.neg().sub(*d));
      std::optional<Rational> high = checked(b.neg().add(*d));
      std::optional<Rational> p1 = low ? half(*low) : std::nullopt;
      std::optional<Rational> p2 = high ? half(*high) : std::nullopt;
      if (p1 && p2) right = Expr::Multiply{{minus(x, *p2), minus(x, *p1)}};
    }
  }
  Named values{{"trinomial", spell(side, 0)},
               {"square", spell(wrong, 0)},
               {"expanded", spell(expanded, 0)},
               {"middle", spell(middle, 0)}};
  values = with_place(std::move(values), side);
  Parts parts{{wrong}, {right}};
  out.push_back(side_hit(Slip::square_by_its_ends, std::move(wrong), std::move(right), std::move(parts),
                    std::move(values)));
}

// Each negative term of a sum written without its minus.
void minus_lost(const Expr::Add& side, const Expr& whole_side, std::vector<Local>& out) {
  std::size_t made = 0;
  for (std::size_t i = 0; i < side.terms.size() && made < kMinusLostHits; ++i) {
    const Expr& t = side.terms[i];
    std::optional<Expr> positive;
    // A minus can be stored in two ways, as a negative number or as a Negate node, and both are
    // read here.
    if (const auto* r = std::get_if<Expr::Rational>(&t); r != nullptr && r->value.is_negative()) {
      positive = num(r->value.abs());
    } else if (const auto* n = std::get_if<Expr::Negate>(&t)) {
      // Dropping the minus of a negated zero changes nothing, so that term is skipped. A term that
      // is no number has no value here and goes on.
      std::optional<Rational> v = number(t);
      if (!v || *v != Rational::zero()) positive = *n->value;
    }
    if (!positive) continue;
    // Each hit starts from a fresh copy of the terms, so it loses one minus only: x − 2 − 3 gives
    // x + 2 − 3 and then x − 2 + 3.
    std::vector<Expr> list = side.terms;
    list[i] = *positive;
    Named values{{"term", spell(*positive, 0)}, {"place", spell(t, 0)}};
    out.push_back(side_hit(Slip::minus_lost, sum(std::move(list)), whole_side, std::nullopt, std::move(values)));
    ++made;
  }
}

}  // namespace

std::vector<Local> whole(const Expr& side, bool alone, std::string_view letter) {
  std::vector<Local> out;
  difference_as_square(side, letter, out);
  square_not_offset(side, letter, out);
  // factor_signs makes no check of its own for an empty letter and relies on this one.
  if (!letter.empty() && alone) factor_signs(side, letter, out);
  const auto* a = std::get_if<Expr::Add>(&side);
  if (a == nullptr) return out;
  square_by_its_ends(side, letter, out);
  minus_lost(*a, side, out);
  return out;
}

}  // namespace lumaro::slips
