// Exact membership of a value in a real domain.
//
// Every question is settled by exact comparison; an undecided comparison is
// remembered and never stops the work, so that a proven exclusion can still
// answer false. Floating point enters only to find the one window of integers
// in which a periodic exclusion could hit the value, and every lattice point
// it suggests is then compared exactly.
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/evaluate.hpp"

namespace lumaro::functions::domain {
// Named apart: the library is compiled in unity batches with other sources
// that have helpers of the same names.
namespace membership {

using expression::Order;

// A double near the exact value `e`, to locate a lattice window only; nothing
// is decided by it. Forms without a finite approximation give nothing.
std::optional<double> approximately(const Expr& e, std::size_t depth) {
  if (depth > 64) return std::nullopt;
  const std::size_t below = depth + 1;
  const auto both = [&](const Box<Expr>& a, const Box<Expr>& b) -> std::optional<std::pair<double, double>> {
    const auto x = approximately(*a, below);
    if (!x) return std::nullopt;
    const auto y = approximately(*b, below);
    if (!y) return std::nullopt;
    return std::pair{*x, *y};
  };
  std::optional<double> out;
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    out = r->value.approximate();
  } else if (std::holds_alternative<Expr::Pi>(e)) {
    out = 3.141592653589793;
  } else if (std::holds_alternative<Expr::E>(e)) {
    out = 2.718281828459045;
  } else if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    if (auto x = approximately(*n->value, below)) out = -*x;
  } else if (const auto* n = std::get_if<Expr::Add>(&e)) {
    if (auto xy = both(n->left, n->right)) out = xy->first + xy->second;
  } else if (const auto* n = std::get_if<Expr::Multiply>(&e)) {
    if (auto xy = both(n->left, n->right)) out = xy->first * xy->second;
  } else if (const auto* n = std::get_if<Expr::Divide>(&e)) {
    if (auto xy = both(n->left, n->right); xy && xy->second != 0) out = xy->first / xy->second;
  } else if (const auto* n = std::get_if<Expr::IntegerPower>(&e)) {
    if (auto x = approximately(*n->base, below)) out = std::pow(*x, n->exponent);
  } else if (const auto* n = std::get_if<Expr::PositiveRealPower>(&e)) {
    if (auto xy = both(n->base, n->exponent); xy && xy->first > 0) out = std::pow(xy->first, xy->second);
  } else if (const auto* n = std::get_if<Expr::ElementaryCall>(&e)) {
    const auto x = approximately(*n->argument, below);
    if (!x) return std::nullopt;
    const std::string_view f = n->function;
    if (f == "sqrt" && *x >= 0) out = std::sqrt(*x);
    else if (f == "abs") out = std::fabs(*x);
    else if (f == "exp") out = std::exp(*x);
    else if (f == "log" && *x > 0) out = std::log(*x);
    else if (f == "sin") out = std::sin(*x);
    else if (f == "cos") out = std::cos(*x);
    else if (f == "tan") out = std::tan(*x);
    else if (f == "atan") out = std::atan(*x);
    else if (f == "asin" && std::fabs(*x) <= 1) out = std::asin(*x);
    else if (f == "acos" && std::fabs(*x) <= 1) out = std::acos(*x);
  }
  if (out && !std::isfinite(*out)) return std::nullopt;
  return out;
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
  const auto x = approximately(q, 0);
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
