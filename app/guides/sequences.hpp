// The guide profile of rational sequences ("rational-sequences-v1"): every
// case is the captured sequence with its frozen parameter values, since
// changes are for the learner to make in the notebook; a step runs one of the
// sequence foundation's operations on each case it names. Applying a case is
// refused.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class SequencesProfile final : public MathematicalProfile {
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

extern const SequencesProfile SEQUENCES;

}  // namespace lumaro::guides
