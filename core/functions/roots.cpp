// Exact roots of polynomials of degree at most two, and proven windows for
// enumerating the members of a periodic family inside an interval.
//
// The window is estimated in doubles only to keep the exact work to two
// evaluations and two comparisons however wide the interval; the estimate is
// then checked exactly, and a window the estimate got wrong is refused rather
// than widened, so rounding can never drop a member.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace roots {

using expression::Order;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr double kMaxWidth = 128.0;
constexpr double kMaxMagnitude = 1e12;
constexpr std::int64_t kMargin = 2;

core::Result<double> approximately(const Expr& e) {
  std::uint64_t visits = 0;
  return expression::numerical::go(e, expression::numerical::no_inputs(), visits, 0);
}

core::Result<Expr> member(const Expr& offset, std::int64_t k, const Expr& period, algebra::Budget& budget) {
  return ev(Expr::plus(Expr(offset), Expr::times(Expr::rational(k, 1), Expr(period))), budget);
}

}  // namespace roots

core::Result<Roots> polynomial_roots(Quadratic q, algebra::Budget& budget) {
  using roots::Order;
  Roots out;
  if (is_rational_zero(q.c2)) {
    if (is_rational_zero(q.c1)) {
      out.every_input = is_rational_zero(q.c0);
      return out;
    }
    out.values.push_back(LUMARO_TRY(ev(Expr::over(Expr::negative(std::move(q.c0)), std::move(q.c1)), budget)));
    return out;
  }
  const Expr discriminant = LUMARO_TRY(ev(
      Expr::plus(Expr::pow(Expr(q.c1), 2), Expr::times(Expr::times(Expr::rational(-4, 1), Expr(q.c2)), Expr(q.c0))),
      budget));
  const Order sign = LUMARO_TRY(expression::compare(discriminant, Expr::zero(), budget));
  const auto twice_c2 = [&] { return Expr::times(Expr::rational(2, 1), Expr(q.c2)); };
  switch (sign) {
    case Order::less:
      return out;
    case Order::undecided:
      return roots::refuse("comparison_unavailable", "The quadratic discriminant sign is unresolved.");
    case Order::equal:
      out.values.push_back(LUMARO_TRY(ev(Expr::over(Expr::negative(Expr(q.c1)), twice_c2()), budget)));
      return out;
    case Order::greater:
      break;
  }
  const Expr root = Expr::call("sqrt", Expr(discriminant));
  out.values.push_back(LUMARO_TRY(ev(
      Expr::over(Expr::plus(Expr::negative(Expr(q.c1)), Expr::negative(Expr(root))), twice_c2()), budget)));
  out.values.push_back(
      LUMARO_TRY(ev(Expr::over(Expr::plus(Expr::negative(Expr(q.c1)), Expr(root)), twice_c2()), budget)));
  return out;
}

core::Result<Window> enumeration_bounds(const Expr& lower, const Expr& upper, const Expr& offset,
                                        const Expr& period, algebra::Budget& budget) {
  using roots::Order;
  const double p = LUMARO_TRY(roots::approximately(period));
  const double l = LUMARO_TRY(roots::approximately(lower));
  const double a = LUMARO_TRY(roots::approximately(offset));
  const double u = LUMARO_TRY(roots::approximately(upper));
  const double lo = (l - a) / p;
  const double hi = (u - a) / p;
  if (hi - lo > roots::kMaxWidth || std::fabs(hi) > roots::kMaxMagnitude || std::fabs(lo) > roots::kMaxMagnitude ||
      !std::isfinite(lo) || !std::isfinite(hi))
    return roots::refuse("computation_limit", "The exact branch enumeration exceeds its bounded window.");
  // Both are within 10^12 here, far inside the 64-bit range.
  const Window window{static_cast<std::int64_t>(std::floor(lo)) - roots::kMargin,
                      static_cast<std::int64_t>(std::ceil(hi)) + roots::kMargin};
  const Expr below = LUMARO_TRY(roots::member(offset, window.low, period, budget));
  const Expr above = LUMARO_TRY(roots::member(offset, window.high, period, budget));
  constexpr std::string_view kUncovered = "Exact branch coverage could not be established.";
  if (LUMARO_TRY(expression::compare(below, lower, budget)) != Order::less)
    return roots::refuse("comparison_unavailable", kUncovered);
  if (LUMARO_TRY(expression::compare(above, upper, budget)) != Order::greater)
    return roots::refuse("comparison_unavailable", kUncovered);
  return window;
}

}  // namespace lumaro::functions::properties
