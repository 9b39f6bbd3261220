// Points, figures and exact checks for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/latex.hpp"
#include "core/geometry/figure.hpp"

namespace lumaro::geometry::testing {

using functions::expression::Expr;

// "3", "-1/2".
inline Expr n(std::string_view text) {
  const auto slash = text.find('/');
  const Rational value = slash == std::string_view::npos
                             ? Rational::make(text, "1").value()
                             : Rational::make(text.substr(0, slash), text.substr(slash + 1)).value();
  return Expr::Rational{value};
}
inline Expr root(std::int64_t k) { return Expr::call("sqrt", Expr::rational(k, 1)); }
inline Point at(Expr x, Expr y) { return Point{std::move(x), std::move(y)}; }
inline Point at(std::string_view x, std::string_view y) { return Point{n(x), n(y)}; }

inline Figure point_figure(Point p) { return Figure{figure::Point{std::move(p)}}; }
inline Figure line_figure(Point origin, Point direction) {
  return Figure{figure::Line{std::move(origin), std::move(direction)}};
}
inline Figure segment_figure(Point start, Point end) { return Figure{figure::Segment{std::move(start), std::move(end)}}; }
inline Figure vector_figure(Point origin, Point end) { return Figure{figure::Vector{std::move(origin), std::move(end)}}; }
inline Figure circle_figure(Point centre, Expr radius) {
  const auto* r = std::get_if<Expr::Rational>(&radius);
  const bool degenerate = r != nullptr && r->value.is_zero();
  return Figure{figure::Circle{std::move(centre), std::move(radius), degenerate}};
}

inline std::string shown(const Expr& e) { return functions::expression::latex(e); }
inline std::string shown(const Point& p) { return "(" + shown(p.x) + ", " + shown(p.y) + ")"; }

// A number of Q(sqrt 2, sqrt 3, ...): its rational coefficient for each
// square-free radicand, 1 standing for the rational part. Two such numbers are
// equal exactly when their coefficients are (the roots of distinct square-free
// integers are linearly independent over Q), which lets the tests compare
// values that exact evaluation leaves in different forms, such as
// (1/4)(4 - 4 sqrt 2) and 1 - sqrt 2, without any numerical tolerance.
using Surds = std::map<unsigned long, mpq_class>;

inline Surds tidy(Surds s) {
  std::erase_if(s, [](const auto& term) { return term.second == 0; });
  return s;
}
inline Surds sum_of(Surds a, const Surds& b) {
  for (const auto& [radicand, coefficient] : b) a[radicand] += coefficient;
  return tidy(std::move(a));
}
// n = s^2 f with f square-free; small radicands only.
inline std::optional<std::pair<unsigned long, unsigned long>> square_free(unsigned long n) {
  if (n == 0 || n > 1'000'000'000'000UL) return std::nullopt;
  unsigned long s = 1;
  for (unsigned long p = 2; p * p <= n; ++p)
    while (n % (p * p) == 0) {
      n /= p * p;
      s *= p;
    }
  return std::pair{s, n};
}
inline std::optional<Surds> product_of(const Surds& a, const Surds& b) {
  Surds out;
  for (const auto& [ka, ca] : a)
    for (const auto& [kb, cb] : b) {
      const auto split = square_free(ka * kb);
      if (!split) return std::nullopt;
      out[split->second] += ca * cb * mpq_class(split->first);
    }
  return tidy(std::move(out));
}
inline std::optional<mpq_class> rational_part(const Surds& s) {
  if (s.empty()) return mpq_class(0);
  if (s.size() == 1 && s.begin()->first == 1) return s.begin()->second;
  return std::nullopt;
}

// The surd form of an expression built from rationals, sums, negations,
// products, quotients by rationals, integer powers and square roots of
// rationals; nothing for any other expression.
inline std::optional<Surds> surds(const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) return tidy(Surds{{1, r->value.gmp()}});
  if (const auto* m = std::get_if<Expr::Negate>(&e)) {
    auto v = surds(*m->value);
    if (v)
      for (auto& term : *v) term.second = -term.second;
    return v;
  }
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    auto l = surds(*a->left);
    auto r = surds(*a->right);
    if (!l || !r) return std::nullopt;
    return sum_of(std::move(*l), *r);
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    auto l = surds(*m->left);
    auto r = surds(*m->right);
    if (!l || !r) return std::nullopt;
    return product_of(*l, *r);
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    auto l = surds(*d->left);
    auto r = surds(*d->right);
    if (!l || !r) return std::nullopt;
    const auto q = rational_part(*r);
    if (!q || *q == 0) return std::nullopt;
    return product_of(*l, Surds{{1, 1 / *q}});
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    auto base = surds(*p->base);
    if (!base || p->exponent < 0 || p->exponent > 16) return std::nullopt;
    std::optional<Surds> out = Surds{{1, mpq_class(1)}};
    for (int i = 0; i < p->exponent && out; ++i) out = product_of(*out, *base);
    return out;
  }
  if (const auto* c = std::get_if<Expr::ElementaryCall>(&e); c != nullptr && c->function == "sqrt") {
    const auto inner = surds(*c->argument);
    if (!inner) return std::nullopt;
    const auto q = rational_part(*inner);
    if (!q || *q < 0) return std::nullopt;
    // sqrt(p / r) = sqrt(p r) / r.
    const mpz_class pr = q->get_num() * q->get_den();
    if (pr == 0) return Surds{};
    if (!pr.fits_ulong_p()) return std::nullopt;
    const auto split = square_free(pr.get_ui());
    if (!split) return std::nullopt;
    return Surds{{split->second, mpq_class(split->first) / mpq_class(q->get_den())}};
  }
  return std::nullopt;
}

