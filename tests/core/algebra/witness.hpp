// The hidden-answer check of line comparisons: a witness of a difference is
// substituted into both lines here, with arithmetic of the test's own, so that
// a comparison cannot pass by agreeing with itself.
//
// Exact witnesses (At values, quadratic surds) are weighed in Q(√m): numbers
// a + b·√m with GMP rationals, m fixed by the first irrational square root met.
// Lines that hold π, e or real functions, and approximate witnesses (Near, the
// floating roots), are weighed in doubles. The line a witness satisfies must
// hold there and the other must not; two expression lines must have different
// values.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "core/lines/lines.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::algebra::witness {

using scalar::Expr;
using scalar::ScalarItem;

// Unreadable text records a failure and yields a default item, so the calling test keeps running.
inline ScalarItem line(std::string_view text) {
  auto read = scalar::interpret(text, "s");
  if (!read) ADD_FAILURE() << "cannot read " << text << ": " << read.error().message;
  return read ? read->item : ScalarItem{};
}

// a + b·√m.
struct Num {
  mpq_class a;
  mpq_class b;
};

// Arithmetic on Num values, which mean something only together with the m of their field. Since
// root() may fix m in the middle of an evaluation, both lines of a comparison must be weighed with
// one Field. Once set, `failed` is not cleared here.
struct Field {
  mpz_class m = 0;  // 0 until a surd is met
  bool failed = false;

  static int sgn_of(const mpq_class& q) { return sgn(q) < 0 ? -1 : (sgn(q) > 0 ? 1 : 0); }
  // Decides the sign exactly, without decimals. Where the parts have opposite signs the larger
  // square wins: 3 - 2√2 is positive because 9 > 8, and 1 - √2 is negative because 1 < 2.
  int sign(const Num& x) const {
    const int sa = sgn_of(x.a);
    const int sb = sgn_of(x.b);
    if (sb == 0) return sa;
    if (sa == 0 || sa == sb) return sb;
    const mpq_class lhs = x.a * x.a;
    const mpq_class rhs = x.b * x.b * mpq_class(m);
    // A tie cannot occur here: it would make √m rational, and root() only ever sets m to a
    // non-square.
    return lhs > rhs ? sa : sb;
  }
  Num mul(const Num& x, const Num& y) const {
    return {x.a * y.a + x.b * y.b * mpq_class(m), x.a * y.b + x.b * y.a};
  }
  // Multiplies by the conjugate: for 1/(1 + √2) the norm is 1 - 2 = -1 and the quotient -1 + √2. A
  // zero divisor gives no value but leaves `failed` alone.
  std::optional<Num> div(const Num& x, const Num& y) const {
    const mpq_class norm = y.a * y.a - y.b * y.b * mpq_class(m);
    if (sign(y) == 0 || sgn(norm) == 0) return std::nullopt;
    const Num p = mul(x, Num{y.a, -y.b});
    return Num{p.a / norm, p.b / norm};
  }
  // √r of a rational r ≥ 0 in the field (fixing m at the first irrational one).
  std::optional<Num> root(const mpq_class& r) {
    // A negative radicand means the expression is undefined there, not that the field is unable to
    // weigh it, so `failed` stays as it is.
    if (sgn(r) < 0) return std::nullopt;
    // √(p/q) = √(pq)/q moves the question to one integer: for 1/2, pq = 2 and the root is √2/2.
    const mpz_class pq = r.get_num() * r.get_den();
    if (mpz_perfect_square_p(pq.get_mpz_t())) return Num{mpq_class(sqrt(pq), r.get_den()), 0};
    // m is kept as met, not reduced to a square-free number. If √8 comes first, m = 8 and a later
    // √2 becomes ½·√8.
    if (m == 0) m = pq;
    // √(pq)/q = t·√m with t² = pq/m.
    mpq_class t2(pq, m);
    // The square test below needs lowest terms: 2/8 shows no squares, while 1/4 does.
    t2.canonicalize();
    // A second surd that is no rational multiple of √m cannot be written in this field, such as √3
    // after √2, where t² = 3/2.
    if (!mpz_perfect_square_p(t2.get_num().get_mpz_t()) || !mpz_perfect_square_p(t2.get_den().get_mpz_t())) {
      failed = true;
      return std::nullopt;
    }
    mpq_class t(sqrt(t2.get_num()), sqrt(t2.get_den()));
    t /= r.get_den();
    return Num{0, t};
  }

