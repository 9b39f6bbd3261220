// The guide profile of finite probability models ("finite-probability-v1"): a
// case may give the model's local inputs other values, give its captured
// events other expressions and change the mode of its law over the captured
// weight cells; a step runs one of the probability foundation's operations on
// each case it names. Its cases are proposals for review: applying one is
// refused.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class ProbabilityProfile final : public MathematicalProfile {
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

extern const ProbabilityProfile PROBABILITY;

}  // namespace lumaro::guides
