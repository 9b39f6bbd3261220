// The guide profile of counting models ("finite-counting-v1"): a case may
// give the model's local inputs other values and propose another
// construction over the captured pools and multiset types; a step runs one of
// the counting foundation's operations on each case it names. Its cases are
// proposals for review: applying one is refused.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class CountingProfile final : public MathematicalProfile {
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

extern const CountingProfile COUNTING;

}  // namespace lumaro::guides
