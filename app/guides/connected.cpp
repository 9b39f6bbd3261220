/*
 * Runs the steps of a guide plan on a captured algebra group through the connected foundation.
 * case_ previews a case's values into a fresh snapshot, and step later finds that snapshot by case
 * id, restores it and runs the step's operation on it, making one card per case. The cases handed
 * to step must therefore already include those its proposal names. Both draw on the caller's
 * WorkBudget, and step puts a failure in its diagnostic instead of returning an error.
 */
#include "app/guides/connected.hpp"

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/connected/capture.hpp"
#include "app/foundation/connected/definitions.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

using topic_profile::invalid;
using topic_profile::member;

// The catalogue operation a step's rule runs in one case: "compare" without
// a conclusion resolves the group, or solves the case's system.
std::string connected_operation(const Operation& operation, const json::Value& request) {
  // A "compare" with a conclusion stays "compare". Without one it becomes "solve_system" when the
  // captured request has a "system", and "resolve" when it has none.
  if (operation.rule_id == "compare" && member(operation.arguments, "conclusion").is_null())
    return member(request, "system").is_null() ? "resolve" : "solve_system";
  return operation.rule_id;
}

// An error from here ends the whole step, while a refuted answer is an ordinary card with the
// status "failed".
app::Result<MathCard> connected_card(const StepProposal& proposal, std::string_view case_id,
                                     std::span<const GuideCase> cases, WorkBudget& budget,
                                     const CancelProbe& canceled) {
  // Cancellation is tested before the budget is charged, so a stopped guide spends nothing on this
  // case.
  if (canceled && canceled()) return std::unexpected(model::AppError("canceled", "Guide checking stopped."));
  LUMARO_CHECK(budget.count_computation());
  const GuideCase* found = nullptr;
  for (const GuideCase& c : cases)
    if (c.id == case_id) {
      found = &c;
      break;
    }
  if (found == nullptr) return std::unexpected(invalid("Unknown connected case."));
  const foundation::Snapshot snapshot = LUMARO_TRY(foundation::connected::restore(found->snapshot));
  // Work on a copy of the captured request: members such as "system" are kept, and just the
  // operation and its arguments are replaced.
  json::Value request = member(found->snapshot, "request");
  if (!request.is_object()) request = json::Value::object();
  request["operation"] = {{"id", connected_operation(proposal.operation, request)}, {"version", 1}};
  request["arguments"] = proposal.operation.arguments;
  json::Value result = LUMARO_TRY(foundation::connected::operations::operation(snapshot, request, budget.algebra));
  std::optional<std::string> latex;
  if (const json::Value& notation = member(member(result, "result"), "notation"); notation.is_string())
    latex = notation.get<std::string>();
  // An outcome that is neither established nor refuted leaves the card "unavailable", which also
  // keeps the step from passing.
  std::string status = "unavailable";
  if (topic_profile::text_is(result, "outcome", "established")) status = "passed";
  if (topic_profile::text_is(result, "outcome", "refuted")) status = "failed";
  return MathCard{found->label, std::move(latex), std::nullopt, std::move(status), {}, std::move(result)};
}

}  // namespace

const ConnectedProfile CONNECTED;

ProfileId ConnectedProfile::identity() const { return {"connected-algebra-v1", 1}; }

json::Value ConnectedProfile::definitions() const {
  json::Value document = foundation::connected::definitions();
  assert(document.is_object() && "connected profile");
  return document;
}

// The plan is checked against the same catalogue that definitions() returns, so what is offered
// and what is accepted cannot drift apart.
app::Status ConnectedProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered connected algebra operation.");
}

app::Result<GuideCase> ConnectedProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                               WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  // The preview below takes no budget, so its algebra is paid for here, with one unit on top of
  // the computation counted above.
  if (core::Result<void> charged = budget.algebra.charge(1); !charged)
    return std::unexpected(model::math_error(std::move(charged.error())));
  json::Value snapshot = LUMARO_TRY(foundation::connected::preview_context(anchor.snapshot, proposal.values));
  std::string label = proposal.id == kCurrentCase ? std::string("Original context") : proposal.id;
  return GuideCase{proposal.id, std::move(label), std::move(snapshot), std::nullopt};
}

GuideStep ConnectedProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                                 const CancelProbe& canceled) const {
  // Decided by the rule id alone: "solve_system" shows "solutions", while "compare" shows "forms"
  // whichever operation it is turned into.
  const bool solving = proposal.operation.rule_id.starts_with("solve");
  GuideStep step{proposal.id, proposal.title, proposal.explanation, proposal.operation, solving ? "solutions" : "forms",
                 {},          "unavailable",  std::nullopt};
  for (const std::string& case_id : proposal.operation.case_ids) {
    app::Result<MathCard> made = connected_card(proposal, case_id, cases, budget, canceled);
    // The first failure stops the loop but keeps the cards already made. If the second of three
    // cases fails, the step has one card, a diagnostic and the status "unavailable".
    if (!made) {
      step.diagnostic = std::move(made.error());
      break;
    }
    step.cards.push_back(std::move(*made));
  }
  if (step.diagnostic || step.cards.empty()) return step;
  // The step passes only when every card did. One "failed" card among passed ones leaves it
  // "unavailable", with no diagnostic, so the reason has to be read from the cards.
  for (const MathCard& card : step.cards)
    if (card.status != "passed") return step;
  step.status = "passed";
  return step;
}

app::Result<model::MathRevision> ConnectedProfile::apply(const GuideCase&, model::MathRevision) const {
  return std::unexpected(
      model::AppError("scope_context_required", "Apply this case through its captured algebra group."));
}

}  // namespace lumaro::guides
