// The basic book's equation finder: the wrong lines of six slips made while
// solving an equation, looked for on both members together.
#include <utility>

#include "core/slips/books.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::books {

namespace {

using scalar::Expr;
using scalar::ScalarItem;

// Tells which member of the line an examined expression stood on, so that side_equation can put
// the result back in the same place.
enum class Side { left, right };

// One member under examination together with the member opposite. Both are references into the
// caller's expressions, so a Pairing must not outlive them.
struct Pairing {
  const Expr& member;
  const Expr& other;
  Side side;
};

// The linear expression a·x + b. As linear_factor fills it, a is not zero, which lets callers
// divide by it.
struct Linear {
  Rational a;
  Rational b;
};

// Single-use worker for one equation. It borrows both members and the key from the caller and
// gathers its findings in out_, which run hands over at the end, so it must not outlive the
// arguments it was built from.
class Finder {
 public:
  // The unknown is kept in two spellings: expression nodes are built with the full key, while
  // texts use the part after its last colon. For a key "a:x" the tree holds "a:x" and the messages
  // show "x".
  Finder(const ScalarItem& line, const Expr& left, const Expr& right, std::string_view key)
      : left_(left),
        right_(right),
        key_(key),
        exercise_(written_item(line)),
        unknown_(Expr::Symbol{std::string(key)}),
        zero_(num(Rational::zero())),
        name_(slips::letter(key)) {}

  // The order of the calls fixes the order of the findings. Within a rule that runs over pairings,
  // the left member is tried before the right.
  std::vector<Found> run() {
    clearing_fractions();
    for (const Pairing& p : pairings()) one_step(p);
    for (const Pairing& p : pairings()) zero_product(p);
    for (const Pairing& p : pairings()) inside_fraction(p);
    divided_by_unknown();
    for (const Pairing& p : pairings()) product_not_zero(p);
    // Moving empties the collector, so a second call on the same object would not start from a
    // meaningful state; equation therefore uses a temporary.
    return std::move(out_);
  }

 private:
  std::vector<Pairing> pairings() const {
    return {Pairing{left_, right_, Side::left}, Pairing{right_, left_, Side::right}};
  }

  // Takes the examined member's replacement first and swaps the two back when that member stood on
  // the right. For 6 = 2x the solution is thus written 3 = x, in the layout of the exercise.
  static ScalarItem side_equation(Side side, Expr a, Expr b) {
    if (side == Side::left) return relation(std::move(a), std::move(b));
    return relation(std::move(b), std::move(a));
  }
  ScalarItem side_solution(Side side, const Rational& v) const { return side_equation(side, unknown_, num(v)); }

  // Reads f through quadratic, whose slots are indexed by degree, and accepts it when the square
  // slot is zero and the linear slot is not. 2x - 6 gives a = 2, b = -6; a bare constant or x² + 1
  // gives nothing.
  std::optional<Linear> linear_factor(const Expr& f) const {
    std::optional<Quadratic> q = quadratic(f, key_);
    if (!q || (*q)[2] != Rational::zero() || (*q)[1] == Rational::zero()) return std::nullopt;
    return Linear{(*q)[1], (*q)[0]};
  }
  std::string root_text(const Rational& r) const { return std::string(name_) + "=" + spell(num(r), 0); }

  // Divides by the unknown by lowering the degree of each term by one: 3x² - 6x becomes 3x - 6.
  // Constant terms are dropped, which loses no value because divided_by_unknown has checked that
  // they add up to zero. If nothing remains, sum returns 0.
  Expr over_unknown(const Expr& member) const {
    std::vector<Expr> out;
    for (const Expr& t : terms(member)) {
      std::optional<Monomial> m = monomial(t, key_);
      if (!m || m->degree < 1 || m->coefficient == Rational::zero()) continue;
      out.push_back(term(m->coefficient, m->degree - 1, key_));
    }
    return sum(std::move(out));
  }
  // Subtracts m from a factor, as one does who sets that factor equal to m: for m = 6 the terms of
  // x - 1 are joined by -6 before collected puts them together.
  Expr moved_over(const Rational& m, const Expr& f) const {
    std::vector<Expr> list = terms(f);
    list.push_back(num(m.neg()));
    return collected(std::move(list), key_);
  }
  // Multiplies every addend by l except the one at index i, which stays as written. This is the
  // slip itself; the correct member comes from scale_member.
  Expr kept_term(const Rational& l, std::size_t i, const Expr& member) const {
    std::vector<Expr> list = terms(member);
    for (std::size_t j = 0; j < list.size(); ++j)
      if (j != i) list[j] = scale(l, list[j], key_);
    return sum(std::move(list));
  }