  // An empty result has two meanings, told apart by `failed`: when set, the expression is beyond
  // this arithmetic; when not, it has no value at these points, as 1/x at 0.
  std::optional<Num> eval(const Expr& e, const std::map<std::string, Num>& at) {
    if (const auto* r = std::get_if<Expr::Rational>(&e)) return Num{r->value.gmp(), 0};
    if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
      auto it = at.find(s->id);
      if (it == at.end()) return failed = true, std::nullopt;
      return it->second;
    }
    if (const auto* n = std::get_if<Expr::Negate>(&e)) {
      auto v = eval(*n->value, at);
      if (!v) return v;
      return Num{-v->a, -v->b};
    }
    if (const auto* s = std::get_if<Expr::Add>(&e)) {
      Num sum{0, 0};
      for (const Expr& t : s->terms) {
        auto v = eval(t, at);
        if (!v) return v;
        sum = {sum.a + v->a, sum.b + v->b};
      }
      return sum;
    }
    if (const auto* p = std::get_if<Expr::Multiply>(&e)) {
      Num product{1, 0};
      for (const Expr& f : p->factors) {
        auto v = eval(f, at);
        if (!v) return v;
        product = mul(product, *v);
      }
      return product;
    }
    if (const auto* d = std::get_if<Expr::Divide>(&e)) {
      auto n = eval(*d->numerator, at);
      // Both parts are evaluated before either is checked, so a denominator beyond the field is
      // noticed even when the numerator is undefined.
      auto q = eval(*d->denominator, at);
      if (!n || !q) return std::nullopt;
      return div(*n, *q);
    }
    if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
      auto b = eval(*p->base, at);
      if (!b) return b;
      // 0 to the power 0 counts as undefined, like 0 to a negative power.
      if (p->exponent <= 0 && sign(*b) == 0) return std::nullopt;
      Num out{1, 0};
      for (int k = 0; k < std::abs(p->exponent); ++k) out = mul(out, *b);
      // The positive power is built first and inverted once: 3 to the power -2 is 1/9.
      if (p->exponent < 0) return div(Num{1, 0}, out);
      return out;
    }
    if (const auto* r = std::get_if<Expr::Root>(&e)) {
      auto v = eval(*r->radicand, at);
      if (!v) return v;
      // Roots of numbers with a √m part are given up without a try, even those that would stay in
      // the field, such as √(3 + 2√2) = 1 + √2.
      if (sgn(v->b) != 0) return failed = true, std::nullopt;
      return root(v->a);
    }
    if (const auto* a = std::get_if<Expr::Absolute>(&e)) {
      auto v = eval(*a->value, at);
      if (!v) return v;
      if (sign(*v) < 0) return Num{-v->a, -v->b};
      return v;
    }
    // Constants, real functions and trigonometric terms end here; has_reals() relies on this flag
    // to find them.
    failed = true;
    return std::nullopt;
  }
};

inline bool satisfies(int sign, std::string_view op) {
  if (op == "eq") return sign == 0;
  if (op == "ne") return sign != 0;
  if (op == "lt") return sign < 0;
  if (op == "le") return sign <= 0;
  if (op == "gt") return sign > 0;
  // Any operator not named above is weighed as ≥.
  return sign >= 0;
}

// Whether a relation line holds at the values (undefined sides: it does not).
inline std::optional<bool> holds(Field& field, const ScalarItem& item, const std::map<std::string, Num>& at) {
  auto relation = [&](std::string_view op, const Expr& l, const Expr& r) -> std::optional<bool> {
    auto a = field.eval(l, at);
    auto b = field.eval(r, at);
    // Must come before the check for missing values, or an expression beyond the field would pass
    // for an undefined one and the relation for a false one.
    if (field.failed) return std::nullopt;
    // Even ≠ does not hold with an undefined side: 1/x ≠ 0 is false at x = 0.
    if (!a || !b) return false;
    return satisfies(field.sign(Num{a->a - b->a, a->b - b->b}), op);
  };
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) return relation(r->operator_, r->left, r->right);
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) {
    bool all = true, any = false;
    // No relation is skipped once the outcome is clear, so one that cannot be weighed makes the
    // whole line unweighable.
    for (const auto& r : j->relations) {
      auto h = relation(r.operator_, r.left, r.right);
      if (!h) return h;
      all = all && *h;
      any = any || *h;
    }
    return j->joiner == "and" ? all : any;
  }
  return std::nullopt;
}

// ---- doubles, for lines with real numbers and approximate witnesses ----

