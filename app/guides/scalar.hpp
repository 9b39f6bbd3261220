// The guide profile of one interpreted scalar item ("scalar-algebra-v1"): a
// case looks at the item under another explicit domain, other given values or
// another evaluation argument; a step runs one operation of the scalar
// catalogue on the item in each case it names. Applying a case is refused:
// the learner changes the item's context through the item itself.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class ScalarProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override;
  // The scalar operations catalogue, whose entries are the rules.
  json::Value definitions() const override;
  app::Status validate(const GuidePlan& plan) const override;
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override;
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override;
  app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const override;
};

extern const ScalarProfile SCALAR;

}  // namespace lumaro::guides
