// The exact analysis of a declared function.
//
// Proofs come from the natural domain, inclusion and the range procedure;
// refutations come from ten fixed sample inputs, each kept as a witness the
// learner can check. Floating point plays no part, so a property that nothing
// proves and no sample disproves stays unavailable, with its reason.
// A piecewise function is analysed piece by piece and its decisions combined;
// it is never refuted as a whole.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/functions/compare.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace analysis {

using expression::Order;

constexpr const char* kMeasured =
    "Approximate measurements provide numerical results. Exact properties require exact premises.";
constexpr const char* kNoCheck = "An injectivity check is unavailable.";
constexpr const char* kCollision = "Two distinct inputs have the same value.";

// One approximate parameter is enough, even one that the body does not use, because the bindings
// are tested without looking at the body.
bool measured(const FunctionSpec& f, const expression::Bindings& parameters) {
  if (f.body.has_approximation()) return true;
  for (const auto& [name, value] : parameters)
    if (value.has_approximation()) return true;
  return false;
}

json::Value expression_json(const Expr& e) { return json::to_value(e); }


// The range on the analysis domain: the declared domain when totality is
// established, else only where the expression is defined.
core::Result<Range> range_step(const Decision& totality, const FunctionSpec& f, const RealDomain& expression_domain,
                               const Form& form, algebra::Budget& budget) {
  // Without established totality the image is taken over a smaller set: for 1/x declared on [-1,
  // 1], the intersection drops 0 before the range procedure runs.
  if (totality.outcome == "established") return range(f.domain, form, budget);
  const RealDomain where = LUMARO_TRY(f.domain.intersection(expression_domain, budget));
  return range(where, form, budget);
}

// Treats each piece as a function of its own, restricted to its share of the declared domain, and
// passes it back through analyse. The combined decisions are only ever established or unavailable;
// a refutation found inside a piece merely clears the matching flag. The caller must have checked
// that the body is Piecewise, since std::get throws otherwise.
core::Result<FunctionAnalysis> pieces(const FunctionSpec& f, const expression::Bindings& parameters,
                                      algebra::Budget& budget) {
  const auto& cases = std::get<Expr::Piecewise>(f.body).cases;
  RealDomain defined;  // the collected intervals where the pieces have values
  RealDomain images;   // the collected intervals of the piece ranges
  std::vector<RealDomain> seen;
  bool all_total = true;
  bool all_injective = true;
  bool all_ranges = true;
  bool all_domains = true;
  for (const expression::Piece& piece : cases) {
    // The substituted value serves the domain computation only. The function built below keeps the
    // unsubstituted body, because analyse receives the parameters and substitutes them itself.
    const Expr value = piece.value->substitute(parameters);
    const std::optional<RealDomain> own = LUMARO_TRY(authored_domain(value, piece.argument, budget));
    if (own) {
      const RealDomain within = LUMARO_TRY(own->intersection(piece.domain, budget));
      // Only the interval list is copied into the collection, so excluded points must first become
      // interval ends: (-1, 1) without 0 has to arrive as (-1, 0) and (0, 1).
      const RealDomain split = LUMARO_TRY(within.split_exclusions(budget));
      defined.intervals.insert(defined.intervals.end(), split.intervals.begin(), split.intervals.end());
    } else {
      // An unknown piece domain adds nothing to the collected intervals. That can only make the
      // covered set smaller, so it cannot make coverage look proved.
      all_domains = false;
    }
    FunctionSpec alone;
    alone.name = f.name;
    alone.argument = f.argument;
    alone.body = Expr(*piece.value);
    alone.domain = LUMARO_TRY(f.domain.intersection(piece.domain, budget));
    alone.codomain = f.codomain;
    // A failure while analysing one piece, such as an exhausted budget, ends the whole analysis
    // instead of leaving that piece undecided.
    const FunctionAnalysis a = LUMARO_TRY(analyse(alone, parameters, budget));
    all_total = all_total && a.totality.outcome == "established";
    all_injective = all_injective && a.injectivity.outcome == "established";
    // The disjointness test can be skipped here: analyse establishes injectivity only together
    // with a range, so all_injective is already false.
    if (!a.range) {
      all_ranges = false;
      continue;
    }
    // Injective pieces can still collide with each other: x on [0, 1] and x - 1 on (1, 2] both
    // reach 1/2, at the inputs 1/2 and 3/2. Comparing with every earlier image covers each pair
    // once.
    for (const RealDomain& earlier : seen) all_injective = all_injective && LUMARO_TRY(a.range->disjoint(earlier, budget));
    images.intervals.insert(images.intervals.end(), a.range->intervals.begin(), a.range->intervals.end());
    seen.push_back(*a.range);
  }

  const RealDomain covered_domain = LUMARO_TRY(defined.normalized(budget));
  // The domain is compared with the joined intervals, since [0, 2] may lie in [0, 1] and (1, 2]
  // together but in neither alone. An undecided inclusion is an empty optional and counts as not
  // covered.
  const bool covered =
      all_total && LUMARO_TRY(subset(f.domain, covered_domain, budget)) == std::optional<bool>(true);

  FunctionAnalysis out;
  out.codomain_inclusion = Decision::unknown("The complete piece image or inclusion is unresolved.");
  if (all_ranges && covered) {
    out.range = LUMARO_TRY(images.normalized(budget));
    // A failed inclusion check is absorbed here and leaves the codomain decision unavailable; the
    // range found above is kept.
    const core::Result<std::optional<bool>> inside = subset(*out.range, f.codomain, budget);
    if (inside && *inside == std::optional<bool>(true))
      out.codomain_inclusion = Decision::yes("Every piece image is contained in the codomain.");
  }
  // This needs every piece's domain to be known but not coverage, so it can be present while
  // totality is unavailable.
  if (all_domains) out.expression_domain = covered_domain;
  out.totality = covered ? Decision::yes("The pieces cover the declared domain and are defined there.")
                         : Decision::unknown("The pieces do not establish totality on the declared domain.");
  out.range_status = out.range ? Decision::yes("The exact piece images are combined.")
                               : Decision::unknown("A piece has no established exact image.");
  out.injectivity = all_injective && covered
                        ? Decision::yes("Each piece is injective and their images are disjoint.")
                        : Decision::unknown("Piece injectivity or disjoint images are unresolved.");
  return out;
}

}  // namespace analysis

