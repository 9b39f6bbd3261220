// The root search: the scan, the continuity screen and the bisection.
#include "core/functions/search.hpp"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/sampling.hpp"

namespace lumaro::functions::search {
// Named apart from the helpers of other sources compiled in the same unity
// batch.
namespace root_scan {

// Marks the search's own limit. `at` returns it, and the scan compares error codes with it to
// choose between ending with partial results and failing.
constexpr std::string_view kSearchLimit = "search_limit";

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// The residual keeps its sign: it is the function's value minus the level, at `input`.
struct Candidate {
  double input = 0;
  double residual = 0;
};

// The state of one search.
class Scan {
 public:
  // The function, the window and the budget are held by reference and must outlive the scan.
  // `visits` brings in what was already spent on the window, the level and the parameters, so one
  // limit covers the whole search.
  Scan(const FunctionSpec& function, const domain::RealDomain& window, Inputs inputs, std::uint64_t visits,
       double level, algebra::Budget& budget)
      : function_(function), window_(window), inputs_(std::move(inputs)), visits_(visits), level_(level),
        budget_(budget) {}

  // Runs the scan over [lower, upper]; a failure other than the search's own
  // limit is returned.
  core::Result<void> run(double lower, double upper) {
    const double width = upper - lower;
    bool have_previous = false;
    double previous_x = 0;
    double previous_d = 0;
    // Both ends of the window are evaluated, giving one more point than there are cells.
    for (std::size_t i = 0; i <= kScanCells; ++i) {
      const double x = (static_cast<double>(i) * width) / static_cast<double>(kScanCells) + lower;
      auto d = difference(x);
      if (!d) return stop_or_fail(d.error(), std::nullopt);
      if (!*d) {
        // No sign change is seen across an undefined point.
        have_previous = false;
        continue;
      }
      std::optional<Candidate> pending;
      // A grid point can qualify without a sign change, which is how a root that only touches the
      // level may be found. It waits in `pending` because bisecting the same cell may replace it
      // with a midpoint.
      if (std::fabs(**d) <= kResidualTolerance) pending = Candidate{x, **d};
      // The product is negative only for strictly opposite signs. A difference of exactly zero
      // starts no bisection and is picked up by the tolerance test instead.
      if (have_previous && previous_d * **d < 0.0) {
        bool limited = false;
        LUMARO_CHECK(bisect(previous_x, previous_d, x, pending, limited));
        // The limit was met during bisection, so the best candidate so far is kept before the scan
        // ends normally.
        if (limited) {
          keep(pending);
          return {};
        }
      }
      if (keep(pending)) return {};
      have_previous = true;
      previous_x = x;
      previous_d = **d;
    }
    return {};
  }

  // Call after `run`. `complete` is false whatever was found, since a root that touches the level
  // between two grid points changes no sign and can be missed.
  json::Value answer() const {
    json::Value candidates = json::Value::array();
    for (const Candidate& c : candidates_) candidates.push_back({{"input", c.input}, {"residual", c.residual}});
    return json::Value{
        {"algorithm", "1024-cell scan with continuity-screened bisection"},
        {"candidates", std::move(candidates)},
        {"complete", false},
        {"diagnostic", partial_ ? "The search budget was reached; coverage is partial."
                                : "Candidates from a bounded numerical search. Completeness is unavailable."},
        {"evaluations", evaluations_},
        {"inputTolerance", kInputTolerance},
        {"kind", "numericalCandidates"},
        {"nodeVisits", visits_},
        {"partial", partial_},
        {"residualTolerance", kResidualTolerance},
        {"window", window_.json_value()},
    };
  }

 private:
  core::Result<std::optional<double>> difference(double x) {
    return at(function_, inputs_, visits_, evaluations_, budget_, x, level_);
  }

  // The search's own limit ends it with what it has; anything else fails it.
  core::Result<void> stop_or_fail(const MathError& error, const std::optional<Candidate>& pending) {
    if (error.code != kSearchLimit) return std::unexpected(error);
    keep(pending);
    partial_ = true;
    return {};
  }

  // Bisects [lower, upper] while the bracket's ends differ in sign; a midpoint
  // within tolerance becomes the cell's candidate. `limited` reports that the
  // search's own limit was met.
  core::Result<void> bisect(double lower, double lower_d, double upper, std::optional<Candidate>& pending,
                            bool& limited) {
    // A sign change across a pole is not a root: 1/x changes sign around 0, and bisecting would
    // close in on the pole. Without an enclosure of the body the cell is left alone, and a grid
    // point already pending survives.
    if (!sampling::bounds(function_.body, function_.argument, lower, upper, inputs_, 0, visits_)) return {};
    for (int step = 0; step < kMaxBisections; ++step) {
      const double mid = (upper - lower) * 0.5 + lower;
      auto d = difference(mid);
      if (!d) {
        if (d.error().code != kSearchLimit) return std::unexpected(d.error());
        partial_ = true;
        limited = true;
        return {};
      }
      // A midpoint without a value ends the bisection, since neither half can then be chosen; an
      // earlier candidate stays pending.
      if (!*d) return {};
      if (std::fabs(**d) <= kResidualTolerance) {
        // Bisection goes on after a first hit until the bracket is narrow enough, and later
        // midpoints within tolerance replace earlier ones.
        pending = Candidate{mid, **d};
        if (upper - lower <= kInputTolerance) return {};
      }
      // Keeps the half whose ends differ in sign. For x^2 - 2 on [1, 2], the midpoint 1.5 gives
      // 0.25 and becomes the upper end, then 1.25 gives -0.4375 and becomes the lower end. A
      // midpoint of exactly zero becomes the upper end, so the root stays in the bracket.
      if (lower_d * **d > 0.0) {
        lower = mid;
        lower_d = **d;
      } else {
        upper = mid;
      }
    }
    return {};
  }

