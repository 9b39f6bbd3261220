// The guide profile of the notebook's accepted polynomial
// ("polynomial-guide-v1"): a case fixes another value of c, another number
// domain or another evaluation point x; a step runs the checking primitives of
// one rule of the profile's definitions document against the workbench result
// the case stored. It is the one profile whose cases go back into the
// notebook: applying a case recomputes it and, when nothing changed, writes its
// c, domain and x into the current revision.
//
// The case records, the rule lookup and the exact checks every primitive shares
// live in `guides::polynomial` beside the primitives themselves
// (polynomial_checks.cpp); the profile's six operations are in polynomial.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/guides/plan.hpp"
#include "app/guides/profile.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/math.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/workbench/math_result.hpp"

namespace lumaro::guides {

namespace polynomial {

// The definitions document offered to the tutor, exactly as the program
// carries it.
std::string_view definitions_text();
json::Value definitions();

// What a proposed case changes. An absent member and a null one both read as
// none: only the raw values object tells a cleared x from an inherited one.
struct Values {
  std::optional<Rational> parameter;
  std::optional<Domain> domain;
  std::optional<Rational> evaluation_argument;

  static const json::Record& json_record();
};

// The captured state of one case: its revision, the workbench result at that
// revision and the value at its x. `evaluation` is always written, as null
// when there is none.
struct Snapshot {
  model::MathRevision revision;
  MathResult result;
  std::optional<model::Evaluation> evaluation;

  static const json::Record& json_record();
};

// The rule object the operation names by id and version, or
// "invalid_guide_format".
app::Result<json::Value> rule(const Operation& operation);

// The one standing premise of a case: "x ranges over …; c = …".
std::vector<std::string> premises(const Snapshot& snapshot);

// The case's snapshot, or "invalid_data".
app::Result<Snapshot> snapshot(const GuideCase& of);

MathCard card(std::string label, std::optional<std::string> latex, std::optional<std::string> text,
              std::string status, std::vector<std::string> prerequisites, json::Value evidence);

// Whether `source`, compiled as a polynomial-v1 text, has exactly the
// snapshot's coefficients at the snapshot's c. Counts one computation first.
app::Result<bool> checked_expression(std::string_view source, const Snapshot& snapshot, WorkBudget& work);

// The roots' classification: degree, domain, roots, discriminant, the
// prerequisite sentence and, for a quadratic, Vieta's identities checked.
app::Result<json::Value> root_evidence(const Snapshot& snapshot);

// Runs one checking primitive of a rule (`step` is an element of its
// "steps") on the first case's snapshot and the step's cases.
app::Result<std::vector<MathCard>> execute(const json::Value& step, const Operation& operation,
                                           const Snapshot& snapshot, std::span<const GuideCase> cases,
                                           WorkBudget& work);

}  // namespace polynomial

class PolynomialProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override;
  json::Value definitions() const override;
  app::Status validate(const GuidePlan& plan) const override;
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override;
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override;
  app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const override;
};

extern const PolynomialProfile POLYNOMIAL;

}  // namespace lumaro::guides
