// Exact roots of f(x) = c in one bounded window.
//
// Two methods, tried in this order: a body whose residual (numerator minus c
// times denominator) is a polynomial of degree at most two is solved exactly;
// otherwise a recognised form A g(B x + C) + D has g inverted in closed form,
// with every branch of a periodic g that can meet the window enumerated over a
// proven integer window. Each root is then tested on the declared function
// itself, and a root that cannot be confirmed fails the call rather than being
// listed or silently left out: the caller falls back to a numerical search on
// the codes that allow it.
#include <algorithm>
#include <compare>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/compare.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace levels {

using expression::Order;

// Failures leave as unexpected values, so LUMARO_TRY in the callers passes them on; a refusal is
// kept distinct from an "empty" answer, which is a proven result.
[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr const char* kPolynomialCheck = "Exact polynomial residual; original denominator and domain conditions checked.";
constexpr const char* kFormCheck = "Each retained root satisfies the original function and the explicit window.";
// Counts distinct roots, after the window and domain tests and the removal of repeats in by_form.
constexpr std::size_t kMaxRoots = 64;
// Compared with high - low, so up to 71 values of k pass. It is looser than kMaxRoots because a
// candidate branch can still fall outside the window or repeat another one.
constexpr std::int64_t kMaxSteps = 70;

// The common shape of a successful answer. "complete" is set here without a test, so a caller may
// build an answer only once nothing about the root set is left open; otherwise it has to refuse.
json::Value answer(std::string_view set, const RealDomain& window) {
  json::Value out = json::Value::object();
  out["set"] = std::string(set);
  out["window"] = window.json_value();
  out["values"] = json::Value::array();
  out["complete"] = true;
  return out;
}

// Used where the solutions are a stretch of inputs, not a list: "values" stays empty and "domain"
// carries the set. Readers must look at "set" first, since by_form attaches the domain to an
// "empty" answer too.
json::Value with_domain(std::string_view set, const RealDomain& window, const RealDomain& domain) {
  json::Value out = answer(set, window);
  out["domain"] = domain.json_value();
  return out;
}

// Keeps the order in which the roots are given; sorting is the caller's business.
json::Value listed(const std::vector<Expr>& roots, const RealDomain& window, std::string_view verification) {
  json::Value out = answer(roots.empty() ? "empty" : "finite", window);
  for (const Expr& r : roots) out["values"].push_back(json::to_value(r));
  out["verification"] = std::string(verification);
  return out;
}

// Serves for ordering alone, never to decide whether a root is one. The counter is fresh for each
// root, so a costly root takes nothing from the next. A root whose evaluation fails gets the key 0
// and stays in the list.
double sort_key(const Expr& root) {
  std::uint64_t visits = 0;
  const core::Result<double> v = expression::numerical::go(root, expression::numerical::no_inputs(), visits, 0);
  return v ? *v : 0.0;
}

// Filters the exact roots of the residual down to roots of the function itself. Multiplying by the
// denominator can add roots: x^2 / x = 0 has the residual x^2 - 0 * x with root 0, where the
// quotient has no value. The order of polynomial_roots is kept.
core::Result<json::Value> polynomial(const FunctionSpec& f, const expression::Bindings& parameters, const Expr& body,
                                     Roots roots, const RealDomain& window, algebra::Budget& budget) {
  // The residual vanishes identically, so the function equals c wherever it is defined. For x / x
  // = 1 the residual is x - 1 * x, yet 0 must stay out; hence the intersection with the domain of
  // the expression as written, after the declared domain and the window.
  if (roots.every_input) {
    const RealDomain within = LUMARO_TRY(f.domain.intersection(window, budget));
    const std::optional<RealDomain> defined = LUMARO_TRY(authored_domain(body, f.argument, budget));
    if (!defined) return refuse("roots_unavailable", "The original expression domain is unresolved.");
    return with_domain("domainWindow", window, LUMARO_TRY(within.intersection(*defined, budget)));
  }
  std::vector<Expr> kept;
  for (Expr& r : roots.values) {
    const std::optional<bool> in_window = LUMARO_TRY(window.contains(r, budget));
    const std::optional<bool> in_domain = LUMARO_TRY(f.domain.contains(r, budget));
    // An undecided membership fails the whole call: skipping the root would make "complete"
    // untrue, and listing it would claim an unproven root.
    if (!in_window || !in_domain) return refuse("comparison_unavailable", "Exact root membership is unresolved.");
    if (!*in_window || !*in_domain) continue;
    // Evaluated only to see whether the function has a value here. No comparison with c is needed:
    // where the denominator is not zero, a zero residual already gives f = c.
    const core::Result<Expr> value = f.value(r, parameters, budget);
    if (!value) {
      // No value at this point means the root came from clearing the denominator, so it is
      // dropped. Another failure proves nothing about the root and is passed on.
      if (value.error().code == std::string_view("undefined_expression")) continue;
      return std::unexpected(value.error());
    }
    kept.push_back(std::move(r));
  }
  return listed(kept, window, kPolynomialCheck);
}

// The values u0 with g(u0) = v, and the period of g when it has one; nothing
// when v lies outside the range of g.
struct Bases {
  // May hold the same value twice, for example 0 and -0 for a square at v = 0; by_form removes
  // repeats after solving for x.
  std::vector<Expr> values;
  // When set, each value stands for the whole family u0 + k * period with integer k.
  std::optional<Expr> period;
};

// Inverts g alone; the scales and shifts around it are undone by by_form. An empty optional means
// that v is proven to be out of range, so there are no roots, while an error means that the
// question stays open. In the range tests on v an undecided order goes on, because by_form
// substitutes each candidate into the function later.
core::Result<std::optional<Bases>> bases(const Form& form, const Expr& v, algebra::Budget& budget) {
  using Found = std::optional<Bases>;
  const std::string& family = form.family;
  const auto order = [&](std::int64_t constant) { return expression::compare(v, Expr::rational(constant, 1), budget); };
  const Expr two_pi = Expr::times(Expr::rational(2, 1), Expr(Expr::Pi{}));
  Bases out;
  if (family == "linear") {
    out.values.push_back(Expr(v));
  } else if (family == "square") {
    // A square has no negative value. For v = 9 the bases are 3 and -3.
    if (LUMARO_TRY(order(0)) == Order::less) return Found();
    Expr w = LUMARO_TRY(ev(Expr::call("sqrt", Expr(v)), budget));
    Expr minus = LUMARO_TRY(ev(Expr::negative(Expr(w)), budget));
    out.values.push_back(std::move(w));
    out.values.push_back(std::move(minus));
  } else if (family == "abs") {
    if (LUMARO_TRY(order(0)) == Order::less) return Found();
    out.values.push_back(Expr(v));
    out.values.push_back(LUMARO_TRY(ev(Expr::negative(Expr(v)), budget)));
  } else if (family == "sqrt") {
    // A square root is never negative, and without this test squaring would invent a root: sqrt(u)
    // = -2 would give u = 4, where the root is 2.
    if (LUMARO_TRY(order(0)) == Order::less) return Found();
    out.values.push_back(LUMARO_TRY(ev(Expr::pow(Expr(v), 2), budget)));
  } else if (family == "exp" || family == "power") {
    const Order sign = LUMARO_TRY(order(0));
    // Zero is refused along with negative values, since an exponential does not reach it.
    if (sign != Order::greater && sign != Order::undecided) return Found();
    Expr logarithm = Expr::call("log", Expr(v));
    // Change of base: 2^u = 8 gives u = log(8) / log(2) = 3. The form must carry its base for this
    // family, as the optional is read without a test.
    if (family == "power") logarithm = Expr::over(std::move(logarithm), Expr::call("log", Expr(*form.power_base)));
    out.values.push_back(LUMARO_TRY(ev(std::move(logarithm), budget)));
  } else if (family == "log") {
    // No range test is needed: the logarithm takes every real value, and exp(v) is its one
    // preimage.
    out.values.push_back(LUMARO_TRY(ev(Expr::call("exp", Expr(v)), budget)));
  } else if (family == "sin" || family == "cos") {
    // Outside [-1, 1] neither function has a solution, and asin or acos would have no real value.
    if (LUMARO_TRY(order(-1)) == Order::less) return Found();
    if (LUMARO_TRY(order(1)) == Order::greater) return Found();
    // One period holds two solutions. For sin u = 1/2 they are pi/6 and pi - pi/6 = 5 pi/6; for
    // cos u = 1/2 they are pi/3 and -pi/3. At v = 1 or v = -1 the two describe the same points,
    // and by_form drops the repeats.
    Expr u1 = LUMARO_TRY(ev(Expr::call(family == "sin" ? "asin" : "acos", Expr(v)), budget));
    Expr u2 = family == "sin" ? LUMARO_TRY(ev(Expr::plus(Expr(Expr::Pi{}), Expr::negative(Expr(u1))), budget))
                              : LUMARO_TRY(ev(Expr::negative(Expr(u1)), budget));
    out.values.push_back(std::move(u1));
    out.values.push_back(std::move(u2));
    out.period = LUMARO_TRY(ev(Expr(two_pi), budget));
  } else if (family == "tan") {
    // The tangent takes each real value once per period of pi, so one base is enough and no range
    // test is needed.
    out.values.push_back(LUMARO_TRY(ev(Expr::call("atan", Expr(v)), budget)));
    out.period = Expr(Expr::Pi{});
  } else {
    return refuse("roots_unavailable", "This function has no admitted exact level procedure.");
  }
  return Found(std::move(out));
}

// The integer window of branches k of u0 + k * period that can meet the window.
core::Result<Window> branches(const RealDomain& window, const Form& form, const Expr& base, const Expr& period,
                              algebra::Budget& budget) {
  // The branches live in u = B x + C, so the window is carried over to u before k is bounded. For
  // u = x in [0, 4 pi], u0 = pi/6 and period 2 pi, k = 0 and k = 1 give pi/6 and 13 pi/6, while k
  // = 2 gives 25 pi/6, past the end. The caller must have ruled out B = 0, which would squeeze the
  // window to one point.
  const RealDomain inner = LUMARO_TRY(affine_domain(window, form.inner_scale, form.inner_shift, budget));
  if (inner.intervals.size() != 1 || !inner.intervals[0].lower || !inner.intervals[0].upper)
    return refuse("window_required", "The transformed window is unavailable.");
  const Window k =
      LUMARO_TRY(enumeration_bounds(**inner.intervals[0].lower, **inner.intervals[0].upper, base, period, budget));
  // Tested before the loop in by_form starts, so a wide window or a short period is refused
  // without building its candidates. An empty range, high below low, passes and is skipped by the
  // caller.
  if (k.high - k.low > kMaxSteps) return refuse("root_limit", "The window contains more than 64 possible roots.");
  return k;
}

// Solves A g(B x + C) + D = c from the outside in: first v = g(u), then the bases u0, then the
// branches, then x. The cases B = 0 and A = 0 come first because the later steps divide by both.
core::Result<json::Value> by_form(const FunctionSpec& f, const expression::Bindings& parameters, const Expr& level,
                                  const RealDomain& window, const RealDomain& within, algebra::Budget& budget) {
  const std::optional<Form> form = classify(f.body.substitute(parameters), f.argument, budget);
  if (!form) return refuse("roots_unavailable", "This composition has no admitted exact level procedure.");
  const Expr c = LUMARO_TRY(ev(Expr(level), budget));
  const auto constant = [&](const Expr& k) -> core::Result<json::Value> {
    const Order o = LUMARO_TRY(expression::compare(k, c, budget));
    return with_domain(o == Order::equal ? "domainWindow" : "empty", window, within);
  };
  // With B = 0 the input drops out and the function is the constant A g(C) + D.
  if (is_rational_zero(form->inner_scale)) {
    Expr g0 = LUMARO_TRY(base_value(*form, Expr(form->inner_shift), budget));
    const Expr k =
        LUMARO_TRY(ev(Expr::plus(Expr::times(Expr(form->outer_scale), std::move(g0)), Expr(form->outer_shift)), budget));
    return constant(k);
  }
  // With A = 0 the function equals D, but only where g has a value: 0 * log(x) + 5 is not 5 at x =
  // -1. The analysis must therefore establish that the expression is defined on the declared
  // domain before the constant may be used.
  if (is_rational_zero(form->outer_scale)) {
    const FunctionAnalysis analysis = LUMARO_TRY(analyse(f, parameters, budget));
    if (analysis.totality.outcome != "established")
      return refuse("roots_unavailable", "Establish the original expression domain for this constant transformation.");
    return constant(form->outer_shift);
  }

  // Undoes the outer scale and shift: 2 sin(x) + 1 = 2 gives v = (2 - 1) / 2 = 1/2.
  const Expr v = LUMARO_TRY(ev(
      Expr::over(Expr::plus(Expr(c), Expr::negative(Expr(form->outer_shift))), Expr(form->outer_scale)), budget));
  std::optional<Bases> found = LUMARO_TRY(bases(*form, v, budget));
  if (!found) return answer("empty", window);

  std::vector<Expr> kept;
  for (const Expr& base : found->values) {
    // Without a period the loop below runs once, with k = 0, for the base itself.
    Window k{0, 0};
    if (found->period) {
      k = LUMARO_TRY(branches(window, *form, base, *found->period, budget));
      if (k.high < k.low) continue;
    }
    for (std::int64_t i = k.low; i <= k.high; ++i) {
      // Each branch is charged before its expressions are built, so that long enumerations draw on
      // the shared budget.
      LUMARO_CHECK(budget.charge(1));
      Expr u = found->period ? Expr::plus(Expr(base), Expr::times(Expr::rational(i, 1), Expr(*found->period)))
                             : Expr(base);
      // The shift is removed before the scale. For sin(2 x + pi/3) and u = 5 pi/6 this gives x =
      // (5 pi/6 - pi/3) / 2 = pi/4. The linear family takes u as x unchanged.
      Expr x = form->family == "linear"
                   ? LUMARO_TRY(ev(std::move(u), budget))
                   : LUMARO_TRY(ev(Expr::over(Expr::plus(std::move(u), Expr::negative(Expr(form->inner_shift))),
                                              Expr(form->inner_scale)),
                                   budget));
      const std::optional<bool> in_window = LUMARO_TRY(window.contains(x, budget));
      if (!in_window) return refuse("comparison_unavailable", "A root's exact window membership is unresolved.");
      // The bounds on k only limit the search; this exact test decides, including whether an open
      // or closed end of the window admits x.
      if (!*in_window) continue;
      if (LUMARO_TRY(f.domain.contains(x, budget)) != std::optional<bool>(true)) continue;
      const Expr y = LUMARO_TRY(f.value(x, parameters, budget));
      // The final proof for each candidate. An undecided comparison refuses just as an unequal one
      // does, so no root is listed on the strength of the inversion alone.
      if (LUMARO_TRY(expression::compare(y, c, budget)) != Order::equal)
        return refuse("check_unavailable", "Exact substitution could not establish this level root.");
      bool repeated = false;
      for (const Expr& r : kept) {
        const core::Result<Order> same = expression::compare(r, x, budget);
        // Only a proven equality drops a root; a failed or undecided comparison keeps both.
        if (same && *same == Order::equal) {
          repeated = true;
          break;
        }
      }
      if (!repeated) kept.push_back(std::move(x));
    }
  }
  if (kept.size() > kMaxRoots) return refuse("root_limit", "The exact root list exceeds 64 values.");
  // Sorts positions by numerical key and leaves the expressions in place, so that each key is
  // computed once and exact comparisons, which may stay undecided, are not needed for the order.
  std::vector<std::pair<double, std::size_t>> keys;
  keys.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) keys.emplace_back(sort_key(kept[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    // A total order on doubles, as std::stable_sort requires a consistent comparison; it puts -0.0
    // before 0.0. Roots with equal keys keep the order in which they were found.
    return std::strong_order(a.first, b.first) < 0;
  });
  std::vector<Expr> sorted;
  sorted.reserve(kept.size());
  // Empties kept; each index occurs once in keys, so no root is moved twice.
  for (const auto& [key, i] : keys) sorted.push_back(std::move(kept[i]));
  return listed(sorted, window, kFormCheck);
}

}  // namespace levels

