// The guide profile of real functions and plane constructions: one profile
// serves two references, "real-functions-v1" and "euclidean-plane-v1", each
// instance answering its own. A case changes one thing of the captured
// function or construction (its inputs, its domain or the whole
// construction), as the functions-and-geometry foundation previews it; a step
// runs one of that foundation's operations on each case it names. Applying a
// case is refused: the change goes through the notebook's review.
#pragma once

#include <span>
#include <string_view>

#include "app/guides/profile.hpp"

namespace lumaro::guides {

class FunctionsProfile final : public MathematicalProfile {
 public:
  explicit constexpr FunctionsProfile(std::string_view id) : id_(id) {}

  ProfileId identity() const override;
  json::Value definitions() const override;
  app::Status validate(const GuidePlan& plan) const override;
  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override;
  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override;
  app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const override;

 private:
  std::string_view id_;
};

extern const FunctionsProfile FUNCTIONS;  // "real-functions-v1"
extern const FunctionsProfile GEOMETRY;   // "euclidean-plane-v1"

}  // namespace lumaro::guides
