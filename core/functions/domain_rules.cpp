// The rules every domain from outside keeps, and exact disjointness.
//
// Both ask one question of pairs of exact values: which is smaller. `order`
// answers it by exact comparison; an undecided order is refused as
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

// One end of a stretch: absent reaches infinity.
struct End {
  std::optional<Expr> value;
  bool closed = false;
};

core::Result<std::optional<Expr>> exact_end(const std::optional<Box<Expr>>& end, algebra::Budget& budget) {
  if (!end) return std::optional<Expr>{};
  return std::optional<Expr>{LUMARO_TRY(exact(**end, budget))};
}

constexpr std::string_view kNoOrder = "The domain endpoints have no resolved exact order.";

// The tighter of two ends on one side: for lower ends the greater, for upper
// ends the smaller; at equal values the point belongs only when both hold it.
core::Result<End> tighter(End a, End b, bool lower, algebra::Budget& budget) {
  if (!a.value) return b;
  if (!b.value) return a;
  const Order o = LUMARO_TRY(order(*a.value, *b.value, budget));
  if (o == Order::undecided) return refuse("comparison_unavailable", kNoOrder);
  if (o == Order::equal) return End{std::move(a.value), a.closed && b.closed};
  const bool a_tighter = lower ? o == Order::greater : o == Order::less;
  return a_tighter ? a : b;
}

core::Result<bool> excluded_by(const Expr& point, const RealDomain& domain, algebra::Budget& budget) {
  for (const Expr& excluded : domain.excluded_points) {
    const Expr value = LUMARO_TRY(exact(excluded, budget));
    const Order o = LUMARO_TRY(order(point, value, budget));
    if (o == Order::undecided) return refuse("comparison_unavailable", kNoOrder);
    if (o == Order::equal) return true;
  }
  return false;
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

core::Result<bool> RealDomain::disjoint(const RealDomain& other, algebra::Budget& budget) const {
  using domain_rules::End;
  using domain_rules::Order;
  if (!periodic_exclusions.empty() || !other.periodic_exclusions.empty())
    return domain_rules::refuse("range_unavailable", "This range requires a finite interval decomposition.");
  for (const Interval& mine : intervals) {
    for (const Interval& theirs : other.intervals) {
      End lower_a{LUMARO_TRY(domain_rules::exact_end(mine.lower, budget)), mine.lower_closed};
      End lower_b{LUMARO_TRY(domain_rules::exact_end(theirs.lower, budget)), theirs.lower_closed};
      End upper_a{LUMARO_TRY(domain_rules::exact_end(mine.upper, budget)), mine.upper_closed};
      End upper_b{LUMARO_TRY(domain_rules::exact_end(theirs.upper, budget)), theirs.upper_closed};
      const End lower = LUMARO_TRY(domain_rules::tighter(std::move(lower_a), std::move(lower_b), true, budget));
      const End upper = LUMARO_TRY(domain_rules::tighter(std::move(upper_a), std::move(upper_b), false, budget));
      // A stretch of positive length keeps points however many finitely many
      // exclusions remove.
      if (!lower.value || !upper.value) return false;
      const Order o = LUMARO_TRY(domain_rules::order(*lower.value, *upper.value, budget));
      if (o == Order::undecided) return domain_rules::refuse("comparison_unavailable", domain_rules::kNoOrder);
      if (o == Order::less) return false;
      if (o == Order::greater || !lower.closed || !upper.closed) continue;
      // One common point, unless either domain excludes it.
      if (LUMARO_TRY(domain_rules::excluded_by(*lower.value, *this, budget))) continue;
      if (LUMARO_TRY(domain_rules::excluded_by(*lower.value, other, budget))) continue;
      return false;
    }
  }
  return true;
}

}  // namespace lumaro::functions::domain