// Whether two closed expressions have one exact value: their surd forms are
// equal, or else their difference evaluates to the rational zero or exact
// comparison of their values says equal. Never a numerical tolerance.
inline ::testing::AssertionResult same_value(const Expr& a, const Expr& b) {
  const auto sa = surds(a);
  const auto sb = surds(b);
  if (sa && sb) {
    if (*sa == *sb) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shown(a) << " is not exactly " << shown(b);
  }
  auto budget = algebra::Budget::default_();
  const functions::expression::Bindings none;
  const auto difference = functions::expression::evaluate(Expr::plus(a, Expr::negative(b)), none, budget);
  if (difference) {
    const auto* r = std::get_if<Expr::Rational>(&*difference);
    if (r != nullptr && r->value.is_zero()) return ::testing::AssertionSuccess();
  }
  const auto va = functions::expression::evaluate(a, none, budget);
  const auto vb = functions::expression::evaluate(b, none, budget);
  if (va && vb) {
    const auto order = functions::expression::compare(*va, *vb, budget);
    if (order && *order == functions::expression::Order::equal) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << shown(a) << " is not exactly " << shown(b);
}

inline ::testing::AssertionResult same_point(const Point& a, const Point& b) {
  if (same_value(a.x, b.x) && same_value(a.y, b.y)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shown(a) << " is not exactly " << shown(b);
}

// The same kind of figure with exactly equal points, radii and flags.
inline ::testing::AssertionResult same_figure(const Figure& a, const Figure& b) {
  if (a.index() != b.index())
    return ::testing::AssertionFailure() << "a " << a.kind() << " is no " << b.kind();
  auto pair = [](const Point& p, const Point& q) { return same_point(p, q); };
  if (const auto* p = std::get_if<figure::Point>(&a)) return pair(p->point, std::get<figure::Point>(b).point);
  if (const auto* v = std::get_if<figure::Vector>(&a)) {
    const auto& w = std::get<figure::Vector>(b);
    if (auto r = pair(v->origin, w.origin); !r) return r;
    return pair(v->end, w.end);
  }
  if (const auto* l = std::get_if<figure::Line>(&a)) {
    const auto& m = std::get<figure::Line>(b);
    if (auto r = pair(l->origin, m.origin); !r) return r;
    return pair(l->direction, m.direction);
  }
  if (const auto* s = std::get_if<figure::Segment>(&a)) {
    const auto& t = std::get<figure::Segment>(b);
    if (auto r = pair(s->start, t.start); !r) return r;
    return pair(s->end, t.end);
  }
  if (const auto* c = std::get_if<figure::Circle>(&a)) {
    const auto& d = std::get<figure::Circle>(b);
    if (c->degenerate != d.degenerate) return ::testing::AssertionFailure() << "degenerate flags differ";
    if (auto r = pair(c->centre, d.centre); !r) return r;
    return same_value(c->radius, d.radius);
  }
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "figures differ";
}

}  // namespace lumaro::geometry::testing
