// The guide profile of data tables ("finite-data-v1"): a case keeps the
// captured observations and their provenance and changes only the analysis
// recipe and the selected columns; a step runs one of the data foundation's
// operations on each case it names. A data case is applied through the
// captured Data item itself, never through the profile.
#pragma once

#include <span>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class DataProfile final : public MathematicalProfile {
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

extern const DataProfile DATA;

}  // namespace lumaro::guides
