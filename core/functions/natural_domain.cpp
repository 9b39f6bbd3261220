// Natural domains: where an expression has a value, found node by node.
//
// Only procedures that are exact are admitted. An expression none of them
// covers (a cube, a root of a quadratic, a call of a declared function) gets
// no natural domain rather than a guess: the caller then goes on without one,
// which costs it precision, whereas a wrong domain would cost it correctness.
#include <optional>
#include <string_view>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace natural {

using expression::Order;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// Evaluates at once, so that ends and points are stored as evaluated values and do not grow with
// each mapping.
core::Result<Expr> mapped(const Expr& t, const Expr& scale, const Expr& shift, algebra::Budget& budget) {
  return ev(Expr::plus(Expr::times(Expr(scale), Expr(t)), Expr(shift)), budget);
}

// { x : slope * x + intercept in domain }: the affine image of the domain
// under the inverse map, once the slope is known not to be zero.
core::Result<RealDomain> preimage(const RealDomain& domain, const Expr& slope, const Expr& intercept,
                                  algebra::Budget& budget) {
  // Solves y = slope * x + intercept for x, giving x = y / slope - intercept / slope. For log(2 x
  // - 6) the domain (0, infinity) is mapped with scale 1/2 and shift 3 to (3, infinity). Both
  // lines divide by the slope, so callers test it for zero first.
  const Expr scale = LUMARO_TRY(ev(Expr::over(Expr::one(), Expr(slope)), budget));
  const Expr shift = LUMARO_TRY(ev(Expr::over(Expr::negative(Expr(intercept)), Expr(slope)), budget));
  return affine_domain(domain, scale, shift, budget);
}

using Found = core::Result<std::optional<RealDomain>>;

// The node has a value where three things hold: its value has one, its input has one, and that
// input lies in the required domain. An empty optional means that one of them could not be
// settled; an empty domain means that the node is defined nowhere.
Found restricted(const Expr::Restricted& node, std::string_view input, algebra::Budget& budget) {
  const std::optional<RealDomain> value = LUMARO_TRY(authored_domain(*node.value, input, budget));
  const std::optional<RealDomain> argument = LUMARO_TRY(authored_domain(*node.input, input, budget));
  if (!value || !argument) return std::nullopt;
  // The condition on the input can be turned into one on x only when the input is linear in x.
  const std::optional<Line> line = linear(*node.input, input, budget);
  if (!line) return std::nullopt;
  // Starts as the empty domain and stays so when a constant input lies outside the required
  // domain.
  RealDomain allowed;
  // A constant input meets the condition for every x or for none, and it must not reach preimage,
  // which divides by the slope.
  if (is_rational_zero(line->slope)) {
    const std::optional<bool> inside = LUMARO_TRY(node.domain.contains(line->intercept, budget));
    if (!inside) return std::nullopt;
    if (*inside) allowed = RealDomain::all();
  } else {
    allowed = LUMARO_TRY(preimage(node.domain, line->slope, line->intercept, budget));
  }
  const RealDomain both = LUMARO_TRY(value->intersection(*argument, budget));
  return std::optional<RealDomain>(LUMARO_TRY(both.intersection(allowed, budget)));
}

}  // namespace natural

// The domain of g in its own variable. Names not listed are taken as defined everywhere, so a new
// function with a restricted domain needs a line here. The flags matter: 0 is outside for log but
// inside for sqrt.
RealDomain base_domain(std::string_view name) {
  if (name == "log") return RealDomain::interval(Expr::zero(), std::nullopt, false, false);
  if (name == "sqrt") return RealDomain::interval(Expr::zero(), std::nullopt, true, false);
  if (name == "asin" || name == "acos") return RealDomain::interval(Expr::rational(-1, 1), Expr::one(), true, true);
  RealDomain out = RealDomain::all();
  // The tangent has poles at pi/2 + k pi, held as one offset and one period because they cannot be
  // listed as points.
  if (name == "tan")
    out.periodic_exclusions.push_back(
        domain::PeriodicExclusion{Expr::times(Expr::rational(1, 2), Expr(Expr::Pi{})), Expr(Expr::Pi{})});
  return out;
}