inline std::optional<double> approx(const Expr& e, const std::map<std::string, double>& at) {
  auto go = [&](const Expr& c) { return approx(c, at); };
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return r->value.gmp().get_d();
  if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
    auto it = at.find(s->id);
    if (it == at.end()) return std::nullopt;
    return it->second;
  }
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto v = go(*n->value);
    return v ? std::optional(-*v) : v;
  }
  if (const auto* s = std::get_if<Expr::Add>(&e)) {
    double sum = 0;
    for (const Expr& t : s->terms) {
      auto v = go(t);
      if (!v) return v;
      sum += *v;
    }
    return sum;
  }
  if (const auto* p = std::get_if<Expr::Multiply>(&e)) {
    double product = 1;
    for (const Expr& f : p->factors) {
      auto v = go(f);
      if (!v) return v;
      product *= *v;
    }
    return product;
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    auto n = go(*d->numerator);
    auto q = go(*d->denominator);
    if (!n || !q || *q == 0) return std::nullopt;
    return *n / *q;
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    auto b = go(*p->base);
    return b ? std::optional(std::pow(*b, p->exponent)) : b;
  }
  if (const auto* r = std::get_if<Expr::Root>(&e)) {
    auto v = go(*r->radicand);
    // A negative radicand gives NaN rather than an empty result. NaN fails every comparison made
    // in expect_witness(), so it cannot pass as a difference.
    return v ? std::optional(std::sqrt(*v)) : v;
  }
  if (const auto* a = std::get_if<Expr::Absolute>(&e)) {
    auto v = go(*a->value);
    return v ? std::optional(std::fabs(*v)) : v;
  }
  if (const auto* c = std::get_if<Expr::Constant>(&e)) return c->name == "pi" ? M_PI : M_E;
  if (const auto* f = std::get_if<Expr::Real>(&e)) {
    auto v = go(*f->argument);
    if (!v) return v;
    if (f->function == "ln") return std::log(*v);
    if (f->function == "exp") return std::exp(*v);
    if (f->function == "sen") return std::sin(*v);
    if (f->function == "cos") return std::cos(*v);
    return std::nullopt;
  }
  if (const auto* t = std::get_if<Expr::Trig>(&e)) {
    auto v = go(*t->angle);
    if (!v) return v;
    // Trig angles are in degrees, so 90 becomes π/2, while the sen and cos of Expr::Real above
    // take their argument unconverted.
    const double x = *v * M_PI / 180;
    return t->function == "sen" ? std::sin(x) : t->function == "cos" ? std::cos(x) : std::tan(x);
  }
  return std::nullopt;
}

// left − right of a single relation, or the value of an expression line.
inline std::optional<double> approx_value(const ScalarItem& item, const std::map<std::string, double>& at) {
  // The operator is ignored: the caller looks at where the difference vanishes or changes sign,
  // not at whether the relation holds.
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) {
    auto a = approx(r->left, at);
    auto b = approx(r->right, at);
    if (!a || !b) return std::nullopt;
    return *a - *b;
  }
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) return approx(e->value, at);
  return std::nullopt;
}

// Tries the exact arithmetic and reports whether it gives up. One probe serves all expressions of
// the line, so √2 on one side and √3 on the other also send the line to doubles.
inline bool has_reals(const ScalarItem& item) {
  Field probe;
  std::map<std::string, Num> zeros;
  std::set<std::string> names;
  for (const Expr& e : item.expressions()) e.symbols(names);
  // Every symbol is set to 1, so that 1/x has a value and the evaluation goes on past it.
  for (const auto& n : names) zeros[n] = Num{1, 0};
  for (const Expr& e : item.expressions()) {
    probe.eval(e, zeros);
    if (probe.failed) return true;
  }
  return false;
}