core::Result<FunctionAnalysis> analyse(const FunctionSpec& f, const expression::Bindings& parameters,
                                       algebra::Budget& budget) {
  using analysis::Order;
  LUMARO_CHECK(f.validate(budget));
  // This comes before all exact work, so an approximate input never reaches the proofs or the
  // samples.
  if (analysis::measured(f, parameters))
    return FunctionAnalysis{std::nullopt, Decision::unknown(analysis::kMeasured), std::nullopt,
                            Decision::unknown(analysis::kMeasured), Decision::unknown(analysis::kMeasured),
                            Decision::unknown(analysis::kMeasured)};
  // Piecewise bodies leave before the empty-domain shortcut and the sampling below. Since pieces
  // calls analyse again, a nested piecewise value is handled by the same route.
  if (std::holds_alternative<Expr::Piecewise>(f.body)) return analysis::pieces(f, parameters, budget);

  const Expr working = f.body.substitute(parameters);
  if (f.domain.intervals.empty())
    return FunctionAnalysis{std::nullopt,
                            Decision::yes("The function has an empty domain."),
                            RealDomain{},
                            Decision::yes("The empty function has empty range."),
                            Decision::yes("The empty range is contained in every codomain."),
                            Decision::yes("The empty function is injective.")};

  // No form is not a failure: sampling still runs and can refute totality or the codomain, and
  // only the range procedure is given up.
  const std::optional<Form> form = classify(working, f.argument, budget);
  const std::optional<RealDomain> defined = LUMARO_TRY(authored_domain(working, f.argument, budget));

  FunctionAnalysis out;
  out.totality = Decision::unknown("A complete expression-domain check is unavailable for this composition.");
  if (defined) {
    // An error from this check leaves totality unavailable instead of ending the analysis.
    const core::Result<std::optional<bool>> inside = subset(f.domain, *defined, budget);
    if (inside && *inside == std::optional<bool>(true))
      out.totality = Decision::yes("The expression is defined on the declared domain.");
  }
  out.codomain_inclusion = Decision::unknown("Establish the exact range before checking the codomain.");

  std::optional<json::Value> collision;
  // Holds the inputs already evaluated successfully with their values, so that each new sample can
  // be compared with all earlier ones.
  std::vector<std::pair<Expr, Expr>> tried;
  for (const Expr& sample : samples()) {
    Expr x = LUMARO_TRY(ev(Expr(sample), budget));
    // An undecided membership is skipped like a negative one, so every witness below is an input
    // proved to lie in the declared domain.
    if (LUMARO_TRY(f.domain.contains(x, budget)) != std::optional<bool>(true)) continue;
    core::Result<Expr> y = f.value(x, parameters, budget);
    if (!y) {
      // Only this code disproves totality. Another error, such as a computation limit, says
      // nothing about whether the function has a value there, so the sample is just dropped.
      if (y.error().code == std::string_view("undefined_expression")) {
        json::Value witness = json::Value::object();
        witness["input"] = analysis::expression_json(x);
        witness["diagnostic"] = y.error().message;
        out.totality = Decision::no("The expression is undefined at an input in the declared domain.",
                                    std::move(witness));
      }
      continue;
    }
    // Only a definite false refutes; an undecided membership leaves the decision alone. A later
    // sample outside the codomain replaces the earlier witness.
    if (LUMARO_TRY(f.codomain.contains(*y, budget)) == std::optional<bool>(false)) {
      json::Value witness = json::Value::object();
      witness["input"] = analysis::expression_json(x);
      witness["value"] = analysis::expression_json(*y);
      out.codomain_inclusion = Decision::no("A value lies outside the declared codomain.", std::move(witness));
    }
    for (const auto& [a, b] : tried) {
      const Order apart = LUMARO_TRY(expression::compare(x, a, budget));
      // The two inputs must be proved different. Equal or undecided inputs prove nothing, since
      // one input written in two ways would otherwise look like a collision. For x^2, the inputs
      // -1 and 1 are ordered and share the value 1, which is a collision.
      if (apart != Order::less && apart != Order::greater) continue;
      if (LUMARO_TRY(expression::compare(*y, b, budget)) != Order::equal) continue;
      json::Value witness = json::Value::object();
      witness["first"] = analysis::expression_json(a);
      witness["second"] = analysis::expression_json(x);
      witness["value"] = analysis::expression_json(*y);
      collision = std::move(witness);
    }
    // Must stay last in the loop body: it moves out x and y, which the checks above still read.
    tried.emplace_back(std::move(x), std::move(*y));
  }

  if (!form || !defined) {
    out.range_status =
        Decision::unknown("This composition has evaluation and graph support; its exact range procedure is unavailable.");
    out.injectivity = Decision::unknown(analysis::kNoCheck);
  } else if (core::Result<Range> found = analysis::range_step(out.totality, f, *defined, *form, budget); !found) {
    // The range procedure's refusal becomes the learner's reason, not an error of the analysis. A
    // collision found by sampling still refutes injectivity, as it does not depend on the range.
    out.range_status = Decision::unknown(found.error().message);
    out.injectivity = collision ? Decision::no(analysis::kCollision, std::move(*collision))
                                : Decision::unknown(analysis::kNoCheck);
  } else {
    // A sampled witness outside the codomain is kept, because the range may have been computed on
    // less than the declared domain and its inclusion must not overwrite that refutation.
    if (out.codomain_inclusion.outcome != "refuted" &&
        LUMARO_TRY(subset(found->image, f.codomain, budget)) == std::optional<bool>(true))
      out.codomain_inclusion = Decision::yes("The established range is contained in the declared codomain.");
    if (collision) {
      out.injectivity = Decision::no(analysis::kCollision, std::move(*collision));
    } else if (found->strictly_monotone) {
      out.injectivity = Decision::yes("The admitted function is strictly monotone on this domain.");
    } else {
      out.injectivity = Decision::unknown("An injectivity proof is unavailable for this domain.");
    }
    out.range_status = Decision::yes("Exact image under the admitted function procedure.");
    // Moved only now, after the codomain check has read the image.
    out.range = std::move(found->image);
  }
  // The closing unit can itself exhaust the budget, in which case the finished decisions are
  // discarded and the error is returned.
  LUMARO_CHECK(budget.charge(1));
  out.expression_domain = defined;
  return out;
}

}  // namespace lumaro::functions::properties
