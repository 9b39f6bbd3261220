/*
 * Runs scalar catalogue operations on one notebook item under several contexts. case_ rebuilds the
 * item's context with the proposed changes and stores item, context and capability in the case's
 * snapshot. step reads them back from that snapshot and makes one card for each named case that
 * succeeds, so the snapshot's key names are a contract between the two. Building a case takes one
 * count from the shared budget, and so does each case a step gets to.
 */
#include "app/guides/scalar.hpp"

#include <array>
#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/choice.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/guides/topic_profile.hpp"
#include "core/interpret/interpret.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::guides {
namespace {

using topic_profile::invalid;
using topic_profile::member;

// The context keys a scalar case may change.
constexpr std::array<std::string_view, 3> kScalarCaseKeys = {"domain", "givenValues", "evaluationArgument"};

// The item and context a scalar snapshot holds.
struct ScalarTarget {
  foundation::Item item;
  foundation::Context context;
};

// Reads the anchor's snapshot and a prepared case's alike, since both keep "item" and "context" at
// the top level. If either cannot be read, its error is the answer.
app::Result<ScalarTarget> scalar_target(const json::Value& snapshot) {
  foundation::Item item = LUMARO_TRY(foundation::Item::from_value(member(snapshot, "item")));
  foundation::Context context = LUMARO_TRY(foundation::Context::from_value(member(snapshot, "context")));
  return ScalarTarget{std::move(item), std::move(context)};
}

// Rules not named here fall to "forms"; a new rule that belongs to another view needs its own
// line.
std::string_view scalar_lens(std::string_view rule) {
  if (rule == "solve") return "roots";
  if (rule == "compare") return "graph";
  return "forms";
}

// The card of one case: the catalogue's result is its evidence.
app::Result<MathCard> scalar_card(const StepProposal& proposal, const GuideCase& of) {
  const ScalarTarget target = LUMARO_TRY(scalar_target(of.snapshot));
  // "compare" is run as "expand" below; what sets it apart is the lens, and the claim and case id
  // written over the result.
  const bool compare = proposal.operation.rule_id == "compare";
  // The computation sees the case's item in the case's context and nothing else.
  foundation::Snapshot snapshot;
  snapshot.notebook_id = target.item.notebook_id;
  snapshot.document = foundation::Document{};
  snapshot.document->notebook_id = target.item.notebook_id;
  snapshot.items.push_back(target.item);
  snapshot.contexts.push_back(target.context);
  snapshot.notation = "pt";
  const json::Value request = {
      {"item", json::to_value(target.item.reference())},
      {"operation", {{"id", compare ? std::string("expand") : proposal.operation.rule_id}, {"version", 1}}},
      {"arguments", proposal.operation.arguments}};
  const notation::Notation& row = notation::Notation::of("pt");
  json::Value result = LUMARO_TRY(foundation::operations::asked(snapshot, request, row));
  foundation::operations::written_in(result, row);
  // Replaces the claim that "expand" produced, and so must run before the claim is read for the
  // card's text.
  if (compare) {
    result["claim"] = "This comparison case uses its explicit domain and supplied values.";
    result["comparisonCaseId"] = of.id;
  }
  std::optional<std::string> latex;
  // The formula comes from the capability stored with the case, not from this result, so the cards
  // of different steps on one case show the same formula.
  if (const json::Value& notation = member(member(member(of.snapshot, "capability"), "result"), "notation");
      notation.is_string())
    latex = notation.get<std::string>();
  const json::Value& claim = member(result, "claim");
  std::string text = claim.is_string() ? claim.get<std::string>() : std::string("Mathematical operation");
  // Starts from "unavailable" so that an outcome other than the two tested stays that way; a
  // "refuted" outcome becomes a card marked "failed".
  std::string status = "unavailable";
  if (topic_profile::text_is(result, "outcome", "established")) status = "passed";
  if (topic_profile::text_is(result, "outcome", "refuted")) status = "failed";
  return MathCard{of.label, std::move(latex), std::move(text), std::move(status), {}, std::move(result)};
}

}  // namespace

const ScalarProfile SCALAR;

ProfileId ScalarProfile::identity() const { return {"scalar-algebra-v1", 1}; }

json::Value ScalarProfile::definitions() const {
  json::Value document = foundation::operations::definitions();
  assert(document.is_object() && "checked-in scalar definitions");
  return document;
}

app::Status ScalarProfile::validate(const GuidePlan& plan) const {
  return topic_profile::registered(plan, definitions(), "Choose a registered scalar operation and version.");
}

