// Guide profiles: the interface through which the guide framework reaches the
// mathematics of one topic, the budget one guide spends, and the table that
// chooses a profile from a profile reference.
//
// A profile tells the tutor which rules and case fields exist (its
// definitions), checks a proposed plan against them, turns each proposed case
// into an exact snapshot and runs each proposed step into math cards. The
// instances are immutable and live for the whole run; any thread may use them.
//
// Failures travel thus: a profile's `case_` answers an AppError, which ends the
// whole resolution; its `step` has no error result, and stores every failure
// (a cancel, the spent allowance, an unknown case, an engine refusal) as the
// step's diagnostic, keeping the cards made before it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "app/guides/plan.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/logic/budget.hpp"

namespace lumaro::guides {

// Answers true once the guide request has been canceled; another thread may
// make it true at any moment. Borrowed for one resolution.
using CancelProbe = std::function<bool()>;

// What one resolution of one guide may spend, shared by all its cases and
// steps: 32 counted computations, and the two engine budgets the caller made
// (each with a deadline two seconds after it was made, so the time covers the
// whole guide, not one step).
struct WorkBudget {
  static constexpr std::uint64_t kComputationLimit = 32;

  std::uint64_t computations = 0;  // counted so far; never decreases
  logic::Budget logic;             // charged by the logic profile
  algebra::Budget algebra;         // charged by the engine calls of the other profiles

  WorkBudget(logic::Budget logic_budget, algebra::Budget algebra_budget)
      : logic(std::move(logic_budget)), algebra(std::move(algebra_budget)) {}

  // Counts one guide computation. The 33rd and every later one fail with
  // "guide_computation_limit"; the count is not undone on failure. A profile
  // that also charges an engine budget for the computation counts first.
  app::Status count_computation();
};

class MathematicalProfile {
 public:
  MathematicalProfile() = default;
  MathematicalProfile(const MathematicalProfile&) = delete;
  MathematicalProfile& operator=(const MathematicalProfile&) = delete;
  virtual ~MathematicalProfile() = default;

  // The profile's own reference, version 1.
  virtual ProfileId identity() const = 0;

  // The definitions document, built afresh at each call. The framework relies
  // on its top-level "checkerVersion" (a whole number below 2^32) and writes
  // the whole value into the prompt and the resolved guide.
  virtual json::Value definitions() const = 0;

  // Checks a plan whose envelope passed: its rules, rule versions, arguments
  // and case values. Its error is decoding's answer, unchanged.
  virtual app::Status validate(const GuidePlan& plan) const = 0;

  // Builds one case (`case` is a keyword) from the anchor's snapshot and the
  // proposal's values; the answer keeps the proposal's id. Called first with
  // "current" and empty values, then for each planned case in order.
  virtual app::Result<GuideCase> case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                       WorkBudget& budget) const = 0;

  // Runs one step on the cases its operation names, found by id among `cases`
  // ("current" first, then the planned cases in order). Never fails: a failure
  // becomes the step's diagnostic.
  virtual GuideStep step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                         const CancelProbe& canceled) const = 0;

  // Turns a saved case into the notebook revision to store, taking over the
  // current one. Only the polynomial profile applies cases.
  virtual app::Result<model::MathRevision> apply(const GuideCase& saved, model::MathRevision current) const = 0;
};

// One supported profile reference (version 1) and its instance; no instance
// yet means the profile is unavailable in this build.
struct ProfileEntry {
  std::string_view id;
  const MathematicalProfile* instance = nullptr;
};

// Chooses a profile by reference: version 1 only, the id compared byte for
// byte (no trimming, no case folding, no prefix match). Choosing creates
// nothing.
class ProfileTable {
 public:
  explicit constexpr ProfileTable(std::span<const ProfileEntry> entries) : entries_(entries) {}

  app::Result<const MathematicalProfile*> choose(const ProfileId& reference) const;

  std::span<const ProfileEntry> entries() const { return entries_; }

 private:
  std::span<const ProfileEntry> entries_;
};

// The application's table of the eleven profile references.
const ProfileTable& profiles();

// `profiles().choose(reference)`: the instance, never null, or
// "unsupported_guide_profile".
app::Result<const MathematicalProfile*> profile(const ProfileId& reference);

// The failures every profile and the framework share.
model::AppError unsupported_profile();
model::AppError computation_limit();

}  // namespace lumaro::guides
