// The guide profile of whole numbers and divisibility
// ("integer-number-theory-v1"): a case may give the captured Numbers inputs
// other local values; a step runs one of the integer foundation's operations
// on each case it names. Applying a case is refused.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class IntegersProfile final : public MathematicalProfile {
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

extern const IntegersProfile INTEGERS;

}  // namespace lumaro::guides
