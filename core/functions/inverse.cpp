// Inverses of declared functions in closed form.
//
// Only a function the analysis finds total and injective, with an
// established image, is inverted. A recognised form A g(B t + C) + D is undone
// from the outside in: w = (y - D) / A, then the inner value u with g(u) = w by
// the inverse of g, then x = (u - C) / B. Sine, cosine and tangent are undone
// on the one monotone arc that is proven to hold every inner value; the
// principal inverse is moved onto that arc exactly. Piecewise functions are
// inverted case by case. Everything else is refused with what to change.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/compare.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/pi_multiple.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace inverses {

using expression::Order;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{"inverse_unavailable", std::string(message)});
}

constexpr double kPi = 3.141592653589793;
constexpr double kMaxArc = 1e12;
constexpr std::size_t kNameBytes = 24;

// j * pi as a product node, which collapses to pi for j = 1 only.
Expr multiple_of_pi(std::int64_t j) { return Expr::times(Expr::rational(j, 1), Expr(Expr::Pi{})); }

// Whether the inner argument is proven nonnegative on the inner values.
bool nonnegative(const RealDomain& inner, algebra::Budget& budget) {
  if (inner.intervals.empty() || !inner.intervals[0].lower) return false;
  const core::Result<Order> o = expression::compare(**inner.intervals[0].lower, Expr::zero(), budget);
  return o && (*o == Order::equal || *o == Order::greater);
}

// The principal inverse `a` of sine, cosine or tangent moved onto the one
// monotone arc that holds the inner values.
core::Result<Expr> on_arc(const std::string& family, const RealDomain& inner, Expr a, algebra::Budget& budget) {
  if (inner.intervals.size() != 1 || !inner.intervals[0].lower || !inner.intervals[0].upper)
    return refuse("Choose a bounded monotone arc.");
  const domain::Interval& t = inner.intervals[0];
  const Expr middle =
      LUMARO_TRY(ev(Expr::over(Expr::plus(Expr(**t.lower), Expr(**t.upper)), Expr::rational(2, 1)), budget));
  double q = 0.0;
  if (const std::optional<Rational> k = expression::pi_multiple(middle)) {
    q = k->approximate();
  } else {
    std::uint64_t visits = 0;
    q = LUMARO_TRY(expression::numerical::go(middle, expression::numerical::no_inputs(), visits, 0)) / kPi;
  }
  if (!std::isfinite(q) || std::fabs(q) > kMaxArc) return refuse("The inverse arc exceeds the exact branch procedure.");

  const bool tangent = family == "tan";
  const auto end = [&](std::int64_t numerator, std::int64_t denominator) {
    return ev(Expr::times(Expr::rational(numerator, denominator), Expr(Expr::Pi{})), budget);
  };
  const auto first = static_cast<std::int64_t>(std::floor(q)) - 2;
  const auto last = static_cast<std::int64_t>(std::ceil(q)) + 2;
  for (std::int64_t k = first; k <= last; ++k) {
    RealDomain arc;
    if (family == "cos") {
      arc = RealDomain::interval(LUMARO_TRY(end(k, 1)), LUMARO_TRY(end(k + 1, 1)), true, true);
    } else {
      arc = RealDomain::interval(LUMARO_TRY(end(2 * k - 1, 2)), LUMARO_TRY(end(2 * k + 1, 2)), !tangent, !tangent);
    }
    if (LUMARO_TRY(subset(inner, arc, budget)) != std::optional<bool>(true)) continue;
    const bool even = k % 2 == 0;
    if (tangent || even) return Expr::plus(multiple_of_pi(k), std::move(a));
    if (family == "sin") return Expr::plus(multiple_of_pi(k), Expr::negative(std::move(a)));
    return Expr::plus(multiple_of_pi(k + 1), Expr::negative(std::move(a)));
  }
  return refuse("The domain spans multiple monotone arcs.");
}

// The body of the inverse of a recognised form, in the symbol y.
core::Result<Expr> undone(const Form& form, const RealDomain& declared, algebra::Budget& budget) {
  Expr w = Expr::over(Expr::plus(Expr::symbol("y"), Expr::negative(Expr(form.outer_shift))), Expr(form.outer_scale));
  const std::string& family = form.family;
  if (family == "linear") return w;
  const RealDomain inner = LUMARO_TRY(affine_domain(declared, form.inner_scale, form.inner_shift, budget));
  const bool positive_side = nonnegative(inner, budget);
  Expr u;
  if (family == "square") {
    u = Expr::call("sqrt", std::move(w));
    if (!positive_side) u = Expr::negative(std::move(u));
  } else if (family == "abs") {
    u = positive_side ? std::move(w) : Expr::negative(std::move(w));
  } else if (family == "sqrt") {
    u = Expr::pow(std::move(w), 2);
  } else if (family == "exp") {
    u = Expr::call("log", std::move(w));
  } else if (family == "log") {
    u = Expr::call("exp", std::move(w));
  } else if (family == "power") {
    u = Expr::over(Expr::call("log", std::move(w)), Expr::call("log", Expr(*form.power_base)));
  } else if (family == "asin" || family == "acos" || family == "atan") {
    u = Expr::call(family.substr(1), std::move(w));
  } else if (family == "sin" || family == "cos" || family == "tan") {
    u = LUMARO_TRY(on_arc(family, inner, Expr::call("a" + family, std::move(w)), budget));
  } else {
    return refuse("This inverse requires an explicit branch.");
  }
  return Expr::over(Expr::plus(std::move(u), Expr::negative(Expr(form.inner_shift))), Expr(form.inner_scale));
}

}  // namespace inverses

core::Result<FunctionSpec> inverse(const FunctionSpec& f, const expression::Bindings& parameters, bool onto,
                                   algebra::Budget& budget) {
  const FunctionAnalysis analysis = LUMARO_TRY(analyse(f, parameters, budget));
  if (analysis.totality.outcome != "established" || analysis.injectivity.outcome != "established")
    return inverses::refuse(
        "An inverse needs a total, injective function on the chosen domain. Review a restriction first.");
  if (!analysis.range) return inverses::refuse("An inverse needs an established image.");
  const RealDomain& image = *analysis.range;
  if (onto) {
    const bool within = LUMARO_TRY(subset(image, f.codomain, budget)) == std::optional<bool>(true);
    if (!within || LUMARO_TRY(subset(f.codomain, image, budget)) != std::optional<bool>(true))
      return inverses::refuse("The declared codomain must equal the established image.");
  }

  FunctionSpec out;
  out.name = f.name.substr(0, inverses::kNameBytes) + "_inverse";
  out.argument = "y";
  out.domain = image;
  out.codomain = f.domain;
  if (const auto* cases = std::get_if<Expr::Piecewise>(&f.body)) {
    Expr::Piecewise pieces;
    for (const expression::Piece& piece : cases->cases) {
      RealDomain here = LUMARO_TRY(f.domain.intersection(piece.domain, budget));
      if (here.intervals.empty()) continue;
      FunctionSpec alone = f;
      alone.body = Expr(*piece.value);
      alone.domain = std::move(here);
      FunctionSpec undone = LUMARO_TRY(inverse(alone, parameters, false, budget));
      pieces.cases.push_back(expression::Piece{"y", std::move(undone.domain), std::move(undone.body)});
    }
    out.body = std::move(pieces);
    return out;
  }

  const std::optional<Form> form = classify(f.body.substitute(parameters), f.argument, budget);
  if (!form) return inverses::refuse("This composition has no admitted inverse procedure.");
  out.body = LUMARO_TRY(inverses::undone(*form, f.domain, budget));
  return out;
}

}  // namespace lumaro::functions::properties
