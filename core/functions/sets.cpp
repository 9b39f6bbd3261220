// Set operations on real domains: normal form, intersection, excluded points
// split into open ends, disjointness.
//
// Every decision compares two ends exactly. An undecided order is a refusal:
// guessing from doubles would let two pieces of a piecewise function overlap
// unnoticed, or merge intervals that leave a gap. Nothing here sorts or
// simplifies excluded points: a point outside every interval or repeated
// further down the list is harmless, and proving either would cost
// comparisons the budget is better spent on.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/domain.hpp"

namespace lumaro::functions::domain {
namespace sets {

using expression::Order;

constexpr std::size_t kMaxPieces = 16;

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

[[gnu::cold]] std::unexpected<MathError> no_order() {
  return refuse("comparison_unavailable", "The domain endpoints have no resolved exact order.");
}

// The order of two ends, an undecided one refused.
core::Result<Order> ordered(const Expr& a, const Expr& b, algebra::Budget& budget) {
  const Order o = LUMARO_TRY(expression::compare(a, b, budget));
  if (o == Order::undecided) return no_order();
  return o;
}

std::optional<Box<Expr>> copied(const std::optional<Box<Expr>>& end) {
  if (!end) return std::nullopt;
  return Box<Expr>(Expr(**end));
}

// Stable insertion by lower end: an absent lower end sorts first, equal ends
// keep their input order, closedness plays no part.
core::Result<std::vector<Interval>> sorted(const std::vector<Interval>& input, algebra::Budget& budget) {
  std::vector<Interval> placed;
  placed.reserve(input.size());
  for (const Interval& interval : input) {
    std::size_t at = 0;
    while (at < placed.size() && !placed[at].lower) ++at;
    if (interval.lower) {
      while (at < placed.size() &&
             LUMARO_TRY(ordered(**interval.lower, **placed[at].lower, budget)) != Order::less)
        ++at;
    }
    placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), interval);
  }
  return placed;
}

// Whether `next` (sorted after `last`) overlaps it or joins it at a shared end
// that one of them holds.
core::Result<bool> meets(const Interval& last, const Interval& next, algebra::Budget& budget) {
  if (!next.lower || !last.upper) return true;
  const Order o = LUMARO_TRY(ordered(**last.upper, **next.lower, budget));
  if (o == Order::greater) return true;
  if (o == Order::equal) return last.upper_closed || next.lower_closed;
  return false;
}

core::Result<void> absorb(Interval& last, const Interval& next, algebra::Budget& budget) {
  const bool same_lower = (!last.lower && !next.lower) || (last.lower && next.lower && **last.lower == **next.lower);
  if (same_lower) last.lower_closed = last.lower_closed || next.lower_closed;
  if (!next.upper) {
    last.upper.reset();
    last.upper_closed = false;
    return {};
  }
  if (!last.upper) return {};
  const Order o = LUMARO_TRY(ordered(**last.upper, **next.upper, budget));
  if (o == Order::equal) {
    last.upper_closed = last.upper_closed || next.upper_closed;
  } else if (o == Order::less) {
    last.upper = copied(next.upper);
    last.upper_closed = next.upper_closed;
  }
  return {};
}

template <typename T>
std::vector<T> without_consecutive_repeats(const std::vector<T>& items) {
  std::vector<T> out;
  for (const T& item : items)
    if (out.empty() || !(out.back() == item)) out.push_back(item);
  return out;
}

// One side of a pair's common part: the tighter of two ends, the lower side
// keeping the greater end and the upper side the lesser; at equal values the
// end belongs only when both hold it. An absent end yields to a present one.
struct End {
  std::optional<Box<Expr>> value;
  bool closed = false;
};

core::Result<End> tighter(const std::optional<Box<Expr>>& a, bool a_closed, const std::optional<Box<Expr>>& b,
                          bool b_closed, bool lower, algebra::Budget& budget) {
  if (!a) return End{copied(b), b_closed};
  if (!b) return End{copied(a), a_closed};
  const Order o = LUMARO_TRY(ordered(**a, **b, budget));
  if (o == Order::equal) return End{copied(a), a_closed && b_closed};
  const bool a_wins = lower ? o == Order::greater : o == Order::less;
  return a_wins ? End{copied(a), a_closed} : End{copied(b), b_closed};
}

}  // namespace sets

