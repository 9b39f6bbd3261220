// Exact membership of a value in a real domain.
//
// Every question is settled by exact comparison; an undecided comparison is
// remembered and never stops the work, so that a proven exclusion can still
// answer false. Floating point enters only to find the one window of integers
// in which a periodic exclusion could hit the value, and every lattice point
// it suggests is then compared exactly.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/numerical.hpp"

namespace lumaro::functions::domain {
// Named apart: the library is compiled in unity batches with other sources
// that have helpers of the same names.
namespace membership {

using expression::Order;

// A double near the exact value `e`, to locate a lattice window only; nothing
// is decided by it. Forms without a finite approximation give nothing.
std::optional<double> approximately(const Expr& e) {
  std::uint64_t visits = 0;
  core::Result<double> x = expression::numerical::evaluate(e, expression::numerical::no_inputs(), visits);
  if (!x) return std::nullopt;
  return *x;
}

struct Scan {
  bool inside = false;
  bool undecided = false;
};

// Whether one interval holds the value, recording an undecided test.
core::Result<void> test_interval(const Interval& interval, const Expr& value, Scan& scan, algebra::Budget& budget) {
  if (!interval.lower && !interval.upper) {
    scan.inside = true;
    return {};
  }
  enum class Lower { satisfied, failed, open };
  Lower lower = Lower::satisfied;
  if (interval.lower) {
    const Order o = LUMARO_TRY(expression::compare(value, **interval.lower, budget));
    if (o == Order::greater || (o == Order::equal && interval.lower_closed)) lower = Lower::satisfied;
    else if (o == Order::undecided) lower = Lower::open;
    else lower = Lower::failed;
  }
  if (lower == Lower::open && !interval.upper) {
    scan.undecided = true;
    return {};
  }
  if (!interval.upper) {
    if (lower == Lower::satisfied) scan.inside = true;
    return {};
  }
  const Order o = LUMARO_TRY(expression::compare(value, **interval.upper, budget));
  const bool below_upper = o == Order::less || (o == Order::equal && interval.upper_closed);
  if (lower == Lower::satisfied) {
    if (below_upper) scan.inside = true;
    else if (o == Order::undecided) scan.undecided = true;
  } else if (lower == Lower::open) {
    if (below_upper || o == Order::undecided) scan.undecided = true;
  }
  return {};
}

// Whether offset + n * period equals the value for some integer n: true
// (excluded), false (no lattice point), or nothing (undecided).
core::Result<std::optional<bool>> on_lattice(const PeriodicExclusion& exclusion, const Expr& value,
                                             algebra::Budget& budget) {
  const Expr quotient =
      Expr::over(Expr::plus(Expr(value), Expr::negative(Expr(*exclusion.offset))), Expr(*exclusion.positive_period));
  const Expr q = LUMARO_TRY(expression::evaluate(quotient, {}, budget));
  if (const auto* r = std::get_if<Expr::Rational>(&q)) return r->value.is_integer();
  const auto x = approximately(q);
  if (!x || std::fabs(*x) >= 1e12) return std::nullopt;
  const auto f = static_cast<long>(std::floor(*x));
  for (long k = f; k <= f + 2; ++k) {
    const Order above = LUMARO_TRY(expression::compare(q, Expr::rational(k - 1, 1), budget));
    const Order under = LUMARO_TRY(expression::compare(q, Expr::rational(k, 1), budget));
    if (above == Order::equal || under == Order::equal) return true;
    if (above == Order::greater && under == Order::less) return false;
  }
  return std::nullopt;
}

}  // namespace membership

core::Result<std::optional<bool>> RealDomain::contains(const Expr& value, algebra::Budget& budget) const {
  using expression::Order;
  const Expr v = LUMARO_TRY(expression::evaluate(value, {}, budget));
  if (intervals.empty()) return false;
  membership::Scan scan;
  for (const Interval& interval : intervals) LUMARO_CHECK(membership::test_interval(interval, v, scan, budget));
  if (!scan.inside) return scan.undecided ? std::nullopt : std::optional<bool>(false);
  for (const Expr& point : excluded_points) {
    const Order o = LUMARO_TRY(expression::compare(v, point, budget));
    if (o == Order::equal) return false;
    if (o == Order::undecided) scan.undecided = true;
  }
  for (const PeriodicExclusion& exclusion : periodic_exclusions) {
    const std::optional<bool> hit = LUMARO_TRY(membership::on_lattice(exclusion, v, budget));
    if (hit == true) return false;
    if (!hit) scan.undecided = true;
  }
  if (scan.undecided) return std::nullopt;
  return true;
}

}  // namespace lumaro::functions::domain
