// The guide profile of one natural-deduction proof ("logic-classical-v1"): a
// case changes the argument's premises, its goal or the finite interpretation
// it is read in; a step describes the argument, builds its truth table,
// evaluates it in an interpretation, searches for a countermodel, or checks a
// proposed proof line inside the captured proof. Applying a case is refused:
// a changed argument goes through the notebook's own review.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class LogicProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override;
  // The logic foundation's definitions document, whole.
  json::Value definitions() const override;
  app::Status validate(const GuidePlan& plan) const override;
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override;
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override;
  app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const override;
};

extern const LogicProfile LOGIC;

}  // namespace lumaro::guides