// Checks that `result` is a Differs whose witness tells the two lines apart.
inline void expect_witness(const ScalarItem& first, const ScalarItem& second, const lines::Compared& result) {
  const auto* differs = std::get_if<lines::Compared::Differs>(&result);
  // ASSERT leaves this function before the null pointer is used, but the calling test carries on.
  ASSERT_NE(differs, nullptr) << "not a difference";
  const lines::Shown& shown = *differs->witness;
  // Both lines must be of one kind: only the first is asked, and std::get below throws if the
  // second is not an expression too.
  const bool expressions = std::holds_alternative<ScalarItem::Expression>(first);
  // One such line is enough to weigh both in doubles, since their values are compared with each
  // other.
  const bool reals = has_reals(first) || has_reals(second);

  if (const auto* at = std::get_if<lines::Shown::At>(&shown)) {
    if (reals) {
      std::map<std::string, double> values;
      for (const auto& [k, v] : at->values) values[k] = v.approximate();
      auto a = approx_value(first, values);
      auto b = approx_value(second, values);
      ASSERT_TRUE(a && b) << "a side has no value at the witness";
      // The margin keeps rounding noise from counting as a difference.
      EXPECT_GT(std::fabs(*a - *b), 1e-9) << "both expressions are worth " << *a;
      return;
    }
    Field field;
    std::map<std::string, Num> values;
    for (const auto& [k, v] : at->values) values[k] = Num{v.gmp(), 0};
    if (expressions) {
      auto a = field.eval(std::get<ScalarItem::Expression>(first).value, values);
      auto b = field.eval(std::get<ScalarItem::Expression>(second).value, values);
      ASSERT_FALSE(field.failed);
      // A value on one side only already tells the lines apart, as x/x and 1 at x = 0.
      ASSERT_TRUE(a || b) << "neither expression has a value at the witness";
      if (a && b) {
        // Comparing the parts is enough: with a non-square m, a number has just one form a + b·√m.
        EXPECT_TRUE(a->a != b->a || a->b != b->b) << "both expressions have one value at the witness";
      }
      return;
    }
    auto h1 = holds(field, first, values);
    auto h2 = holds(field, second, values);
    ASSERT_TRUE(h1 && h2) << "the lines cannot be weighed at the witness";
    // Exactly one line must hold: at x = 0, x ≥ 0 does and x > 0 does not.
    EXPECT_NE(*h1, *h2) << "the witness satisfies both lines or neither";
    return;
  }
  if (const auto* surd = std::get_if<lines::Shown::Surd>(&shown)) {
    if (reals) {
      // On this path the witness must be stored as a rational; std::get throws for a quadratic
      // root.
      const double v = std::get<Rational>(surd->value.value).approximate();
      std::map<std::string, double> values{{surd->letter, v}};
      auto a = approx_value(first, values);
      auto b = approx_value(second, values);
      ASSERT_TRUE(a && b);
      const double on = surd->first ? *a : *b;
      const double off = surd->first ? *b : *a;
      EXPECT_LT(std::fabs(on), 1e-9) << "the marked line does not vanish at the witness";
      EXPECT_GT(std::fabs(off), 1e-9) << "the other line vanishes at the witness too";
      return;
    }
    Field field;
    Num value;
    if (const auto* r = std::get_if<Rational>(&surd->value.value)) {
      value = Num{r->gmp(), 0};
    } else {
      const auto& q = std::get<exact::QuadraticRoot>(surd->value.value);
      // Dividing by the leading coefficient leaves x² + bx + c. For 2x² - 4x - 2 that is b = -2, c
      // = -1 and D = 8, so the roots are 1 ± ½√8.
      const mpq_class b = q.b.gmp() / q.a.gmp();
      const mpq_class c = q.c.gmp() / q.a.gmp();
      const mpq_class d = b * b - 4 * c;
      // Taken before the lines are evaluated, so D fixes m and any surd in the lines must be a
      // rational multiple of √D.
      auto s = field.root(d);  // √D = t·√m
      ASSERT_TRUE(s.has_value());
      const mpq_class half = q.minus() ? mpq_class(-1, 2) : mpq_class(1, 2);
      // Only the √m part of the root is used, which requires that D is not the square of a
      // rational.
      value = Num{-b / 2, s->b * half};
    }
    std::map<std::string, Num> values{{surd->letter, value}};
    auto h1 = holds(field, first, values);
    auto h2 = holds(field, second, values);
    ASSERT_TRUE(h1 && h2) << "the lines cannot be weighed at the surd";
    EXPECT_EQ(*h1, surd->first);
    EXPECT_EQ(*h2, !surd->first);
    return;
  }
  if (const auto* near = std::get_if<lines::Shown::Near>(&shown)) {
    const double r = std::stod(near->near);
    const ScalarItem& on = near->first ? first : second;
    const ScalarItem& off = near->first ? second : first;
    auto lo = approx_value(on, {{near->letter, r - 1e-3}});
    auto hi = approx_value(on, {{near->letter, r + 1e-3}});
    ASSERT_TRUE(lo && hi);
    // A root is recognised by a change of sign across the window. For x² - 2 near 1.414 the ends
    // give about -0.0034 and 0.0022. A double root, which does not change sign, would not pass.
    EXPECT_LT(*lo * *hi, 0) << "the marked line has no root near " << near->near;
    auto o1 = approx_value(off, {{near->letter, r - 1e-3}});
    auto o2 = approx_value(off, {{near->letter, r + 1e-3}});
    ASSERT_TRUE(o1 && o2);
    // Equal signs at both ends are required; a value of exactly zero at an end fails as well.
    EXPECT_GT(*o1 * *o2, 0) << "the other line has a root near " << near->near;
    return;
  }
  // Reached by every other kind of witness, so passing one here always fails the test.
  ADD_FAILURE() << "a periodic witness is checked by the periodic tests";
}

}  // namespace lumaro::algebra::witness