core::Result<RealDomain> RealDomain::normalized(algebra::Budget& budget) const {
  RealDomain out;
  for (Interval& next : LUMARO_TRY(sets::sorted(intervals, budget))) {
    if (out.intervals.empty() || !LUMARO_TRY(sets::meets(out.intervals.back(), next, budget))) {
      out.intervals.push_back(std::move(next));
      continue;
    }
    LUMARO_CHECK(sets::absorb(out.intervals.back(), next, budget));
  }
  out.excluded_points = sets::without_consecutive_repeats(excluded_points);
  out.periodic_exclusions = sets::without_consecutive_repeats(periodic_exclusions);
  LUMARO_CHECK(out.validate(budget));
  return out;
}

core::Result<RealDomain> RealDomain::intersection(const RealDomain& other, algebra::Budget& budget) const {
  using sets::Order;
  RealDomain common;
  for (const Interval& a : intervals) {
    for (const Interval& b : other.intervals) {
      LUMARO_CHECK(budget.charge(1));
      sets::End lower = LUMARO_TRY(sets::tighter(a.lower, a.lower_closed, b.lower, b.lower_closed, true, budget));
      sets::End upper = LUMARO_TRY(sets::tighter(a.upper, a.upper_closed, b.upper, b.upper_closed, false, budget));
      if (lower.value && upper.value) {
        const Order o = LUMARO_TRY(sets::ordered(**lower.value, **upper.value, budget));
        if (o == Order::greater || (o == Order::equal && !(lower.closed && upper.closed))) continue;
      }
      common.intervals.push_back(
          Interval{std::move(lower.value), std::move(upper.value), lower.closed, upper.closed});
    }
  }
  common.excluded_points = excluded_points;
  common.excluded_points.insert(common.excluded_points.end(), other.excluded_points.begin(),
                                other.excluded_points.end());
  common.periodic_exclusions = periodic_exclusions;
  common.periodic_exclusions.insert(common.periodic_exclusions.end(), other.periodic_exclusions.begin(),
                                    other.periodic_exclusions.end());
  return common.normalized(budget);
}

core::Result<RealDomain> RealDomain::split_exclusions(algebra::Budget& budget) const {
  using sets::Order;
  if (!periodic_exclusions.empty())
    return sets::refuse("range_unavailable", "This range requires a finite interval decomposition.");
  std::vector<Interval> current = intervals;
  for (const Expr& point : excluded_points) {
    std::vector<Interval> next;
    for (Interval& piece : current) {
      const RealDomain alone =
          RealDomain{{Interval{sets::copied(piece.lower), sets::copied(piece.upper), piece.lower_closed,
                               piece.upper_closed}},
                     {},
                     {}};
      // A point whose place cannot be settled is refused rather than dropped:
      // dropping it would let the result hold a point the domain excludes.
      const std::optional<bool> inside = LUMARO_TRY(alone.contains(point, budget));
      if (!inside) return sets::refuse("comparison_unavailable", "The domain endpoints have no resolved exact order.");
      if (!*inside) {
        next.push_back(std::move(piece));
        continue;
      }
      const bool left = !piece.lower || LUMARO_TRY(sets::ordered(**piece.lower, point, budget)) != Order::equal;
      const bool right = !piece.upper || LUMARO_TRY(sets::ordered(**piece.upper, point, budget)) != Order::equal;
      if (left) next.push_back(Interval{sets::copied(piece.lower), Box<Expr>(Expr(point)), piece.lower_closed, false});
      if (right)
        next.push_back(Interval{Box<Expr>(Expr(point)), sets::copied(piece.upper), false, piece.upper_closed});
    }
    if (next.size() > sets::kMaxPieces)
      return sets::refuse("domain_limit", "The exclusions require more than sixteen interval pieces.");
    current = std::move(next);
  }
  RealDomain out{std::move(current), {}, {}};
  LUMARO_CHECK(out.validate(budget));
  return out;
}

core::Result<bool> RealDomain::disjoint(const RealDomain& other, algebra::Budget& budget) const {
  const RealDomain common = LUMARO_TRY(intersection(other, budget));
  return LUMARO_TRY(common.split_exclusions(budget)).intervals.empty();
}

}  // namespace lumaro::functions::domain
