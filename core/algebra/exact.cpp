/*
 * Solves polynomials of degree at most two into exact values, then orders those values, picks
 * rationals between them and evaluates other polynomials at them. roots builds the values in the
 * stored form that structural equality relies on. For questions of order, bracket gives a first
 * rational enclosure, and compare and between narrow it with refine in a loop. For evaluation,
 * remainder reduces a polynomial to a linear one, whose sign sign_at finds with one call of
 * compare. Arithmetic failures and a spent budget come back through the Result.
 */
#include "core/algebra/exact.hpp"

#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::exact {
namespace {

using polynomial::Poly;

int sign(const Rational& r) {
  const int s = r.sign();
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

core::Result<Rational> midpoint(const Rational& a, const Rational& b) {
  const Rational sum = LUMARO_TRY(a.add(b));
  return sum.div(rational(2));
}

json::Value rational_json(const Rational& r) { return r.json_value(); }

}  // namespace

core::Result<std::vector<std::pair<Exact, std::uint32_t>>> Exact::roots(const Poly& p, std::string_view var,
                                                                        bool complex, Budget& budget) {
  using Roots = std::vector<std::pair<Exact, std::uint32_t>>;
  const std::vector<Rational> cs = LUMARO_TRY(Poly::coefficients(p, var));
  if (cs.size() > 3) return std::unexpected(error("degree_unavailable", "Exact solving admits degree at most two."));
  const Rational zero;
  const Rational& C = cs[0];
  const Rational& B = cs.size() > 1 ? cs[1] : zero;
  const Rational& A = cs.size() > 2 ? cs[2] : zero;
  LUMARO_CHECK(budget.charge(8));
  // A constant gives an empty list, zero included, so an empty list alone does not tell "no
  // solution" from "every value".
  if (A == zero && B == zero) return Roots{};
  if (A == zero) {
    Roots out;
    out.emplace_back(Exact::of(LUMARO_TRY(C.neg().div(B))), 1);
    return out;
  }
  const Rational p1 = LUMARO_TRY(B.div(A));
  const Rational q1 = LUMARO_TRY(C.div(A));
  // The discriminant of the monic x^2 + p1 x + q1. For 2x^2+3x-2, p1 = 3/2 and q1 = -1, so d =
  // 25/4 with root 5/2, and the roots are -2 and 1/2.
  const Rational d = LUMARO_TRY(LUMARO_TRY(p1.mul(p1)).sub(LUMARO_TRY(rational(4).mul(q1))));
  if (d.is_negative() && !complex) return Roots{};
  Roots out;
  if (auto s = d.sqrt_exact()) {
    const Rational low = LUMARO_TRY(LUMARO_TRY(p1.neg().sub(*s)).div(rational(2)));
    if (*s == zero) {
      out.emplace_back(Exact::of(low), 2);
      return out;
    }
    const Rational high = LUMARO_TRY(LUMARO_TRY(p1.neg().add(*s)).div(rational(2)));
    out.emplace_back(Exact::of(low), 1);
    out.emplace_back(Exact::of(high), 1);
    return out;
  }
  // Having divided by A, 2x^2-4 and x^2-2 both store 1, 0, -2; without that, equal roots would
  // compare unequal.
  out.emplace_back(Exact{QuadraticRoot{Rational::one(), p1, q1, "minus"}}, 1);
  out.emplace_back(Exact{QuadraticRoot{Rational::one(), p1, q1, "plus"}}, 1);
  return out;
}

std::string Exact::latex() const {
  if (const auto* r = std::get_if<Rational>(&value)) return r->latex();
  const auto& root = std::get<QuadraticRoot>(value);
  const std::string a = root.a.latex();
  const std::string b = root.b.latex();
  const std::string c = root.c.latex();
  std::string out = "\\frac{-(" + b + ") ";
  out += root.minus() ? "-" : "+";
  out += " \\sqrt{(" + b + ")^2-4(" + a + ")(" + c + ")}}{2(" + a + ")}";
  return out;
}

core::Result<Bracket> Exact::bracket() const {
  if (const auto* r = std::get_if<Rational>(&value)) return Bracket{*r, *r};
  const auto& root = std::get<QuadraticRoot>(value);
  const Rational b = root.b.abs();
  const Rational c = root.c.abs();
  // The roots of a monic polynomial lie within 1 plus its largest absolute coefficient, and the
  // vertex -b/2 separates them. For x^2-2 the bound is 3, giving [-3, 0] and [0, 3].
  const Rational bound = LUMARO_TRY(Rational::one().add(b > c ? b : c));
  const Rational vertex = LUMARO_TRY(root.b.neg().div(rational(2)));
  if (root.minus()) return Bracket{bound.neg(), vertex};
  return Bracket{vertex, bound};
}

core::Result<void> Exact::refine(Bracket& bracket, Budget& budget) const {
  const auto* root = std::get_if<QuadraticRoot>(&value);
  if (root == nullptr) return {};
  LUMARO_CHECK(budget.charge(5));
  // For the larger root of x^2-2, m = 3/2 gives f = 1/4, so the upper end moves and [0, 3] becomes
  // [0, 3/2].
  Rational m = LUMARO_TRY(midpoint(bracket.lo, bracket.hi));
  const Rational f = LUMARO_TRY(LUMARO_TRY(LUMARO_TRY(m.mul(m)).add(LUMARO_TRY(root->b.mul(m)))).add(root->c));
  const int s = sign(f);
  // The quadratic is positive left of the smaller root and negative between the roots.
  const bool move_low = root->minus() ? s >= 0 : s < 0;
  (move_low ? bracket.lo : bracket.hi) = std::move(m);
  return {};
}

core::Result<int> Exact::compare(const Exact& x, const Exact& y, Budget& budget) {
  // Must come before the loop: two brackets of the same irrational root would shrink together and
  // never separate.
  if (x == y) return 0;
  Bracket bx = LUMARO_TRY(x.bracket());
  Bracket by = LUMARO_TRY(y.bracket());
  for (;;) {
    LUMARO_CHECK(budget.charge(1));
    // Touching is enough to decide: bracket ends are rational, so an irrational root never sits on
    // one.
    if (bx.hi <= by.lo) return -1;
    if (by.hi <= bx.lo) return 1;
    LUMARO_CHECK(x.refine(bx, budget));
    LUMARO_CHECK(y.refine(by, budget));
  }
}

// lower must be less than upper; otherwise no gap ever opens and the loop runs until the budget
// refuses.
core::Result<Rational> Exact::between(const std::optional<Exact>& lower, const std::optional<Exact>& upper,
                                      Budget& budget) {
  if (!lower && !upper) return Rational::zero();
  if (!lower) return LUMARO_TRY(upper->bracket()).lo.sub(Rational::one());
  if (!upper) return LUMARO_TRY(lower->bracket()).hi.add(Rational::one());
  Bracket bl = LUMARO_TRY(lower->bracket());
  Bracket bu = LUMARO_TRY(upper->bracket());
  for (;;) {
    LUMARO_CHECK(budget.charge(1));
    // The gap must be strict: with lower = 0 and an upper bracket of [0, 3], the midpoint would be
    // lower itself.
    if (bl.hi < bu.lo) return midpoint(bl.hi, bu.lo);
    LUMARO_CHECK(lower->refine(bl, budget));
    LUMARO_CHECK(upper->refine(bu, budget));
  }
}

core::Result<std::pair<Rational, Rational>> Exact::remainder(const Poly& p, std::string_view var,
                                                             Budget& budget) const {
  if (const auto* r = std::get_if<Rational>(&value)) {
    return std::pair{Rational::zero(), LUMARO_TRY(Poly::eval(p, var, *r, budget))};
  }
  const auto& root = std::get<QuadraticRoot>(value);
  const std::vector<Rational> cs = LUMARO_TRY(Poly::coefficients(p, var));
  Rational a;
  Rational b;
  // Horner's scheme from the highest coefficient, which needs the root stored monic. For x^3 at a
  // root of x^2-2 the pair runs (0, 1), (1, 0), (0, 2), (2, 0), so x^3 is 2x there.
  for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
    LUMARO_CHECK(budget.charge(4));
    // x^2 = -b x - c, so (A x + B) x + k = (B - A b) x + (k - A c).
    Rational next_a = LUMARO_TRY(b.sub(LUMARO_TRY(a.mul(root.b))));
    Rational next_b = LUMARO_TRY(it->sub(LUMARO_TRY(a.mul(root.c))));
    // Both new values are computed from the old a, so neither is assigned until both are known.
    a = std::move(next_a);
    b = std::move(next_b);
  }
  return std::pair{std::move(a), std::move(b)};
}