// Builds a case by editing the JSON form of the anchor's context and letting context_for make a
// context from it. With empty values, as for "current", the edit changes nothing, yet the context
// is still rebuilt.
app::Result<GuideCase> ScalarProfile::case_(const GuideAnchor& anchor, const CaseProposal& proposal,
                                            WorkBudget& budget) const {
  LUMARO_CHECK(budget.count_computation());
  const ScalarTarget target = LUMARO_TRY(scalar_target(anchor.snapshot));
  json::Value changed = target.context.to_value();
  if (!proposal.values.is_object()) return std::unexpected(topic_profile::invalid("Supply case fields."));
  for (const auto& [key, value] : proposal.values.items()) {
    bool known = false;
    for (std::string_view allowed : kScalarCaseKeys) known = known || key == allowed;
    if (!known)
      return std::unexpected(invalid("Scalar cases change explicit domain, given values or evaluation argument."));
    // Replaces the key's whole value: proposed givenValues drop the anchor's other given values,
    // while keys the proposal does not name keep what the anchor had.
    changed[key] = value;
  }
  scalar::ScalarItem reading = LUMARO_TRY(target.item.scalar());
  const scalar::Interpretation interpretation{target.context.symbols, {}, std::move(reading)};
  foundation::Context context =
      LUMARO_TRY(foundation::context_for(target.item.notebook_id, target.item.scope_id, interpretation, changed));
  context.id = target.context.id;  // the item's contextVersionId still names it
  json::Value capability = foundation::operations::capabilities(target.item, &context);
  std::optional<model::AppError> diagnostic;
  // Without a readable diagnostic the optional stays empty. The case is returned either way, so a
  // problem found here travels with the case and does not end the resolution.
  if (json::Result<model::AppError> read = json::from_value<model::AppError>(member(capability, "diagnostic")))
    diagnostic = std::move(*read);
  json::Value snapshot = {
      {"capability", std::move(capability)}, {"context", context.to_value()}, {"item", target.item.to_value()}};
  std::string label = proposal.id == kCurrentCase ? std::string("Original context") : proposal.id;
  return GuideCase{proposal.id, std::move(label), std::move(snapshot), std::move(diagnostic)};
}

// Collects cards and the last failure over the named cases, then sets the status. When "current"
// and two planned cases have been built, 3 of the 32 counts are gone; a first step naming two
// cases takes 2 more and leaves 27.
GuideStep ScalarProfile::step(const StepProposal& proposal, std::span<const GuideCase> cases, WorkBudget& budget,
                              const CancelProbe& canceled) const {
  GuideStep step{proposal.id,
                 proposal.title,
                 proposal.explanation,
                 proposal.operation,
                 std::string(scalar_lens(proposal.operation.rule_id)),
                 {},
                 "unavailable",
                 std::nullopt};
  // Every failure but a cancel leaves the loop going; the last one is kept.
  for (const std::string& case_id : proposal.operation.case_ids) {
    // Asked before the count, so a canceled case costs nothing; its diagnostic replaces one kept
    // from an earlier case.
    if (canceled && canceled()) {
      step.diagnostic = model::AppError("canceled", "Guide checking stopped.");
      break;
    }
    // An unknown or failing case has used its count too. Once the limit is passed, the remaining
    // cases also fail here, since the count only rises.
    if (app::Status counted = budget.count_computation(); !counted) {
      step.diagnostic = std::move(counted.error());
      continue;
    }
    const GuideCase* found = nullptr;
    for (const GuideCase& c : cases)
      if (c.id == case_id) {
        found = &c;
        break;
      }
    if (found == nullptr) {
      step.diagnostic = invalid("Unknown case.");
      continue;
    }
    app::Result<MathCard> made = scalar_card(proposal, *found);
    if (!made) {
      step.diagnostic = std::move(made.error());
      continue;
    }
    step.cards.push_back(std::move(*made));
  }
  // One failure holds the step at "unavailable" even if other cases produced passing cards, which
  // are still returned with it.
  if (step.diagnostic) return step;
  bool passed = true;
  for (const MathCard& card : step.cards) passed = passed && card.status == "passed";
  if (passed) step.status = "passed";
  return step;
}

app::Result<model::MathRevision> ScalarProfile::apply(const GuideCase&, model::MathRevision) const {
  return std::unexpected(
      model::AppError("item_context_required", "Apply scalar cases through their original item and context."));
}

}  // namespace lumaro::guides
