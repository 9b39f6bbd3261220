// The later-course book's finders of one relation: the quadratic formula,
// quadratic inequalities, absolute values and excluded values.
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/course.hpp"
#include "core/slips/prealgebra.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::course {

namespace {

using scalar::Expr;
using scalar::ScalarItem;

std::string spelled(const Rational& r) { return spell(num(r), 0); }

ScalarItem related(std::string op, Expr left, Expr right) {
  return ScalarItem::Relation{std::move(op), std::move(left), std::move(right)};
}

// Copies the quadratic reading into a Triple in the order constant, x, x²; index 2 is therefore
// the leading coefficient wherever a triple is tested below.
std::optional<Triple> triple(const Expr& e, std::string_view key) {
  std::optional<Quadratic> q = quadratic(e, key);
  if (!q) return std::nullopt;
  return Triple{(*q)[0], (*q)[1], (*q)[2]};
}

bool is_inequality(std::string_view op) { return op == "lt" || op == "le" || op == "gt" || op == "ge"; }

}  // namespace

// Everything is brought to the left first, so x² = 5x − 6 is treated as x² − 5x + 6 = 0. That
// gives a = 1, b = −5, c = 6, and the formula text shows 5 ± √(25−24) over 2. Without an x² term
// there is no formula to misuse and no hit.
std::vector<Found> equation(const Expr& left, const Expr& right, std::string_view key) {
  if (key.empty()) return {};
  std::optional<Triple> l = triple(left, key);
  std::optional<Triple> r = triple(right, key);
  if (!l || !r) return {};
  std::optional<Triple> d = minus(*l, *r);
  if (!d) return {};
  const Rational& c = (*d)[0];
  const Rational& b = (*d)[1];
  const Rational& a = (*d)[2];
  if (a == Rational::zero()) return {};
  std::optional<Rational> square = checked(b.mul(b));
  std::optional<Rational> four_a = checked(rat(4).mul(a));
  std::optional<Rational> product = four_a ? checked(four_a->mul(c)) : std::nullopt;
  std::optional<Rational> twice = checked(rat(2).mul(a));
  if (!square || !product || !twice) return {};
  const std::string name(slips::letter(key));
  // A negative 4ac is written as a plus with its size: b = 1, a = 1, c = −6 gives 1+24 rather than
  // a doubled minus.
  const std::string discriminant = product->is_negative()
                                       ? spelled(*square) + "+" + spelled(product->abs())
                                       : spelled(*square) + "-" + spelled(*product);
  const std::string formula = name + "=(" + spelled(b.neg()) + "±√(" + discriminant + "))/" + spelled(*twice);
  // The right line moves only the constant across, a·x² + b·x = −c, which has the same solutions
  // as the equation.
  const ScalarItem right_line = related("eq", trinomial(a, b, Rational::zero(), key), num(c.neg()));
  auto wrong_line = [&](const Rational& p, const Rational& q, const Rational& s) {
    return related("eq", trinomial(p, q, s, key), num(Rational::zero()));
  };
  std::vector<Found> out;
  // Writing b where −b belongs gives the roots of a·x² − b·x + c = 0, so that equation stands for
  // the slip. With b = 0 it would equal the right one, hence the test.
  if (b != Rational::zero()) {
    out.push_back(Found{wrong_line(a, b.neg(), c), right_line, formula,
                        Named{{"b", spelled(b)}, {"minus_b", spelled(b.neg())}}, Slip::formula_minus_b});
  }
  // Taking b² + 4ac for the discriminant gives the roots of a·x² + b·x − c = 0. With c = 0 nothing
  // would change, and with a negative 4ac the plus is already the correct sign, so neither case
  // yields a hit.
  if (c != Rational::zero() && !product->is_negative()) {
    out.push_back(Found{wrong_line(a, b, c.neg()), right_line, formula,
                        Named{{"square", spelled(*square)}, {"product", spelled(*product)}}, Slip::discriminant_sign});
  }
  return out;
}