// The image { scale * t + shift : t in domain }. Used by preimage with an inverted map, and by the
// level roots to carry a window forward.
core::Result<RealDomain> affine_domain(const RealDomain& domain, const Expr& scale, const Expr& shift,
                                       algebra::Budget& budget) {
  using natural::Order;
  // The direction decides which end becomes the lower one, so an undecided sign has to fail; a
  // guess could swap the ends wrongly.
  const Order sign = LUMARO_TRY(expression::compare(scale, Expr::zero(), budget));
  if (sign == Order::undecided) return natural::refuse("comparison_unavailable", "The affine direction is unresolved.");
  // A zero scale sends the whole domain to the one point shift. An empty domain has no image and
  // stays empty.
  if (sign == Order::equal) {
    if (domain.intervals.empty()) return RealDomain{};
    return RealDomain::interval(Expr(shift), Expr(shift), true, true);
  }
  // A copy, so the open and closed flags and absent ends carry over, and the input stays as it
  // was.
  RealDomain out = domain;
  for (domain::Interval& interval : out.intervals) {
    if (interval.lower) *interval.lower = LUMARO_TRY(natural::mapped(**interval.lower, scale, shift, budget));
    if (interval.upper) *interval.upper = LUMARO_TRY(natural::mapped(**interval.upper, scale, shift, budget));
    // A negative scale reverses the line, so the ends trade places together with their flags. For
    // sqrt(3 - x) the scale is -1 and the shift 3: [0, infinity) first gets the lower end 3,
    // closed, and after the swap is (-infinity, 3].
    if (sign == Order::less) {
      std::swap(interval.lower, interval.upper);
      std::swap(interval.lower_closed, interval.upper_closed);
    }
  }
  for (Expr& point : out.excluded_points) point = LUMARO_TRY(natural::mapped(point, scale, shift, budget));
  // The offset moves like a point, but the period takes only the size of the scale, so that it
  // stays positive. For tan(2 x) the scale is 1/2: the offset pi/2 becomes pi/4 and the period pi
  // becomes pi/2.
  for (domain::PeriodicExclusion& exclusion : out.periodic_exclusions) {
    *exclusion.offset = LUMARO_TRY(natural::mapped(*exclusion.offset, scale, shift, budget));
    *exclusion.positive_period =
        LUMARO_TRY(ev(Expr::times(Expr::call("abs", Expr(scale)), Expr(*exclusion.positive_period)), budget));
  }
  return out;
}

// The outer scale and shift play no part: they change the value, not where it exists. The constant
// input is settled first because preimage would divide by its zero scale.
core::Result<RealDomain> expression_domain(const Form& form, algebra::Budget& budget) {
  const RealDomain base = base_domain(form.family);
  if (is_rational_zero(form.inner_scale)) {
    const std::optional<bool> inside = LUMARO_TRY(base.contains(form.inner_shift, budget));
    if (!inside)
      return natural::refuse("membership_unavailable", "The constant input's domain membership is unresolved.");
    return *inside ? RealDomain::all() : RealDomain{};
  }
  return natural::preimage(base, form.inner_scale, form.inner_shift, budget);
}

// Works from the leaves up: the children's domains are intersected, then the node adds its own
// condition. An empty optional from a child ends the walk, since the conditions of that child
// cannot be left out. Restricted and Applied nodes go first because they carry an explicit domain.
core::Result<std::optional<RealDomain>> authored_domain(const Expr& expression, std::string_view input,
                                                        algebra::Budget& budget) {
  if (const auto* r = std::get_if<Expr::Restricted>(&expression)) return natural::restricted(*r, input, budget);
  if (const auto* a = std::get_if<Expr::Applied>(&expression)) {
    // A composition is rewritten as a restriction: the input replaces the binding in the body, and
    // the input itself must lie in the outer domain. This way one procedure serves both kinds of
    // node.
    expression::Bindings replacement;
    replacement.emplace(a->binding, Expr(*a->input));
    const Expr wrapped = Expr::restricted(a->body->substitute(replacement), Expr(*a->input), a->domain);
    return natural::restricted(std::get<Expr::Restricted>(wrapped), input, budget);
  }
  // Starts from the whole line, the neutral element of intersection, so a leaf without children
  // adds no condition.
  RealDomain running = RealDomain::all();
  for (const Expr* child : expression.children()) {
    const std::optional<RealDomain> found = LUMARO_TRY(authored_domain(*child, input, budget));
    if (!found) return std::nullopt;
    running = LUMARO_TRY(running.intersection(*found, budget));
  }
  // A recognised form also covers nodes that the cases below do not know, such as elementary
  // calls. The children have already been intersected, so only the condition of g is added.
  if (const std::optional<Form> form = classify(expression, input, budget)) {
    const RealDomain own = LUMARO_TRY(expression_domain(*form, budget));
    return std::optional<RealDomain>(LUMARO_TRY(running.intersection(own, budget)));
  }
  // A quotient needs a nonzero denominator, and its zeros are found exactly up to degree two: 1 /
  // (x^2 - 1) loses -1 and 1. A denominator that is zero throughout leaves the empty domain.
  if (const auto* d = std::get_if<Expr::Divide>(&expression)) {
    std::optional<Quadratic> denominator = quadratic(*d->right, input, budget);
    if (!denominator) return std::nullopt;
    Roots zeros = LUMARO_TRY(polynomial_roots(std::move(*denominator), budget));
    if (zeros.every_input) return std::optional<RealDomain>(RealDomain{});
    for (Expr& zero : zeros.values) running.excluded_points.push_back(std::move(zero));
    return std::optional<RealDomain>(std::move(running));
  }
  // These nodes have a value whenever their children have one. A node kind may join the list only
  // if that holds for it; an integer power does not qualify, since a zero base with an exponent of
  // zero or less has no value.
  const bool transparent = std::holds_alternative<Expr::Rational>(expression) ||
                           std::holds_alternative<Expr::Pi>(expression) ||
                           std::holds_alternative<Expr::E>(expression) ||
                           std::holds_alternative<Expr::Symbol>(expression) ||
                           std::holds_alternative<Expr::Negate>(expression) ||
                           std::holds_alternative<Expr::Add>(expression) ||
                           std::holds_alternative<Expr::Multiply>(expression);
  if (transparent) return std::optional<RealDomain>(std::move(running));
  return std::nullopt;
}

}  // namespace lumaro::functions::properties
