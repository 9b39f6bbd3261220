// Inclusion of one real domain in another, decided exactly.
//
// Inclusion is proven interval by interval against the other domain's
// intervals, then checked against its excluded points and periodic families.
// Only a definite point of the first domain inside an exclusion of the second
// refutes it; an interval that no single interval covers, or a comparison that
// stays undecided, leaves the answer open rather than guessing either way.
#include <cstdint>
#include <optional>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace inclusion {

using domain::Interval;
using expression::Order;

// Whether one side of `outer` reaches past the same side of `inner`.
struct Side {
  bool covered = false;
  bool undecided = false;
};

core::Result<Side> lower_side(const Interval& inner, const Interval& outer, algebra::Budget& budget) {
  if (!outer.lower) return Side{true, false};
  if (!inner.lower) return Side{};
  switch (LUMARO_TRY(expression::compare(**inner.lower, **outer.lower, budget))) {
    case Order::greater:
      return Side{true, false};
    case Order::less:
      return Side{};
    case Order::equal:
      return Side{!(inner.lower_closed && !outer.lower_closed), false};
    case Order::undecided:
      break;
  }
  return Side{false, true};
}

core::Result<Side> upper_side(const Interval& inner, const Interval& outer, algebra::Budget& budget) {
  if (!outer.upper) return Side{true, false};
  if (!inner.upper) return Side{};
  switch (LUMARO_TRY(expression::compare(**inner.upper, **outer.upper, budget))) {
    case Order::less:
      return Side{true, false};
    case Order::greater:
      return Side{};
    case Order::equal:
      return Side{!(inner.upper_closed && !outer.upper_closed), false};
    case Order::undecided:
      break;
  }
  return Side{false, true};
}

// offset + k * period, evaluated.
core::Result<Expr> member(const domain::PeriodicExclusion& exclusion, std::int64_t k, algebra::Budget& budget) {
  return ev(Expr::plus(Expr(*exclusion.offset), Expr::times(Expr::rational(k, 1), Expr(*exclusion.positive_period))),
            budget);
}

}  // namespace inclusion

core::Result<std::optional<bool>> subset(const RealDomain& a, const RealDomain& b, algebra::Budget& budget) {
  using Answer = std::optional<bool>;
  const RealDomain first = LUMARO_TRY(a.normalized(budget));
  const RealDomain second = LUMARO_TRY(b.normalized(budget));
  if (first.intervals.empty() || first == second || second == RealDomain::all()) return Answer(true);

  bool undecided = false;
  for (const domain::Interval& inner : first.intervals) {
    bool covered = false;
    // Every candidate is examined, so that an undecided end anywhere is seen.
    for (const domain::Interval& outer : second.intervals) {
      const inclusion::Side low = LUMARO_TRY(inclusion::lower_side(inner, outer, budget));
      const inclusion::Side high = LUMARO_TRY(inclusion::upper_side(inner, outer, budget));
      undecided = undecided || low.undecided || high.undecided;
      covered = covered || (low.covered && high.covered);
    }
    if (!covered) return Answer();
  }

  for (const Expr& point : second.excluded_points) {
    const Answer inside = LUMARO_TRY(first.contains(point, budget));
    if (!inside) {
      undecided = true;
    } else if (*inside) {
      return Answer(false);
    }
  }

  for (const domain::PeriodicExclusion& exclusion : second.periodic_exclusions) {
    bool shared = false;
    for (const domain::PeriodicExclusion& own : first.periodic_exclusions) shared = shared || own == exclusion;
    if (shared) continue;
    for (const domain::Interval& inner : first.intervals) {
      if (!inner.lower || !inner.upper) return Answer();
      const Window window =
          LUMARO_TRY(enumeration_bounds(**inner.lower, **inner.upper, *exclusion.offset, *exclusion.positive_period,
                                        budget));
      for (std::int64_t k = window.low; k <= window.high; ++k) {
        const Expr point = LUMARO_TRY(inclusion::member(exclusion, k, budget));
        const Answer inside = LUMARO_TRY(first.contains(point, budget));
        if (!inside) return Answer();
        if (*inside) return Answer(false);
      }
    }
  }
  return undecided ? Answer() : Answer(true);
}

}  // namespace lumaro::functions::properties