std::vector<Found> inequality(std::string_view op_in, const Expr& left, const Expr& right, std::string_view key) {
  if (!is_inequality(op_in) || key.empty()) return {};
  std::optional<Triple> l = triple(left, key);
  std::optional<Triple> r = triple(right, key);
  if (!l || !r) return {};
  std::optional<Triple> d = minus(*l, *r);
  if (!d || (*d)[2] == Rational::zero()) return {};
  std::string op(op_in);
  // Multiplying by −1 makes the leading coefficient positive and turns the relation with it: −x² +
  // 4x − 3 > 0 becomes x² − 4x + 3 < 0. Both later steps rely on this: two_roots gives the smaller
  // root first only for a positive leading coefficient, and "less than zero" means between the
  // roots only then.
  if ((*d)[2].is_negative()) {
    op = prealgebra::turned(op);
    for (Rational& v : *d) v = v.neg();
  }
  std::optional<std::pair<Rational, Rational>> roots = two_roots(*d);
  if (!roots) return {};
  const Rational& r1 = roots->first;
  const Rational& r2 = roots->second;
  const bool inside = op == "lt" || op == "le";
  const bool closed = op == "le" || op == "ge";
  // The slip keeps the roots and the strictness and flips only the region, so x² − 4x + 3 < 0
  // pairs the right 1<x<3 with the wrong x<1 ∨ x>3.
  auto [set, set_text] = between(inside, closed, r1, r2, key);
  auto [swapped, swapped_text] = between(!inside, closed, r1, r2, key);
  std::vector<Found> out;
  out.push_back(Found{swapped, set, set_text,
                      Named{{"wrote", inside ? "outside" : "between"},
                            {"r1", spelled(r1)},
                            {"r2", spelled(r2)},
                            {"written", swapped_text},
                            {"solution", set_text}},
                      Slip::inside_for_outside});
  const std::string lo = closed ? "le" : "lt";
  const std::string hi = closed ? "ge" : "gt";
  const Expr x = Expr::Symbol{std::string(key)};
  auto bound = [&](const std::string& o, const Rational& v) { return related(o, x, num(v)); };
  struct Pair {
    ScalarItem kept;
    ScalarItem lost;
  };
  std::vector<Pair> pairs;
  // Each pair holds one bound of the solution as the kept line and the other as the lost one. For
  // 1<x<3 the first pair keeps x<3 and loses x>1, the second does the reverse; for the outside set
  // the bounds are x>3 and x<1.
  if (inside) {
    pairs.push_back({bound(lo, r2), bound(hi, r1)});
    pairs.push_back({bound(hi, r1), bound(lo, r2)});
  } else {
    pairs.push_back({bound(hi, r2), bound(lo, r1)});
    pairs.push_back({bound(lo, r1), bound(hi, r2)});
  }
  for (Pair& p : pairs) {
    // The texts are taken before p.kept is moved into the hit; afterwards it could no longer be
    // written out.
    Named values{{"kept", written_item(p.kept)}, {"lost", written_item(p.lost)}, {"solution", set_text}};
    out.push_back(Found{std::move(p.kept), set, set_text, std::move(values), Slip::one_end_lost});
  }
  return out;
}

// Solves |m·x + c| against k through its two cases, u = k and u = −k, where u is the expression
// inside the bars. Each hit keeps one case and names the other in its values.
std::vector<Found> absolute(std::string_view op_in, const Expr& left, const Expr& right, std::string_view key) {
  if (key.empty()) return {};
  const Expr* u = nullptr;
  const Expr* facing = nullptr;
  std::string op(op_in);
  if (const auto* bars = as<Expr::Absolute>(left)) {
    u = &*bars->value;
    facing = &right;
  } else if (const auto* bars_right = as<Expr::Absolute>(right)) {
    u = &*bars_right->value;
    facing = &left;
    // With the bars on the right the relation is read from the other side, so 3 > |x| is handled
    // as |x| < 3. Equality needs no turning.
    if (op != "eq") {
      if (!is_inequality(op)) return {};
      op = prealgebra::turned(op);
    }
  } else {
    return {};
  }
  std::optional<Rational> k = number(*facing);
  // Only a positive k gives two separate cases: k = 0 leaves a single one and a negative k has
  // none.
  if (!k || !(*k > Rational::zero())) return {};
  std::optional<Triple> t = triple(*u, key);
  // The inside must be truly linear in the letter; a nonzero m also makes the divisions below
  // possible.
  if (!t || (*t)[2] != Rational::zero() || (*t)[1] == Rational::zero()) return {};
  const Rational& c = (*t)[0];
  const Rational& m = (*t)[1];
  std::optional<Rational> k_minus_c = checked(k->sub(c));
  std::optional<Rational> minus_k_minus_c = checked(k->neg().sub(c));
  if (!k_minus_c || !minus_k_minus_c) return {};
  // x1 solves u = k and x2 solves u = −k. For |2x − 1| = 5, c = −1 and m = 2 give x1 = 6/2 = 3 and
  // x2 = −4/2 = −2.
  std::optional<Rational> x1 = checked(k_minus_c->div(m));
  std::optional<Rational> x2 = checked(minus_k_minus_c->div(m));
  if (!x1 || !x2) return {};
  const std::string name(slips::letter(key));
  const Expr x = Expr::Symbol{std::string(key)};
  std::vector<Found> out;
  if (op == "eq") {
    const std::string text = name + "=" + spelled(*x1) + " ∨ " + name + "=" + spelled(*x2);
    // Both solutions are carried by one relation, a product equal to zero: (x − 3)(x + 2) = 0 for
    // the roots 3 and −2.
    const ScalarItem right_line =
        related("eq", product({sum({x, num(x1->neg())}), sum({x, num(x2->neg())})}), num(Rational::zero()));
    for (const auto& [p, q] : {std::pair{*k, k->neg()}, std::pair{k->neg(), *k}}) {
      ScalarItem wrong = related("eq", *u, num(p));
      Named values{{"case", written_item(wrong)},
                   {"other", written_item(related("eq", *u, num(q)))},
                   {"k", spelled(*k)},
                   {"solution", text}};
      out.push_back(Found{std::move(wrong), right_line, text, std::move(values), Slip::absolute_one_case});
    }
    return out;
  }
  std::optional<std::string> sign = prealgebra::inequality_sign(op);
  if (!sign) return {};
  // Dividing by a negative m reverses the order of the two solutions. |−x + 1| < 3 gives x1 = −2
  // and x2 = 4, so the two are exchanged to hand between() the smaller one first.
  const bool rising = !m.is_negative();
  const Rational& r1 = rising ? *x2 : *x1;
  const Rational& r2 = rising ? *x1 : *x2;
  const bool inside = op == "lt" || op == "le";
  const bool closed = op == "le" || op == "ge";
  auto [set, set_text] = between(inside, closed, r1, r2, key);
  const std::string lo = closed ? "le" : "lt";
  const std::string hi = closed ? "ge" : "gt";
  // The one-sided lines stay in terms of u, not of the solved letter: |x − 1| < 3 gives x − 1 < 3
  // and x − 1 > −3, while > gives x − 1 > 3 and x − 1 < −3.
  ScalarItem first = related(inside ? lo : hi, *u, num(*k));
  ScalarItem second = related(inside ? hi : lo, *u, num(k->neg()));
  for (int i = 0; i < 2; ++i) {
    const ScalarItem& kept = i == 0 ? first : second;
    const ScalarItem& other = i == 0 ? second : first;
    Named values{{"kept", written_item(kept)}, {"other", written_item(other)}, {"sign", *sign}, {"solution", set_text}};
    out.push_back(Found{kept, set, set_text, std::move(values), Slip::absolute_one_side});
  }
  return out;
}

