// Exact ranges of recognised forms, with strict monotonicity.
//
// f(x) = A g(B x + C) + D is ranged through its inner values: the domain is
// mapped by t = B x + C, each interval of inner values gets g's image from the
// values at its ends and at g's turning points inside it, completed by g's
// limits at infinite ends and at poles, and the union is mapped by A y + D.
// Every value is exact and every order comes from exact comparison; an order
// that cannot be settled refuses the range instead of guessing it.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/compare.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace ranges {

using domain::Interval;
using json::Box;
using expression::Order;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

core::Result<Expr> signed_half_pi(std::int64_t sign, algebra::Budget& budget) {
  return ev(Expr::times(Expr::rational(sign, 2), Expr(Expr::Pi{})), budget);
}

Interval interval_of(std::optional<Expr> lower, std::optional<Expr> upper, bool lower_closed, bool upper_closed) {
  Interval out;
  out.lower_closed = lower && lower_closed;
  out.upper_closed = upper && upper_closed;
  if (lower) out.lower = Box<Expr>(std::move(*lower));
  if (upper) out.upper = Box<Expr>(std::move(*upper));
  return out;
}

bool same_end(const Expr& point, const std::optional<Box<Expr>>& end) { return end && **end == point; }

// One end of an image while the candidates are scanned.
struct End {
  std::optional<Expr> value;
  bool closed = false;
};

[[gnu::cold]] std::unexpected<MathError> unordered() {
  return refuse("comparison_unavailable", "The exact range endpoint ordering is unresolved.");
}

// Moves `end` to `v` when `v` lies beyond it in the direction `beyond`.
core::Result<void> widen(End& end, const Expr& v, bool closed, Order beyond, algebra::Budget& budget) {
  if (!end.value) {
    end = End{Expr(v), closed};
    return {};
  }
  const Order o = LUMARO_TRY(expression::compare(v, *end.value, budget));
  if (o == Order::undecided) return unordered();
  if (o == Order::equal) {
    end.closed = end.closed || closed;
  } else if (o == beyond) {
    end = End{Expr(v), closed};
  }
  return {};
}

struct Candidate {
  Expr value;
  bool closed = false;
};

// The image of g on one interval of inner values with at least one bound
// (both for sine and cosine).
core::Result<Interval> bounded_image(const Form& form, const Interval& j, bool& monotone, algebra::Budget& budget) {
  const std::string& family = form.family;
  const RealDomain alone{{j}, {}, {}};
  const std::vector<Expr> turning = LUMARO_TRY(critical(family, alone, budget));
  for (const Expr& p : turning)
    if (!same_end(p, j.lower) && !same_end(p, j.upper)) monotone = false;

  std::vector<Candidate> candidates;
  // g may have no value at an open end (log at 0, tan at a pole): that end
  // simply gives no candidate.
  if (j.lower)
    if (core::Result<Expr> v = base_value(form, Expr(**j.lower), budget))
      candidates.push_back(Candidate{std::move(*v), j.lower_closed});
  if (j.upper)
    if (core::Result<Expr> v = base_value(form, Expr(**j.upper), budget))
      candidates.push_back(Candidate{std::move(*v), j.upper_closed});
  for (const Expr& p : turning) candidates.push_back(Candidate{LUMARO_TRY(base_value(form, Expr(p), budget)), true});

  bool increasing = true;
  if (family == "power")
    increasing = LUMARO_TRY(expression::compare(*form.power_base, Expr::one(), budget)) != Order::less;

  End low;
  End high;
  for (const Candidate& c : candidates) {
    LUMARO_CHECK(widen(low, c.value, c.closed, Order::less, budget));
    LUMARO_CHECK(widen(high, c.value, c.closed, Order::greater, budget));
  }

  if (!j.lower) {
    if (family == "exp" || (family == "power" && increasing)) {
      low = End{Expr::zero(), false};
    } else if (family == "power" || family == "abs" || family == "square") {
      high = End{};
    } else if (family == "atan") {
      low = End{LUMARO_TRY(signed_half_pi(-1, budget)), false};
    }
  }
  if (!j.upper) {
    if (family == "atan") {
      high = End{LUMARO_TRY(signed_half_pi(1, budget)), false};
    } else if (family == "power" && !increasing) {
      low = End{Expr::zero(), false};
    } else {
      high = End{};
    }
  }
  if (family == "log" && j.lower && !j.lower_closed && is_rational_zero(**j.lower)) low = End{};
  if (family == "tan") {
    const RealDomain tangent = base_domain("tan");
    if (j.lower && !j.lower_closed && LUMARO_TRY(tangent.contains(**j.lower, budget)) == std::optional<bool>(false))
      low = End{};
    if (j.upper && !j.upper_closed && LUMARO_TRY(tangent.contains(**j.upper, budget)) == std::optional<bool>(false))
      high = End{};
  }
  return interval_of(std::move(low.value), std::move(high.value), low.closed, high.closed);
}

// The image of g on the whole line, for the families whose domain is the
// whole line.
core::Result<Interval> whole_line_image(const std::string& family, bool& monotone, algebra::Budget& budget) {
  if (family == "sin" || family == "cos") {
    monotone = false;
    return interval_of(Expr::rational(-1, 1), Expr::one(), true, true);
  }
  if (family == "abs" || family == "square") {
    monotone = false;
    return interval_of(Expr::zero(), std::nullopt, true, false);
  }
  if (family == "exp" || family == "power") return interval_of(Expr::zero(), std::nullopt, false, false);
  if (family == "atan")
    return interval_of(LUMARO_TRY(signed_half_pi(-1, budget)), LUMARO_TRY(signed_half_pi(1, budget)), false, false);
  // Every other family is defined on less than the whole line, which the
  // totality test has already refused.
  return refuse("range_unavailable", "Establish totality on the declared domain before computing its range.");
}

}  // namespace ranges