  // Takes the wrong line before the right one. Both are ScalarItem, so swapping them would compile
  // and silently turn the finding around.
  void push(Slip slip, ScalarItem wrong, ScalarItem right, std::optional<std::string> text, Named values) {
    out_.push_back(Found{std::move(wrong), std::move(right), std::move(text), std::move(values), slip});
  }

  // Rule 1: one addend left unmultiplied when clearing fractions.
  void clearing_fractions() {
    std::vector<Rational> ds;
    denominators(left_, ds);
    denominators(right_, ds);
    if (ds.empty()) return;
    // There is no multiplier when a denominator is zero or not whole, or when the multiple leaves
    // the bound. A multiplier of 1 changes nothing, so forgetting it could not show.
    std::optional<Rational> l = lcm(ds);
    if (!l || l->is_one()) return;
    // The correct line does not depend on which addend is forgotten, so it is built once. For x/2
    // + 3 = 5/4 the multiplier is 4 and the line is 2x + 12 = 5; leaving out the 3 gives 2x + 3 =
    // 5.
    const ScalarItem right = relation(scale_member(*l, left_, key_), scale_member(*l, right_, key_));
    for (const Pairing& p : pairings()) {
      const std::vector<Expr> addends = terms(p.member);
      if (addends.size() < 2) continue;
      for (std::size_t i = 0; i < addends.size(); ++i) {
        std::vector<Rational> own;
        denominators(addends[i], own);
        // Addends with a numeric denominator are passed over; the slip is looked for on those
        // without one.
        if (!own.empty()) continue;
        // Zero times the multiplier is still zero, so the wrong line would equal the right one.
        if (std::optional<Rational> v = number(addends[i]); v && *v == Rational::zero()) continue;
        Named values{{"k", spell(num(*l), 0)},
                     {"left", spell(addends[i], 0)},
                     {"form", "equation"},
                     {"place", spell(addends[i], 0)}};
        push(Slip::term_not_multiplied,
             side_equation(p.side, kept_term(*l, i, p.member), scale_member(*l, p.other, key_)), right, std::nullopt,
             std::move(values));
      }
    }
  }

  // Rule 2: c·x = n.
  void one_step(const Pairing& p) {
    std::optional<Monomial> m = monomial(p.member, key_);
    std::optional<Rational> n = number(p.other);
    if (!m || m->degree != 1 || !n) return;
    const Rational& c = m->coefficient;
    // Both numbers must be nonzero, since n is divided by c here and c by n further down.
    if (c == Rational::zero() || *n == Rational::zero()) return;
    std::optional<Rational> s = checked(n->div(c));
    if (!s) return;
    // The sign slip divides by the size of c: -3x = 12 gives 4 instead of -4.
    if (c.is_negative()) {
      if (std::optional<Rational> w = checked(n->div(c.abs()))) {
        Named values{{"coefficient", spell(num(c), 0)},
                     {"equation", exercise_},
                     {"unknown", std::string(name_)},
                     {"place", exercise_}};
        push(Slip::coefficient_sign, side_solution(p.side, *w), side_solution(p.side, *s), std::nullopt,
             std::move(values));
      }
    }
    std::optional<Rational> given = checked(c.div(*n));
    std::optional<Rational> cc = checked(c.mul(c));
    std::optional<Rational> nn = checked(n->mul(*n));
    // The reversed quotient c/n equals n/c exactly when c² = n², and then there is no slip to
    // show. For 2x = 6 the squares are 4 and 36, so 1/3 is reported against 3. Returning here
    // keeps a sign slip already pushed.
    if (!given || !cc || !nn || c.abs().is_one() || *cc == *nn) return;
    Named values{{"equation", exercise_},
                 {"given", spell(num(*given), 0)},
                 {"value", spell(num(*s), 0)},
                 {"unknown", std::string(name_)},
                 {"place", exercise_}};
    push(Slip::quotient_reversed, side_solution(p.side, *given), side_solution(p.side, *s), std::nullopt,
         std::move(values));
  }