core::Result<bool> Exact::zero_at(const Poly& p, std::string_view var, Budget& budget) const {
  const auto [a, b] = LUMARO_TRY(remainder(p, var, budget));
  // For an irrational x, a x + b is zero only when both are zero, since otherwise x would be the
  // rational -b/a.
  return a == Rational::zero() && b == Rational::zero();
}

core::Result<int> Exact::sign_at(const Poly& p, std::string_view var, Budget& budget) const {
  const auto [a, b] = LUMARO_TRY(remainder(p, var, budget));
  if (a == Rational::zero()) return sign(b);
  // The line a x + b changes sign at t. x^3-3 at the larger root of x^2-2 leaves 2x-3, so t = 3/2;
  // the root lies below it and the sign is -1.
  const Rational t = LUMARO_TRY(b.neg().div(a));
  const int order = LUMARO_TRY(compare(*this, Exact::of(t), budget));
  if (order == 0) return 0;
  return order > 0 ? sign(a) : -sign(a);
}

json::Value Exact::json_value() const {
  json::Value out = json::Value::object();
  if (const auto* r = std::get_if<Rational>(&value)) {
    out["kind"] = "rational";
    out["value"] = rational_json(*r);
    return out;
  }
  const auto& root = std::get<QuadraticRoot>(value);
  out["kind"] = "quadraticRoot";
  out["a"] = rational_json(root.a);
  out["b"] = rational_json(root.b);
  out["c"] = rational_json(root.c);
  out["branch"] = root.branch;
  return out;
}

std::string Interval::latex() const {
  // Equal ends print as a set of one element, whatever the closed flags say.
  if (lower && upper && *lower == *upper) return "\\{" + lower->latex() + "\\}";
  std::string out = lower_closed ? "[" : "(";
  out += lower ? lower->latex() : "-\\infty";
  out += ", ";
  out += upper ? upper->latex() : "\\infty";
  out += upper_closed ? "]" : ")";
  return out;
}

json::Value json_value(const std::optional<Exact>& value) { return value ? value->json_value() : json::Value(nullptr); }

json::Value Interval::json_value() const {
  json::Value out = json::Value::object();
  out["lower"] = exact::json_value(lower);
  out["upper"] = exact::json_value(upper);
  out["lowerClosed"] = lower_closed;
  out["upperClosed"] = upper_closed;
  return out;
}

json::Value json_value(const std::vector<Interval>& intervals) {
  json::Value out = json::Value::array();
  for (const Interval& i : intervals) out.push_back(i.json_value());
  return out;
}

}  // namespace lumaro::algebra::exact