// Accepts a fraction equal to zero on either side, or two fractions over the same denominator. For
// (x² − 5x + 6)/(x − 2) = 0 the numerator has roots 2 and 3 and the denominator vanishes at 2, so
// x = 3 is right and keeping 2 is the slip.
std::vector<Found> excluded(const Expr& left, const Expr& right, std::string_view key) {
  if (key.empty()) return {};
  const auto* lf = as<Expr::Divide>(left);
  const auto* rf = as<Expr::Divide>(right);
  std::optional<Triple> top;
  const Expr* denominator = nullptr;
  auto is_zero = [](const Expr& e) {
    std::optional<Rational> v = number(e);
    return v && *v == Rational::zero();
  };
  if (lf != nullptr && rf != nullptr) {
    // Denominators are compared in canonical form, and only when they agree may the numerators
    // simply be subtracted.
    if (canon(*lf->denominator) != canon(*rf->denominator)) return {};
    std::optional<Triple> t1 = triple(*lf->numerator, key);
    std::optional<Triple> t2 = triple(*rf->numerator, key);
    if (!t1 || !t2) return {};
    top = minus(*t1, *t2);
    denominator = &*lf->denominator;
  } else if (lf != nullptr) {
    if (!is_zero(right)) return {};
    top = triple(*lf->numerator, key);
    denominator = &*lf->denominator;
  } else if (rf != nullptr) {
    if (!is_zero(left)) return {};
    top = triple(*rf->numerator, key);
    denominator = &*rf->denominator;
  } else {
    return {};
  }
  std::optional<Triple> bottom = triple(*denominator, key);
  if (!top || !bottom) return {};
  if ((*top)[2] == Rational::zero() || (*bottom)[2] != Rational::zero() || (*bottom)[1] == Rational::zero()) return {};
  std::optional<std::pair<Rational, Rational>> roots = two_roots(*top);
  std::optional<Rational> e = checked((*bottom)[0].neg().div((*bottom)[1]));
  if (!roots || !e) return {};
  // Both pointers refer into roots, which has to stay alive and unchanged until the values are
  // written. The roots are distinct, so at most one of them equals the excluded value.
  const Rational* kept = nullptr;
  const Rational* lost = nullptr;
  if (roots->first == *e) {
    lost = &roots->first;
    kept = &roots->second;
  } else if (roots->second == *e) {
    lost = &roots->second;
    kept = &roots->first;
  } else {
    return {};
  }
  const ScalarItem right_line = related("eq", Expr::Symbol{std::string(key)}, num(*kept));
  Named values{{"excluded", spelled(*lost)},
               {"denominator", spell(*denominator, 0)},
               {"letter", std::string(slips::letter(key))},
               {"solution", written_item(right_line)}};
  std::vector<Found> out;
  // The wrong line is the numerator alone set to zero, which still admits the excluded root. No
  // separate text is given for the right line.
  out.push_back(Found{related("eq", trinomial((*top)[2], (*top)[1], (*top)[0], key), num(Rational::zero())),
                      right_line, std::nullopt, std::move(values), Slip::excluded_kept});
  return out;
}

}  // namespace lumaro::slips::course
