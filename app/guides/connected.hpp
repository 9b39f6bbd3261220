// The guide profile of connected algebra ("connected-algebra-v1"): a guide
// over one group of lines sharing symbols, or over one system of such a group.
// A case changes the group context's given values or assumptions, as the
// connected-algebra foundation previews it; a step runs one operation of the
// connected catalogue on each case it names. Applying a case is refused: the
// change goes through the captured group itself.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class ConnectedProfile final : public MathematicalProfile {
 public:
  ProfileId identity() const override;
  // The connected catalogue "connected-algebra-v1", whose operations are the rules.
  json::Value definitions() const override;
  app::Status validate(const GuidePlan& plan) const override;
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override;
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override;
  app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const override;
};

extern const ConnectedProfile CONNECTED;

}  // namespace lumaro::guides