  // Records a candidate inside the window and apart from those already
  // recorded; true when that was the last one allowed, which ends the search.
  bool keep(const std::optional<Candidate>& candidate) {
    if (!candidate) return false;
    // The window's own membership test has the last word, so a point in the scanned range that the
    // window does not contain is dropped.
    if (!window_.contains_approximate_counted(visits_, candidate->input)) return false;
    // One root can be met twice, for example by a grid point and by the bisection of the next
    // cell; the first one recorded is kept.
    for (const Candidate& known : candidates_)
      if (std::fabs(known.input - candidate->input) <= kSameCandidate) return false;
    candidates_.push_back(*candidate);
    if (candidates_.size() < kMaxCandidates) return false;
    // Reaching the cap ends the scan, so the answer is reported as partial even though no budget
    // ran out.
    partial_ = true;
    return true;
  }

  const FunctionSpec& function_;
  const domain::RealDomain& window_;
  Inputs inputs_;
  std::uint64_t visits_;
  std::uint64_t evaluations_ = 0;
  double level_;
  algebra::Budget& budget_;
  bool partial_ = false;
  std::vector<Candidate> candidates_;
};

core::Result<double> value_of(const Expr& e, std::uint64_t& visits) {
  return expression::numerical::go(e, expression::numerical::no_inputs(), visits, 0);
}

}  // namespace root_scan

// Gives the function's value minus `level` at x. An empty result means there is no usable value
// there and the search may go on; an error means it must stop. The argument's entry in `inputs` is
// overwritten on each evaluation.
core::Result<std::optional<double>> at(const FunctionSpec& function, Inputs& inputs, std::uint64_t& visits,
                                       std::uint64_t& evaluations, algebra::Budget& budget, double x, double level) {
  LUMARO_CHECK(budget.charge(0));
  // Tested before the evaluation, so no more than `kMaxEvaluations` points are tried. A point
  // outside the domain still counts as one.
  if (evaluations >= kMaxEvaluations || visits >= kVisitBudget)
    return root_scan::refuse(root_scan::kSearchLimit, "The numerical search reached its budget.");
  ++evaluations;
  if (!function.domain.contains_approximate_counted(visits, x)) return std::optional<double>{};
  inputs.insert_or_assign(function.argument, x);
  const auto value = expression::numerical::go(function.body, inputs, visits, 0);
  if (!value) {
    // An evaluation that hits its own computation limit is passed on under the search's code, so
    // the scan ends as partial instead of treating x as undefined.
    if (value.error().code == "computation_limit") return root_scan::refuse(root_scan::kSearchLimit, value.error().message);
    return std::optional<double>{};
  }
  const double d = *value - level;
  // Two finite values may still differ by more than a double holds.
  if (!std::isfinite(d)) return std::optional<double>{};
  return std::optional<double>{d};
}

core::Result<json::Value> search_roots(const FunctionSpec& function, const expression::Bindings& parameters,
                                       const Expr& level, const domain::RealDomain& window, algebra::Budget& budget) {
  LUMARO_CHECK(window.validate(budget));
  // The scan needs one interval with both ends present; this is tested before the bounds are
  // dereferenced below.
  if (window.intervals.size() != 1 || !window.intervals.front().lower || !window.intervals.front().upper)
    return root_scan::refuse("window_required", "Choose one finite input window.");
  std::uint64_t visits = 0;
  const double lower = LUMARO_TRY(root_scan::value_of(**window.intervals.front().lower, visits));
  const double upper = LUMARO_TRY(root_scan::value_of(**window.intervals.front().upper, visits));
  // Written so that equal bounds, or a bound that is not a number, are refused along with reversed
  // ones.
  if (std::fabs(lower) > kWindowReach || !(lower < upper) || std::fabs(upper) > kWindowReach)
    return root_scan::refuse("window_required", "Choose increasing finite bounds within \u00B1" "10\u00B9\u00B2.");
  const double level_value = LUMARO_TRY(root_scan::value_of(level, visits));
  Inputs inputs;
  for (const auto& [name, value] : parameters) inputs.insert_or_assign(name, LUMARO_TRY(root_scan::value_of(value, visits)));
  root_scan::Scan scan(function, window, std::move(inputs), visits, level_value, budget);
  LUMARO_CHECK(scan.run(lower, upper));
  // Inspects the budget once more after the scan, so a refusal there takes precedence over the
  // answer.
  LUMARO_CHECK(budget.charge(0));
  return scan.answer();
}

}  // namespace lumaro::functions::search
