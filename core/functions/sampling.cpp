// The plot sampler, the enclosures that screen its cells for continuity, and
// the plot record's JSON form.
#include "core/functions/sampling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumaro::functions::sampling {
// Named apart from the helpers of other sources compiled in the same unity
// batch.
namespace plot_sampling {

using expression::numerical::integer_power;
using expression::numerical::no_inputs;

constexpr double kPi = 3.141592653589793;
// Depths 0 to 64 are explored and `bounds` gives up at 65, which caps its mutual recursion with
// `enclose` on deeply nested expressions.
constexpr std::size_t kEnclosureDepth = 65;

// False for an end that is not a number as well as for an infinite one, so `checked` turns an
// overflowed or undefined step into no enclosure.
bool finite(const Enclosure& e) { return std::isfinite(e.lo) && std::isfinite(e.hi); }

std::optional<Enclosure> checked(Enclosure e) {
  if (!finite(e)) return std::nullopt;
  return e;
}

// Products folded from +inf and -inf; a product that is not a number (an
// infinity times zero) takes no part.
Enclosure product(const Enclosure& p, const Enclosure& q) {
  // The inverted start lets the first usable product set both ends: [-2, 3] times [4, 5] gives -8,
  // 12, -10 and 15, hence [-10, 15]. If no product were usable, the inverted infinities would stay
  // and `bounds` would drop them.
  Enclosure out{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const double v : {p.lo * q.lo, p.hi * q.lo, p.lo * q.hi, p.hi * q.hi}) {
    if (v < out.lo) out.lo = v;
    if (v > out.hi) out.hi = v;
  }
  return out;
}

// Zero at an end counts too, so [0, 2] is refused as a divisor just as [-1, 2] is.
bool straddles_zero(const Enclosure& e) { return e.lo <= 0.0 && 0.0 <= e.hi; }

// Apart from sin, cos and abs, the ends of the argument are enough because the function is
// monotone where it is accepted. An argument reaching outside the function's real domain, or a
// name not listed here, gives no enclosure.
std::optional<Enclosure> elementary(std::string_view name, const Enclosure& e) {
  // The full range is used whatever the argument. As a divisor, 2 + sin x therefore encloses to
  // [1, 3] and passes, while 1 + sin x encloses to [0, 2] and is refused on each stretch.
  if (name == "sin" || name == "cos") return Enclosure{-1.0, 1.0};
  if (name == "abs") {
    const double a = std::fabs(e.lo);
    const double b = std::fabs(e.hi);
    if (straddles_zero(e)) return Enclosure{0.0, std::max(a, b)};
    return Enclosure{std::min(a, b), std::max(a, b)};
  }
  if (name == "log") {
    if (e.lo <= 0.0) return std::nullopt;
    return Enclosure{std::log(e.lo), std::log(e.hi)};
  }
  if (name == "exp") return Enclosure{std::exp(e.lo), std::exp(e.hi)};
  // Tan rises between neighbouring poles, so the end values suffice once no pole lies inside. For
  // [1, 2] the floor and the ceiling are both 0, which means the pole near 1.571 is inside and the
  // stretch is refused.
  if (name == "tan") {
    // A pole pi/2 + k pi lies in [lo, hi].
    if (std::floor((e.hi - kPi / 2) / kPi) >= std::ceil((e.lo - kPi / 2) / kPi)) return std::nullopt;
    return Enclosure{std::tan(e.lo), std::tan(e.hi)};
  }
  if (name == "sqrt") {
    if (e.lo < 0.0) return std::nullopt;
    return Enclosure{std::sqrt(e.lo), std::sqrt(e.hi)};
  }
  if (name == "asin" || name == "acos") {
    if (e.lo < -1.0 || e.hi > 1.0) return std::nullopt;
    if (name == "asin") return Enclosure{std::asin(e.lo), std::asin(e.hi)};
    // Acos decreases, so the upper end of the argument gives the lower end of the result.
    return Enclosure{std::acos(e.hi), std::acos(e.lo)};
  }
  if (name == "atan") return Enclosure{std::atan(e.lo), std::atan(e.hi)};
  return std::nullopt;
}

// Computes one node's enclosure from those of its children. Children go through `bounds`, not
// straight back here, so each is counted, depth-limited and checked for finite ends; a child
// without an enclosure leaves the parent without one, except in a piecewise case that does not
// cover the stretch.
std::optional<Enclosure> enclose(const Expr& e, std::string_view input, double a, double b, const Inputs& inputs,
                                 std::size_t depth, std::uint64_t& visits) {
  const auto sub = [&](const json::Box<Expr>& child) { return bounds(*child, input, a, b, inputs, depth + 1, visits); };
  // For a part that does not vary over the stretch: a single numerical evaluation becomes an
  // interval of zero width, and a failed evaluation becomes no enclosure.
  const auto constant = [&]() -> std::optional<Enclosure> {
    auto v = expression::numerical::go(e, inputs, visits, 0);
    if (!v) return std::nullopt;
    return Enclosure{*v, *v};
  };

  // The numbers are positions in the expression variant and must match the type each branch
  // fetches; reordering the alternatives would make `std::get` throw.
  switch (e.index()) {
    case 0:
    case 1:
    case 2:
    case 3: return constant();
    case 4:
      // The varying symbol takes the whole stretch, even though `inputs` may hold a value under
      // the same name from an earlier point evaluation.
      if (std::get<Expr::Symbol>(e).id == input) return Enclosure{a, b};
      return constant();
    case 5: {
      const auto v = sub(std::get<Expr::Negate>(e).value);
      if (!v) return std::nullopt;
      return Enclosure{-v->hi, -v->lo};
    }
    case 6: {
      const auto& n = std::get<Expr::Add>(e);
      const auto l = sub(n.left);
      if (!l) return std::nullopt;
      const auto r = sub(n.right);
      if (!r) return std::nullopt;
      return Enclosure{l->lo + r->lo, l->hi + r->hi};
    }
    case 7: {
      const auto& n = std::get<Expr::Multiply>(e);
      const auto l = sub(n.left);
      if (!l) return std::nullopt;
      const auto r = sub(n.right);
      if (!r) return std::nullopt;
      // The two factors are treated as independent, so a repeated symbol widens the result: x
      // times x over [-1, 1] gives [-1, 1], whereas the integer power 2 gives [0, 1]. The interval
      // still holds the values, but a divisor built this way may be refused needlessly.
      return product(*l, *r);
    }
    case 8: {
      const auto& n = std::get<Expr::Divide>(e);
      const auto l = sub(n.left);
      if (!l) return std::nullopt;
      const auto r = sub(n.right);
      if (!r || straddles_zero(*r)) return std::nullopt;
      // With zero excluded, the reciprocal of [lo, hi] is [1/hi, 1/lo]. So [1, 2] over [4, 5]
      // becomes [1, 2] times [0.2, 0.25], which is [0.2, 0.5].
      return product(*l, Enclosure{1.0 / r->hi, 1.0 / r->lo});
    }
    case 9: {
      const auto& n = std::get<Expr::IntegerPower>(e);
      const auto base = sub(n.base);
      // A zero or negative exponent needs a base that stays off zero, since a negative power has a
      // pole there and the zeroth power is not accepted at zero either.
      if (!base || (n.exponent <= 0 && straddles_zero(*base))) return std::nullopt;
      const double p = integer_power(base->lo, n.exponent);
      const double q = integer_power(base->hi, n.exponent);
      // fmax and fmin pass over a value that is not a number.
      const double upper = std::fmax(p, q);
      // An even power turns around at zero, so the ends alone would miss its minimum: [-3, 2]
      // squared has end values 9 and 4 but encloses to [0, 9]. An odd power, or a base on one side
      // of zero, takes its extremes at the ends.
      const double lower = (n.exponent % 2 == 0 && straddles_zero(*base)) ? 0.0 : std::fmin(p, q);
      return Enclosure{lower, upper};
    }
    case 10: {
      const auto& n = std::get<Expr::PositiveRealPower>(e);
      const auto base = sub(n.base);
      if (!base || base->lo <= 0.0) return std::nullopt;
      const auto exponent = sub(n.exponent);
      if (!exponent) return std::nullopt;
      // For a positive base the power is monotone in the base and in the exponent separately, so
      // the extremes lie at the four corners. Base [2, 4] with exponent [-1, 2] gives 0.5, 4, 0.25
      // and 16, hence [0.25, 16].
      Enclosure out{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
      for (const double v : {std::pow(base->lo, exponent->lo), std::pow(base->lo, exponent->hi),
                             std::pow(base->hi, exponent->lo), std::pow(base->hi, exponent->hi)}) {
        if (v < out.lo) out.lo = v;
        if (v > out.hi) out.hi = v;
      }
      return out;
    }
    case 11: {
      const auto& n = std::get<Expr::ElementaryCall>(e);
      const auto argument = sub(n.argument);
      if (!argument) return std::nullopt;
      return elementary(n.function, *argument);
    }
    case 12: return std::nullopt;
    case 13: {
      const auto& n = std::get<Expr::Piecewise>(e);
      if (n.cases.empty()) return std::nullopt;
      for (const expression::Piece& piece : n.cases)
        if (piece.argument != input) return std::nullopt;
      // Exactly one case may cover the whole stretch; two covering cases
      // overlap, and a stretch no case covers holds a jump.
      std::optional<Enclosure> held;
      for (const expression::Piece& piece : n.cases) {
        if (!domain_continuous(piece.domain, visits, a, b)) continue;
        if (held) return std::nullopt;
        held = sub(piece.value);
      }
      return held;
    }
    case 14: {
      const auto& n = std::get<Expr::Applied>(e);
      const auto inner = sub(n.input);
      // The enclosure of the input, not [a, b], is what must fit the applied function's domain. It
      // then serves as the stretch for the body, with the binding as the varying symbol.
      if (!inner || !domain_continuous(n.domain, visits, inner->lo, inner->hi)) return std::nullopt;
      return bounds(*n.body, n.binding, inner->lo, inner->hi, inputs, depth + 1, visits);
    }
    default: {
      const auto& n = std::get<Expr::Restricted>(e);
      const auto inner = sub(n.input);
      if (!inner || !domain_continuous(n.domain, visits, inner->lo, inner->hi)) return std::nullopt;
      // The restriction is tested on the enclosure of `input`, but the value itself is enclosed
      // over the original stretch.
      return sub(n.value);
    }
  }
}

// Drops the reason for a failure, leaving each caller in `domain_continuous` to decide what a
// missing number means.
std::optional<double> approximate(const Expr& value, std::uint64_t& visits) {
  auto got = expression::numerical::go(value, no_inputs(), visits, 0);
  if (!got) return std::nullopt;
  return *got;
}

[[gnu::cold]] std::unexpected<MathError> invalid_view() {
  return std::unexpected(MathError{"invalid_view", "Choose finite increasing graph bounds within \u00B1" "10\u00B9\u00B2."});
}

bool within_reach(double v) { return std::isfinite(v) && std::fabs(v) <= kViewReach; }

core::Result<void> check_view(const View& v) {
  // The comparisons are written so that a value that is not a number is refused, and equal bounds
  // fail as well. Passing this keeps the width at or below 2 x 10^12, so the cell positions stay
  // finite.
  if (!within_reach(v.x_from) || !within_reach(v.x_to) || !within_reach(v.y_from) || !std::isfinite(v.y_to) ||
      !(v.y_from < v.y_to) || !(v.x_from < v.x_to) || !(std::fabs(v.y_to) <= kViewReach))
    return invalid_view();
  return {};
}

using MaybePoint = std::optional<Point>;

// The working state of one plot.
class Sampler {
 public:
  // The argument gets its own entry in `inputs_`, replacing a parameter of the same name, and
  // `input_` refers to that entry so `point` can change x without a lookup. `inputs_` must stay
  // declared before `input_`, because members are initialised in that order. With a share of 4 the
  // quotas are 2,048 evaluations, 1,024 points and 262,144 visits.
  Sampler(const FunctionSpec& function, algebra::Budget& budget, Inputs inputs, std::uint64_t visits,
          std::uint64_t share)
      : function_(function),
        budget_(budget),
        inputs_(std::move(inputs)),
        input_(inputs_.insert_or_assign(function.argument, 0.0).first->second),
        visits_(visits),
        evaluation_quota_(kEvaluationQuota / share),
        point_quota_(kPointQuota / share),
        visit_quota_(kVisitQuota / share) {}
  // It holds a reference into its own inputs.
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  bool partial() const { return partial_; }

  // An empty point means either no value at x or a spent quota, and `partial_` tells the two
  // apart. An error is returned when the budget refuses, which ends the whole plot.
  core::Result<MaybePoint> point(double x) {
    LUMARO_CHECK(budget_.charge(0));
    if (!(evaluations_ < evaluation_quota_ && drawn_ < point_quota_ && visits_ < visit_quota_)) {
      partial_ = true;
      return MaybePoint{};
    }
    // Counted before the domain test, so a point outside the domain uses up quota as well.
    ++evaluations_;
    if (!function_.domain.contains_approximate_counted(visits_, x)) return MaybePoint{};
    input_ = x;
    const auto y = expression::numerical::go(function_.body, inputs_, visits_, 0);
    if (y) return MaybePoint{Point{x, *y}};
    if (y.error().code == "computation_limit") partial_ = true;
    return MaybePoint{};
  }

  // Draws, halves or breaks the stretch [a, b]. The caller supplies the end points already
  // evaluated, so halving costs one new evaluation and both halves share the midpoint. The left
  // half goes first, which keeps the polylines in order from left to right.
  core::Result<void> cell(double a, double b, const MaybePoint& pa, const MaybePoint& pb, std::size_t depth) {
    LUMARO_CHECK(budget_.charge(0));
    const auto enclosure = bounds(function_.body, function_.argument, a, b, inputs_, 0, visits_);
    const bool continuous = enclosure && domain_continuous(function_.domain, visits_, a, b);
    // The screening above spends visits itself, so the quota is tested after it and before its
    // result is used.
    if (!(visits_ < visit_quota_)) {
      close();
      return {};
    }
    if (continuous && pa && pb) {
      draw(pa, pb);
      return {};
    }
    // Depths 0 to 5 are examined, so the narrowest stretch is 1/32 of a cell and one cell
    // evaluates at most 31 midpoints. A spent quota stops the halving early.
    if (depth + 1 > kMaxHalvings || partial_) {
      cut(pa, pb);
      return {};
    }
    const double m = (b - a) * 0.5 + a;
    const MaybePoint pm = LUMARO_TRY(point(m));
    LUMARO_CHECK(cell(a, m, pa, pm, depth + 1));
    return cell(m, b, pm, pb, depth + 1);
  }

  // Flushes the open polyline without counting a gap, then moves the segments out, so it is meant
  // to be the last call on a sampler.
  Plot finish(const View& view) {
    end_polyline();
    Plot plot;
    plot.segments = std::move(finished_);
    plot.evaluations = evaluations_;
    plot.node_visits = visits_;
    plot.partial = partial_;
    plot.gaps = gaps_;
    plot.bounds = view;
    if (partial_) plot.diagnostic = std::string(kPartialDiagnostic);
    return plot;
  }

 private:
  // Appends unless the drawn-point quota is spent; false when it is.
  bool append(const Point& p) {
    if (!(drawn_ < point_quota_)) {
      partial_ = true;
      return false;
    }
    // Neighbouring stretches share an end point, which is stored and counted once. A curve
    // unbroken over 512 cells therefore draws 513 points when no cell is halved.
    if (current_.empty() || !(current_.back() == p)) {
      current_.push_back(p);
      ++drawn_;
    }
    return true;
  }

  void end_polyline() {
    if (!current_.empty()) finished_.push_back(std::move(current_));
    current_.clear();
  }

  void draw(const MaybePoint& pa, const MaybePoint& pb) {
    if (append(*pa)) append(*pb);
  }

  // The curve is cut inside the cell: its left point ends the polyline and its
  // right point opens the next.
  void cut(const MaybePoint& pa, const MaybePoint& pb) {
    if (pa) append(*pa);
    end_polyline();
    ++gaps_;
    if (pb) append(*pb);
  }

  // Used when visits run out: the stretch is left undrawn and, unlike `cut`, no new polyline is
  // opened at its right end.
  void close() {
    partial_ = true;
    end_polyline();
    ++gaps_;
  }

  const FunctionSpec& function_;
  algebra::Budget& budget_;
  Inputs inputs_;
  double& input_;
  std::uint64_t visits_;
  std::uint64_t evaluation_quota_;
  std::uint64_t point_quota_;
  std::uint64_t visit_quota_;
  std::uint64_t evaluations_ = 0;
  std::uint64_t drawn_ = 0;
  std::uint64_t gaps_ = 0;
  bool partial_ = false;
  std::vector<std::vector<Point>> finished_;
  std::vector<Point> current_;
};

}  // namespace plot_sampling

// The entry point for callers, who start at depth 0, and also the step `enclose` takes for each
// child. Visits are compared with the full quota here; a plot holding a smaller share applies its
// own limit in `Sampler::cell`.
std::optional<Enclosure> bounds(const Expr& expression, std::string_view input, double a, double b,
                                const Inputs& inputs, std::size_t depth, std::uint64_t& visits) {
  ++visits;
  if (depth >= plot_sampling::kEnclosureDepth || visits > kVisitQuota) return std::nullopt;
  const auto got = plot_sampling::enclose(expression, input, a, b, inputs, depth, visits);
  if (!got) return std::nullopt;
  return plot_sampling::checked(*got);
}

bool domain_continuous(const domain::RealDomain& domain, std::uint64_t& visits, double a, double b) {
  using plot_sampling::approximate;
  // Whether each end belongs to the domain is left to the domain's own test. The interval loop
  // below compares inclusively and does not look at whether a bound is open.
  if (!domain.contains_approximate_counted(visits, a) || !domain.contains_approximate_counted(visits, b)) return false;
  bool covered = false;
  for (const domain::Interval& interval : domain.intervals) {
    // An absent bound leaves that side unlimited. Both ends must fit the same interval: [1, 4] is
    // not covered by [0, 2] together with [3, 5], although each end lies in one of them.
    if (interval.lower) {
      const auto lower = approximate(**interval.lower, visits);
      if (!lower || !(a >= *lower)) continue;
    }
    if (interval.upper) {
      const auto upper = approximate(**interval.upper, visits);
      if (!upper || !(*upper >= b)) continue;
    }
    covered = true;
    break;
  }
  if (!covered) return false;
  for (const Expr& point : domain.excluded_points) {
    const auto p = approximate(point, visits);
    if (p && a <= *p && *p <= b) return false;
  }
  for (const domain::PeriodicExclusion& exclusion : domain.periodic_exclusions) {
    const auto offset = approximate(*exclusion.offset, visits);
    const auto period = approximate(*exclusion.positive_period, visits);
    // Without both numbers the excluded points cannot be located, so the stretch is refused.
    if (!offset || !period) return false;
    // Looks for a whole k with offset + k * period in [a, b]. With offset 0 and period 3, [5, 7]
    // gives 2 <= 2 and is refused because of 6, while [4, 5] gives 2 and 1 and passes.
    if (std::ceil((a - *offset) / *period) <= std::floor((b - *offset) / *period)) return false;
  }
  return true;
}

core::Result<Plot> sample_with_quota(const FunctionSpec& function, const expression::Bindings& parameters,
                                     const View& view, algebra::Budget& budget, std::uint32_t quota) {
  const std::uint64_t share = quota == 0 ? 1 : std::min(quota, kMaxShare);
  LUMARO_CHECK(plot_sampling::check_view(view));
  std::uint64_t visits = 0;
  Inputs inputs;
  // Parameters are evaluated without inputs, so one cannot refer to another. Their visits are
  // handed to the sampler and count against the plot's quota.
  for (const auto& [name, value] : parameters)
    inputs.insert_or_assign(name, LUMARO_TRY(expression::numerical::go(value, plot_sampling::no_inputs(), visits, 0)));
  plot_sampling::Sampler sampler(function, budget, std::move(inputs), visits, share);
  const double width = view.x_to - view.x_from;
  double previous_x = view.x_from;
  plot_sampling::MaybePoint previous = LUMARO_TRY(sampler.point(previous_x));
  for (std::size_t i = 1; i <= kCells; ++i) {
    // Stops before another evaluation once a quota is spent; what has been drawn so far is still
    // returned.
    if (sampler.partial()) break;
    // Each position comes from the index rather than from adding a step, so rounding does not
    // build up. For a view from 0 to 8, cell end 3 is 24/512 = 0.046875.
    const double x = (static_cast<double>(i) * width) * (1.0 / static_cast<double>(kCells)) + view.x_from;
    plot_sampling::MaybePoint current = LUMARO_TRY(sampler.point(x));
    // The right end of one cell becomes the left end of the next, so the grid itself costs 513
    // evaluations and the rest of the quota is left for midpoints.
    LUMARO_CHECK(sampler.cell(previous_x, x, previous, current, 0));
    previous_x = x;
    previous = std::move(current);
  }
  return sampler.finish(view);
}

core::Result<Plot> sample(const FunctionSpec& function, const expression::Bindings& parameters, const View& view,
                          algebra::Budget& budget) {
  return sample_with_quota(function, parameters, view, budget, 1);
}

// ---- JSON forms ----

void Point::json_text(std::string& out) const {
  out.push_back('[');
  json::write_double(out, x);
  out.push_back(',');
  json::write_double(out, y);
  out.push_back(']');
}

json::Value Point::json_value() const { return json::Value::array({x, y}); }

json::Status Point::json_read(const json::Value& value, Point& into) {
  // The size is tested before the elements are indexed, and `into` is left untouched on failure.
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
    return json::wrong_type("a pair of numbers", value);
  into = Point{value[0].get<double>(), value[1].get<double>()};
  return {};
}

void View::json_text(std::string& out) const {
  out.push_back('[');
  const double ends[] = {x_from, x_to, y_from, y_to};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) out.push_back(',');
    json::write_double(out, ends[i]);
  }
  out.push_back(']');
}

json::Value View::json_value() const { return json::Value::array({x_from, x_to, y_from, y_to}); }

// Accepts four numbers in whatever order they stand; whether they form a usable window is decided
// by `check_view` when sampling starts.
json::Status View::json_read(const json::Value& value, View& into) {
  if (!value.is_array() || value.size() != 4) return json::wrong_type("four numbers", value);
  for (const json::Value& end : value)
    if (!end.is_number()) return json::wrong_type("four numbers", value);
  into = View{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
  return {};
}

const json::Record& Plot::json_record() {
  using json::field;
  // Built once and kept for the life of the program, since the record returned by reference is
  // made from this table.
  static const json::Field fields[] = {
      field<&Plot::kind>("kind"),
      field<&Plot::segments>("segments"),
      field<&Plot::evaluations>("evaluations"),
      field<&Plot::node_visits>("nodeVisits"),
      field<&Plot::partial>("partial"),
      field<&Plot::gaps>("gaps"),
      field<&Plot::bounds>("bounds"),
      field<&Plot::diagnostic>("diagnostic", json::Presence::NullWhenAbsent),
  };
  static const json::Record record{"struct Plot", fields};
  return record;
}

}  // namespace lumaro::functions::sampling
