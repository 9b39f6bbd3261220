// The rules every domain from outside keeps.
//
// The one question asked of pairs of exact values is which is smaller; it is
// answered by exact comparison, and an undecided order is refused as
// unavailable, never guessed from doubles.
#include <optional>
#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/validate.hpp"

namespace lumaro::functions::domain {
namespace domain_rules {

using expression::Order;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

constexpr std::size_t kMaxIntervals = 16;
constexpr std::size_t kMaxPoints = 32;
constexpr std::size_t kMaxPeriodic = 16;
constexpr std::size_t kValueNodes = 128;

core::Result<Expr> exact(const Expr& value, algebra::Budget& budget) {
  static const expression::Bindings none;
  return expression::evaluate(value, none, budget);
}

// The order of two exact values, one budget unit a question.
core::Result<Order> order(const Expr& a, const Expr& b, algebra::Budget& budget) {
  return expression::compare(a, b, budget);
}

// A value in a domain: at most 128 nodes and exactly evaluable without inputs.
core::Result<Expr> tested(const Expr& value, algebra::Budget& budget) {
  LUMARO_CHECK(expression::validate(value, kValueNodes));
  return exact(value, budget);
}

}  // namespace domain_rules

core::Result<void> RealDomain::validate(algebra::Budget& budget) const {
  using domain_rules::Order;
  using domain_rules::refuse;
  if (intervals.size() > domain_rules::kMaxIntervals || excluded_points.size() > domain_rules::kMaxPoints ||
      periodic_exclusions.size() > domain_rules::kMaxPeriodic)
    return refuse("domain_limit", "The domain exceeds its component or exclusion limit.");
  for (const Interval& interval : intervals) {
    if ((!interval.lower && interval.lower_closed) || (!interval.upper && interval.upper_closed))
      return refuse("invalid_domain", "Infinite endpoints are open.");
    std::optional<Expr> lower;
    std::optional<Expr> upper;
    if (interval.lower) lower = LUMARO_TRY(domain_rules::tested(**interval.lower, budget));
    if (interval.upper) upper = LUMARO_TRY(domain_rules::tested(**interval.upper, budget));
    if (!lower || !upper) continue;
    const Order o = LUMARO_TRY(domain_rules::order(*lower, *upper, budget));
    if (o == Order::undecided)
      return refuse("comparison_unavailable", "The endpoint order needs an admitted exact comparison.");
    if (o == Order::greater || (o == Order::equal && !(interval.lower_closed && interval.upper_closed)))
      return refuse("invalid_domain", "An interval's endpoints must enclose a nonempty set.");
  }
  for (const Expr& point : excluded_points) LUMARO_CHECK(domain_rules::tested(point, budget));
  for (const PeriodicExclusion& exclusion : periodic_exclusions) {
    LUMARO_CHECK(domain_rules::tested(*exclusion.offset, budget));
    const Expr period = LUMARO_TRY(domain_rules::tested(*exclusion.positive_period, budget));
    if (LUMARO_TRY(domain_rules::order(period, Expr::zero(), budget)) != Order::greater)
      return refuse("invalid_domain", "A periodic exclusion needs a proven positive period.");
  }
  return {};
}

}  // namespace lumaro::functions::domain