  // Rule 3: one factor of a product equal to zero divided the wrong way.
  void zero_product(const Pairing& p) {
    std::optional<Rational> z = number(p.other);
    const auto* product_member = as<Expr::Multiply>(p.member);
    if (!z || *z != Rational::zero() || product_member == nullptr || product_member->factors.size() < 2) return;
    const std::vector<Expr>& factors = product_member->factors;
    std::vector<Linear> readings;
    std::vector<Rational> roots;
    for (const Expr& f : factors) {
      // One factor that is not linear ends the rule for the whole product, a plain number among
      // the factors included, because the correct line needs a root from each.
      std::optional<Linear> l = linear_factor(f);
      if (!l) return;
      std::optional<Rational> r = checked(l->b.neg().div(l->a));
      if (!r) return;
      readings.push_back(std::move(*l));
      roots.push_back(std::move(*r));
    }
    // The right line is rebuilt from the roots, and the text lists them in factor order: (2x -
    // 6)(x - 5) = 0 has the roots 3 and 5.
    std::vector<Expr> monic;
    std::string text;
    for (const Rational& r : roots) {
      monic.push_back(whole::root_factor(unknown_, r));
      if (!text.empty()) text += " ∨ ";
      text += root_text(r);
    }
    const ScalarItem right = side_equation(p.side, Expr::Multiply{std::move(monic)}, zero_);
    for (std::size_t i = 0; i < factors.size(); ++i) {
      const Rational& a = readings[i].a;
      const Rational& b = readings[i].b;
      std::optional<Rational> given = checked(a.neg().div(b));
      std::optional<Rational> aa = checked(a.mul(a));
      std::optional<Rational> bb = checked(b.mul(b));
      // A reversed quotient is a different root only when a² and b² differ, and factors with a =
      // ±1 are left out. The test skips one factor and lets the others be tried.
      if (!given || !aa || !bb || a.abs().is_one() || *aa == *bb) continue;
      std::vector<Expr> wrong = factors;
      // Swapping the coefficients gives a factor whose root is the reversed quotient: 2x - 6 turns
      // into -6x + 2, with root 1/3 instead of 3. The other factors stay as written.
      wrong[i] = sum({term(b, 1, key_), num(a)});
      Named values{{"equation", spell(factors[i], 0) + "=0"},
                   {"given", spell(num(*given), 0)},
                   {"value", spell(num(roots[i]), 0)},
                   {"unknown", std::string(name_)},
                   {"place", spell(factors[i], 0)}};
      push(Slip::quotient_reversed, side_equation(p.side, Expr::Multiply{std::move(wrong)}, zero_), right, text,
           std::move(values));
    }
  }

  // Rule 4: a number moved out of a fraction's numerator without multiplying.
  void inside_fraction(const Pairing& p) {
    const auto* q = as<Expr::Divide>(p.member);
    if (q == nullptr) return;
    const auto* top = as<Expr::Add>(*q->numerator);
    std::optional<Rational> d = number(*q->denominator);
    // The numerator must be a sum and the denominator a number other than 0, 1 and -1. Over 1,
    // moving an addend across unmultiplied would be correct.
    if (top == nullptr || top->terms.size() < 2 || !d || *d == Rational::zero() || d->abs().is_one()) return;
    // Multiplying the other member by d frees the numerator whole: (x + 3)/2 = 5 becomes x + 3 =
    // 10. The slip moves the 3 across as it is and leaves x/2 = 2.
    const ScalarItem right = side_equation(p.side, *q->numerator, scale_member(*d, p.other, key_));
    std::optional<Rational> m = number(p.other);
    for (std::size_t j = 0; j < top->terms.size(); ++j) {
      std::optional<Rational> k = number(top->terms[j]);
      if (!k || *k == Rational::zero()) continue;
      std::vector<Expr> rest;
      for (std::size_t i = 0; i < top->terms.size(); ++i)
        if (i != j) rest.push_back(top->terms[i]);
      std::optional<Rational> moved_value;
      if (m) moved_value = checked(m->sub(*k));
      // With a number opposite the difference is worked out. Otherwise, or when it leaves the
      // bound, the subtraction stays written as an extra addend.
      Expr moved = moved_value ? num(*moved_value) : sum({p.other, num(k->neg())});
      Named values{{"term", spell(top->terms[j], 0)}, {"d", spell(*q->denominator, 0)}, {"place", spell(p.member, 0)}};
      push(Slip::term_inside_fraction,
           side_equation(p.side, Expr::Divide{sum(std::move(rest)), *q->denominator}, std::move(moved)), right,
           std::nullopt, std::move(values));
    }
  }

