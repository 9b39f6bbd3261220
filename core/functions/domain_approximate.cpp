// Approximate domain membership: the drawing side's test of a double against
// a domain. Every bound, point, offset and period is evaluated numerically
// with the caller's visit counter, so the test's work counts toward the plot
// or search that asks; an evaluation that fails (the node budget included)
// makes its value unavailable instead of failing the test. Comparisons are
// plain double comparisons, without tolerance.
#include <cmath>
#include <optional>

#include "core/functions/domain.hpp"
#include "core/functions/numerical.hpp"

namespace lumaro::functions::domain {
namespace approximate_membership {

std::optional<double> approximate(const Expr& value, std::uint64_t& visits) {
  auto got = expression::numerical::go(value, expression::numerical::no_inputs(), visits, 0);
  if (!got) return std::nullopt;
  return *got;
}

bool holds(const Interval& interval, std::uint64_t& visits, double x) {
  if (interval.lower) {
    const auto lower = approximate(**interval.lower, visits);
    if (!lower || !(x > *lower || (x == *lower && interval.lower_closed))) return false;
  }
  if (interval.upper) {
    const auto upper = approximate(**interval.upper, visits);
    if (!upper || !(x < *upper || (x == *upper && interval.upper_closed))) return false;
  }
  return true;
}

}  // namespace approximate_membership

bool RealDomain::contains_approximate_counted(std::uint64_t& visits, double x) const {
  using approximate_membership::approximate;
  bool inside = false;
  for (const Interval& interval : intervals) {
    if (approximate_membership::holds(interval, visits, x)) {
      inside = true;
      break;
    }
  }
  if (!inside) return false;
  for (const Expr& point : excluded_points) {
    const auto p = approximate(point, visits);
    if (p && *p == x) return false;
  }
  for (const PeriodicExclusion& exclusion : periodic_exclusions) {
    const auto offset = approximate(*exclusion.offset, visits);
    const auto period = approximate(*exclusion.positive_period, visits);
    if (!offset || !period) continue;
    const double m = (x - *offset) / *period;
    if (m - std::trunc(m) == 0.0) return false;
  }
  return true;
}

}  // namespace lumaro::functions::domain