// Recursive for piecewise bodies, where each part is solved as a function of its own. A refusal in
// one part fails the whole call, since the answer claims to be complete.
core::Result<json::Value> level_roots(const FunctionSpec& f, const expression::Bindings& parameters,
                                      const Expr& level, const RealDomain& window, algebra::Budget& budget) {
  // Comes before the ends of the window are read, so the steps below work on a valid domain.
  LUMARO_CHECK(window.validate(budget));
  if (window.intervals.size() != 1 || !window.intervals[0].lower || !window.intervals[0].upper)
    return levels::refuse("window_required", "Choose one finite input window for a complete root list.");
  const Expr body = f.body.substitute(parameters);
  const RealDomain within = LUMARO_TRY(f.domain.intersection(window, budget));
  // Also ends the call early when the declared domain misses the window, before a method could
  // refuse a body it cannot solve.
  if (within.intervals.empty()) return levels::answer("empty", window);

  if (const auto* cases = std::get_if<Expr::Piecewise>(&body)) {
    json::Value parts = json::Value::array();
    for (const expression::Piece& piece : cases->cases) {
      const RealDomain here = LUMARO_TRY(within.intersection(piece.domain, budget));
      for (const domain::Interval& interval : here.intervals) {
        // The part serves as both domain and window of the inner call. With the window [-2, 3] and
        // a piece on x < 0 it is [-2, 0). Being cut from the bounded window it is bounded too, and
        // it keeps the excluded points of the intersection.
        const RealDomain sub{{interval}, here.excluded_points, here.periodic_exclusions};
        FunctionSpec alone = f;
        alone.body = Expr(*piece.value);
        alone.domain = sub;
        parts.push_back(LUMARO_TRY(level_roots(alone, parameters, level, sub, budget)));
      }
    }
    // A piecewise answer has "parts" in place of "values"; each part is a full answer with its own
    // window.
    json::Value out = json::Value::object();
    out["set"] = "piecewise";
    out["parts"] = std::move(parts);
    out["window"] = window.json_value();
    out["complete"] = true;
    return out;
  }

  const Expr c = LUMARO_TRY(ev(Expr(level), budget));
  if (std::optional<RationalParts> parts = rational_parts(body, f.argument, budget)) {
    // For (x + 1) / (x - 1) = 3 the residual is x + 1 - 3 (x - 1) = -2 x + 4, with root 2. The
    // parts are moved from here, so they cannot be used after this.
    Expr residual = Expr::plus(std::move(parts->numerator),
                               Expr::negative(Expr::times(Expr(c), std::move(parts->denominator))));
    if (std::optional<Quadratic> coefficients = quadratic(residual, f.argument, budget)) {
      Roots roots = LUMARO_TRY(polynomial_roots(std::move(*coefficients), budget));
      return levels::polynomial(f, parameters, body, std::move(roots), window, budget);
    }
  }
  // Reached when the body is no quotient of the required kind, or when its residual has no
  // quadratic coefficients.
  return levels::by_form(f, parameters, c, window, within, budget);
}

}  // namespace lumaro::functions::properties