  // Rule 5: both members divided by the unknown, the solution 0 lost.
  void divided_by_unknown() {
    std::optional<Quadratic> l = quadratic(left_, key_);
    std::optional<Quadratic> r = quadratic(right_, key_);
    // Without constant terms, 0 solves the equation, and that is the solution the division loses.
    if (!l || !r || (*l)[0] != Rational::zero() || (*r)[0] != Rational::zero()) return;
    std::optional<Rational> a = checked((*l)[2].sub((*r)[2]));
    std::optional<Rational> b = checked((*l)[1].sub((*r)[1]));
    // The difference of the members is a·x² + b·x. Both must be nonzero, so that a second root
    // -b/a exists and differs from 0. For x² = 5x, a = 1 and b = -5 give the root 5, and the wrong
    // line is x = 5.
    if (!a || !b || *a == Rational::zero() || *b == Rational::zero()) return;
    std::optional<Rational> root = checked(b->neg().div(*a));
    if (!root) return;
    const ScalarItem right = relation(Expr::Multiply{{unknown_, sum({unknown_, num(root->neg())})}}, zero_);
    const std::string name(name_);
    std::string text = name + "=0 ∨ " + name + "=" + spell(num(*root), 0);
    Named values{{"lost", "0"}, {"factored", written_item(right)}, {"unknown", name}, {"place", exercise_}};
    push(Slip::divided_by_unknown, relation(over_unknown(left_), over_unknown(right_)), right, std::move(text),
         std::move(values));
  }

  // Rule 6: the zero-product rule used on a product equal to m ≠ 0.
  void product_not_zero(const Pairing& p) {
    std::optional<Rational> m = number(p.other);
    const auto* pr = as<Expr::Multiply>(p.member);
    // Exactly two factors are handled, because the expansion below multiplies just one pair.
    if (!m || *m == Rational::zero() || pr == nullptr || pr->factors.size() != 2) return;
    const Expr& f1 = pr->factors[0];
    const Expr& f2 = pr->factors[1];
    if (!linear_factor(f1) || !linear_factor(f2)) return;
    // The correct way multiplies out and brings m over: (x - 1)(x - 2) = 6 leads to x² - 3x - 4 =
    // 0. The wrong line takes m from both factors instead, giving (x - 7)(x - 8) = 0.
    std::vector<Expr> expanded;
    for (const Expr& t : terms(f1))
      for (const Expr& u : terms(f2)) expanded.push_back(mul(t, u, key_));
    expanded.push_back(num(m->neg()));
    const ScalarItem right = side_equation(p.side, collected(std::move(expanded), key_), zero_);
    Named values{{"k", spell(num(*m), 0)}, {"place", exercise_}};
    push(Slip::product_not_zero, side_equation(p.side, Expr::Multiply{{moved_over(*m, f1), moved_over(*m, f2)}}, zero_), right,
         std::nullopt, std::move(values));
  }

  // Borrowed, as are key_ and name_, which is a view into the key's characters. The remaining
  // fields are owned.
  const Expr& left_;
  const Expr& right_;
  std::string_view key_;
  std::string exercise_;
  Expr unknown_;
  Expr zero_;
  std::string_view name_;
  std::vector<Found> out_;
};

}  // namespace

std::vector<Found> equation(const ScalarItem& line, const Expr& left, const Expr& right, std::string_view key) {
  // With an empty key, term would write a bare coefficient in place of c·x, so no rule is tried.
  if (key.empty()) return {};
  return Finder(line, left, right, key).run();
}

}  // namespace lumaro::slips::books
