// A profile whose behaviour the tests script through the plan itself, so the
// framework's decoding, resolution and prompt run against known answers.
//
//   validate  refuses a rule id "unknown" with a code of its own;
//   case_     counts one computation; values {"fail": true} fail the case;
//             the snapshot is the anchor's object with the values written over it;
//   step      asks the probe and counts one computation per case id (and
//             arguments.extraCounts more), one card per case; its status is
//             arguments.status, "passed" when not given; any failure becomes
//             the diagnostic, status "unavailable".
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app/guides/profile.hpp"

namespace lumaro::guides::testing {

class ScriptedProfile final : public MathematicalProfile {
 public:
  explicit ScriptedProfile(std::string id) : id_(std::move(id)) {}

  json::Value definitions_value = json::Value::parse(R"({"checkerVersion":3,"rules":[{"id":"look","version":1}]})");
  std::function<void()> after_step;  // run when a step has finished
  mutable bool every_step_had_a_probe = true;

  ProfileId identity() const override { return {id_, 1}; }
  json::Value definitions() const override { return definitions_value; }

  app::Status validate(const GuidePlan& plan) const override {
    for (const StepProposal& step : plan.steps)
      if (step.operation.rule_id == "unknown")
        return std::unexpected(model::AppError("invalid_guide_format", "Use a rule of the scripted profile."));
    return {};
  }

  app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                               WorkBudget& budget) const override {
    LUMARO_CHECK(budget.count_computation());
    if (proposal.values.is_object() && proposal.values.value("fail", false))
      return std::unexpected(model::AppError("case_unavailable", "This case cannot be prepared."));
    json::Value snapshot = anchor.snapshot;
    for (const auto& [key, value] : proposal.values.items()) snapshot[key] = value;
    return GuideCase{proposal.id, proposal.id == kCurrentCase ? "Captured state" : proposal.id, snapshot, {}};
  }

  GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                 const CancelProbe& canceled) const override {
    every_step_had_a_probe = every_step_had_a_probe && static_cast<bool>(canceled);
    GuideStep out{proposal.id, proposal.title, proposal.explanation, proposal.operation, "look", {}, "passed", {}};
    const json::Value& arguments = proposal.operation.arguments;
    const auto fail = [&](model::AppError error) {
      out.diagnostic = std::move(error);
      out.status = "unavailable";
    };
    for (int extra = arguments.value("extraCounts", 0); extra > 0 && !out.diagnostic; --extra)
      if (auto counted = budget.count_computation(); !counted) fail(counted.error());
    for (const std::string& id : proposal.operation.case_ids) {
      if (out.diagnostic) break;
      if (canceled && canceled()) {
        fail(model::AppError("canceled", "Guide checking stopped."));
        break;
      }
      if (auto counted = budget.count_computation(); !counted) {
        fail(counted.error());
        break;
      }
      const GuideCase* found = nullptr;
      for (const GuideCase& c : cases)
        if (c.id == id) found = &c;
      if (found == nullptr) {
        fail(model::AppError("invalid_guide_format", "Choose a captured case."));
        break;
      }
      out.cards.push_back(MathCard{found->label, std::nullopt, "looked", "passed", {}, found->snapshot});
    }
    if (!out.diagnostic) out.status = arguments.value("status", std::string("passed"));
    if (after_step) after_step();
    return out;
  }

  app::Result<model::MathRevision> apply(const GuideCase&, model::MathRevision) const override {
    return std::unexpected(model::AppError("review_required", "Review the case before accepting it."));
  }

 private:
  std::string id_;
};

}  // namespace lumaro::guides::testing