std::vector<Expr> samples() {
  const auto of_pi = [](std::int64_t numerator, std::int64_t denominator) {
    return Expr::times(Expr::rational(numerator, denominator), Expr(Expr::Pi{}));
  };
  std::vector<Expr> out;
  out.reserve(10);
  out.push_back(Expr::rational(0, 1));
  out.push_back(Expr::rational(1, 1));
  out.push_back(Expr::rational(-1, 1));
  out.push_back(Expr::rational(1, 2));
  out.push_back(of_pi(1, 6));
  out.push_back(of_pi(5, 6));
  out.push_back(of_pi(1, 2));
  out.push_back(of_pi(-1, 2));
  out.push_back(Expr(Expr::Pi{}));
  out.push_back(of_pi(2, 1));
  return out;
}

core::Result<std::vector<Expr>> critical(std::string_view family, const RealDomain& j, algebra::Budget& budget) {
  std::vector<Expr> out;
  if (family == "square" || family == "abs") {
    if (LUMARO_TRY(j.contains(Expr::zero(), budget)) == std::optional<bool>(true)) out.push_back(Expr::zero());
    return out;
  }
  if (family != "sin" && family != "cos") return out;
  if (j.intervals.size() != 1 || !j.intervals[0].lower || !j.intervals[0].upper) return out;
  const Expr offset = family == "sin" ? Expr::rational(1, 2) : Expr::rational(0, 1);
  const Expr first = LUMARO_TRY(ev(Expr::times(Expr(offset), Expr(Expr::Pi{})), budget));
  const Window window =
      LUMARO_TRY(enumeration_bounds(**j.intervals[0].lower, **j.intervals[0].upper, first, Expr(Expr::Pi{}), budget));
  for (std::int64_t k = window.low; k <= window.high; ++k) {
    LUMARO_CHECK(budget.charge(1));
    Expr p = LUMARO_TRY(ev(Expr::times(Expr::plus(Expr::rational(k, 1), Expr(offset)), Expr(Expr::Pi{})), budget));
    if (LUMARO_TRY(j.contains(p, budget)) == std::optional<bool>(true)) out.push_back(std::move(p));
  }
  return out;
}

core::Result<Expr> base_value(const Form& form, Expr u, algebra::Budget& budget) {
  if (form.family == "linear") return u;
  if (form.family == "square") return ev(Expr::IntegerPower{std::move(u), 2}, budget);
  if (form.family == "power") return ev(Expr::PositiveRealPower{Expr(*form.power_base), std::move(u)}, budget);
  return ev(Expr::call(form.family, std::move(u)), budget);
}

core::Result<Range> range(const RealDomain& domain, const Form& form, algebra::Budget& budget) {
  if (domain.intervals.empty()) return Range{RealDomain{}, true};
  if (form.family == "linear")
    return Range{LUMARO_TRY(affine_domain(domain, form.outer_scale, form.outer_shift, budget)),
                 !is_rational_zero(form.outer_scale)};

  const RealDomain inner = LUMARO_TRY(affine_domain(domain, form.inner_scale, form.inner_shift, budget));
  const RealDomain values = LUMARO_TRY(inner.split_exclusions(budget));
  if (LUMARO_TRY(subset(values, base_domain(form.family), budget)) != std::optional<bool>(true))
    return ranges::refuse("range_unavailable", "Establish totality on the declared domain before computing its range.");

  const auto point = [](Expr v) { return RealDomain::interval(Expr(v), Expr(v), true, true); };
  if (is_rational_zero(form.outer_scale)) return Range{point(Expr(form.outer_shift)), false};
  if (is_rational_zero(form.inner_scale) || (form.family == "power" && form.power_base->is_one())) {
    Expr v = LUMARO_TRY(base_value(form, Expr(form.inner_shift), budget));
    Expr w = LUMARO_TRY(ev(Expr::plus(Expr::times(Expr(form.outer_scale), std::move(v)), Expr(form.outer_shift)),
                           budget));
    return Range{point(std::move(w)), false};
  }

  bool monotone = values.intervals.size() == 1;
  RealDomain images;
  for (const domain::Interval& j : values.intervals) {
    const bool whole = !j.lower && !j.upper;
    const bool one_sided_wave = (form.family == "sin" || form.family == "cos") && (!j.lower || !j.upper);
    if (whole) {
      images.intervals.push_back(LUMARO_TRY(ranges::whole_line_image(form.family, monotone, budget)));
    } else if (one_sided_wave) {
      monotone = false;
      images.intervals.push_back(ranges::interval_of(Expr::rational(-1, 1), Expr::one(), true, true));
    } else {
      images.intervals.push_back(LUMARO_TRY(ranges::bounded_image(form, j, monotone, budget)));
    }
  }
  const RealDomain mapped = LUMARO_TRY(affine_domain(images, form.outer_scale, form.outer_shift, budget));
  return Range{LUMARO_TRY(mapped.normalized(budget)), monotone};
}

}  // namespace lumaro::functions::properties
